// A clock for a worker's timing lines that costs the test no real time: each
// reading lies a fixed step after the one before, so a run that reads it at
// its start and at its end took exactly one step.
#pragma once

#include "run_clock.h"

#include <atomic>

class SteppingClock : public RunClock {
public:
    explicit SteppingClock(qint64 stepMs = 0) : step_(stepMs) {}
    // Only while no run reads the clock.
    void setStep(qint64 stepMs) { step_ = stepMs; }
    qint64 nowMs() const override { return now_.fetch_add(step_) + step_; }

private:
    std::atomic<qint64> step_;
    mutable std::atomic<qint64> now_{0};
};
