#include "run_clock.h"

#include <QElapsedTimer>

namespace {

class MonotonicClock : public RunClock {
public:
    MonotonicClock() { timer_.start(); }
    qint64 nowMs() const override { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

} // namespace

const RunClock& monotonicClock()
{
    static const MonotonicClock clock;
    return clock;
}
