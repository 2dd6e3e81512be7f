/*
 * Gives every run one shared system clock whose timer starts at first use; a sleep is a real
 * thread sleep, skipped for zero or negative times.
 */
#include "run_clock.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

class MonotonicClock : public RunClock {
public:
    MonotonicClock() { timer_.start(); }
    qint64 nowMs() const override { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

} // namespace

void RunClock::sleepMs(int ms) const
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

const RunClock& monotonicClock()
{
    static const MonotonicClock clock;
    return clock;
}
