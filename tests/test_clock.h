// A clock for the worker's pauses that costs the test no real time: a sleep
// moves it on at once, and every reading moves it on by one millisecond, so
// a busy wait ends after as many readings as it waits milliseconds.
#pragma once

#include "wait_clock.h"

#include <QList>

#include <mutex>

class TestClock : public wait_clock::Clock {
public:
    TestClock() { wait_clock::install(this); }
    ~TestClock() override { wait_clock::install(nullptr); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void sleep(int ms) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sleeps_.append(ms);
        now_ += ms;
    }
    int64_t now() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_++;
    }

    // The time now, without moving the clock on.
    int64_t time() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }
    QList<int> sleeps() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return sleeps_;
    }

private:
    mutable std::mutex mutex_;
    int64_t now_ = 0;
    QList<int> sleeps_;
};
