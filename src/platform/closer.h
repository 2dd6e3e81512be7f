// Runs closes of file handles on threads of its own, so that a close the
// system makes slow holds up nobody who needs only its data on the device.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class Closer {
public:
    // At most `bound` closes run at once (at least one).
    explicit Closer(int bound);
    // Waits for the closes still running, for as long as the program's exit
    // waits, and joins the closer's threads; a close still running then is
    // left to end with the program.
    ~Closer();
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;

    // Starts `close` on a thread of the closer and returns; while `bound`
    // closes run, it first waits for one of them to end, so handles can
    // never pile up.
    void hand(std::function<void()> close);

    // Waits up to `limit` until every close handed over has ended; false
    // when some still runs.
    bool drain(std::chrono::milliseconds limit);

    // How long the program's exit waits for the closes still running.
    static constexpr std::chrono::milliseconds kExitWait{5000};

private:
    struct State;
    // Shared with the threads, which may outlive a closer that gave up
    // waiting for them.
    std::shared_ptr<State> state_;
};

} // namespace platform
