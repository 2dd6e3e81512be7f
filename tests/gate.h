// Holds a worker's thread at one point until the test lets it go, so a test
// can act while an operation is certainly running. Waits are bounded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class Gate {
public:
    // On the worker's thread: the first call blocks until open(); later
    // calls pass.
    void pass()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (reached_)
            return;
        reached_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; });
    }
    bool waitReached(int ms = 20000)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return reached_; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};
