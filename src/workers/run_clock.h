// Where a run takes its time from: the system's monotonic clock, or in tests
// a clock of their own, so time limits are tested without waiting.
#pragma once

#include <QtGlobal>

class RunClock {
public:
    virtual ~RunClock() = default;
    // Milliseconds since a fixed point; never goes back.
    virtual qint64 nowMs() const = 0;
    // Gives up the calling thread for `ms` milliseconds of this clock's time;
    // the system's clock really sleeps.
    virtual void sleepMs(int ms) const;
};

// The system's monotonic clock.
const RunClock& monotonicClock();

// Milliseconds since it was started or last restarted.
class Stopwatch {
public:
    explicit Stopwatch(const RunClock& clock) : clock_(clock), start_(clock.nowMs()) {}
    void restart() { start_ = clock_.nowMs(); }
    qint64 elapsed() const { return clock_.nowMs() - start_; }

private:
    const RunClock& clock_;
    qint64 start_;
};
