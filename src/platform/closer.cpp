#include "closer.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

struct Slot {
    std::thread thread;
    bool done = false;
};

} // namespace

struct Closer::State {
    explicit State(int bound) : bound(std::max(bound, 1)) {}

    static void run(const std::shared_ptr<State>& state, Slot* slot,
                    const std::function<void()>& close)
    {
        close();
        std::lock_guard<std::mutex> lock(state->mutex);
        slot->done = true;
        --state->running;
        state->ended.notify_all();
    }

    // Joins the threads whose close has ended; with `mutex` held. Such a
    // thread takes the lock no more, so the join cannot wait for us.
    void joinEnded()
    {
        for (auto it = slots.begin(); it != slots.end();) {
            if (!it->done) {
                ++it;
                continue;
            }
            it->thread.join();
            it = slots.erase(it);
        }
    }

    const int bound;
    std::mutex mutex;
    std::condition_variable ended;
    std::list<Slot> slots;  // a list: a running thread holds on to its own slot
    int running = 0;
};

Closer::Closer(int bound) : state_(std::make_shared<State>(bound)) {}

Closer::~Closer()
{
    if (drain(kExitWait))
        return;
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (Slot& slot : state_->slots)
        slot.thread.detach();
}

void Closer::hand(std::function<void()> close)
{
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.ended.wait(lock, [&s] { return s.running < s.bound; });
    s.joinEnded();
    s.slots.emplace_back();
    Slot& slot = s.slots.back();
    try {
        // The slot is filled in under the lock the thread takes to mark it.
        slot.thread = std::thread(State::run, state_, &slot, close);
    } catch (const std::system_error&) {
        // No thread to be had: the caller closes, as it would without us.
        s.slots.pop_back();
        lock.unlock();
        close();
        return;
    }
    ++s.running;
}

bool Closer::drain(std::chrono::milliseconds limit)
{
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    const bool idle = s.ended.wait_for(lock, limit, [&s] { return s.running == 0; });
    s.joinEnded();
    return idle;
}

} // namespace platform
