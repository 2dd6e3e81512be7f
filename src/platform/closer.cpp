#include "closer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

struct Closer::State {
    State(int bound, std::chrono::milliseconds endWait)
        : bound(std::max(bound, 1)), endWait(endWait)
    {
    }

    // One thread of the closer: runs the closes handed over, one at a time,
    // until the closer ends and nothing is left to run.
    static void serve(const std::shared_ptr<State>& state)
    {
        State& s = *state;
        std::unique_lock<std::mutex> lock(s.mutex);
        for (;;) {
            s.work.wait(lock, [&s] { return s.ending || !s.queue.empty(); });
            if (s.queue.empty())
                return;
            const std::function<void()> close = std::move(s.queue.front());
            s.queue.pop_front();
            lock.unlock();
            close();
            lock.lock();
            --s.running;
            s.ended.notify_all();
        }
    }

    const int bound;
    const std::chrono::milliseconds endWait;
    std::mutex mutex;
    std::condition_variable work;   // a close was handed over, or the closer ends
    std::condition_variable ended;  // a close has ended, or the closer ends
    std::deque<std::function<void()>> queue;
    int running = 0;  // closes handed over and not yet ended, queued ones among them
    bool ending = false;
    // Started as closes come, never more than `bound`: with at least as many
    // threads as closes running, a close never waits for a thread.
    std::vector<std::thread> threads;
};

Closer::Closer(int bound, std::chrono::milliseconds endWait)
    : state_(std::make_shared<State>(bound, endWait))
{
}

Closer::~Closer()
{
    end();
}

void Closer::end()
{
    const std::shared_ptr<State> state = state_;
    State& s = *state;
    std::vector<std::thread> threads;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        if (s.ending)
            return;
        // First no new closes, so that hand-overs going on meanwhile cannot
        // keep the wait below from ever seeing the last close end.
        s.ending = true;
        s.work.notify_all();
        s.ended.notify_all();
        const bool idle = s.ended.wait_for(lock, s.endWait, [&s] { return s.running == 0; });
        threads.swap(s.threads);
        if (!idle) {
            // A close that hangs keeps its thread, and the state it runs on,
            // until the program ends.
            for (std::thread& t : threads)
                t.detach();
            return;
        }
    }
    for (std::thread& t : threads)
        t.join();
}

void Closer::hand(std::function<void()> close)
{
    // Whatever becomes of the closer meanwhile, its state lives as long as
    // this hand-over needs it.
    const std::shared_ptr<State> state = state_;
    State& s = *state;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.ended.wait(lock, [&s] { return s.ending || s.running < s.bound; });
    if (s.ending) {
        // Nobody would join a new thread: the caller closes, as it would
        // without us.
        lock.unlock();
        close();
        return;
    }
    if (s.threads.size() <= size_t(s.running)) {
        try {
            s.threads.emplace_back(State::serve, state);
        } catch (const std::system_error&) {
            // No thread to be had: the caller closes, as it would without us.
            lock.unlock();
            close();
            return;
        }
    }
    s.queue.push_back(std::move(close));
    ++s.running;
    // Woken after the unlock, the thread finds the lock free.
    lock.unlock();
    s.work.notify_one();
}

bool Closer::drain(std::chrono::milliseconds limit)
{
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.ended.wait_for(lock, limit, [&s] { return s.running == 0; });
}

} // namespace platform
