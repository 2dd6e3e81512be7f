#include "wait_clock.h"

#include <QThread>

#include <atomic>
#include <chrono>

namespace wait_clock {

namespace {

// Steady, unlike the time of day: a clock set back while the reader is
// being written must not stretch a busy wait.
class SystemClock : public Clock {
public:
    void sleep(int ms) override
    {
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
    }
    int64_t now() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

SystemClock systemClock;
std::atomic<Clock*> installed{nullptr};

} // namespace

Clock& current()
{
    Clock* clock = installed.load();
    return clock ? *clock : systemClock;
}

void install(Clock* clock)
{
    installed.store(clock);
}

} // namespace wait_clock
