// Runs closes of file handles on threads of its own, so that a close the
// system makes slow holds up nobody who needs only its data on the device.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class Closer {
public:
    // How long the end of a closer waits for the closes still running, by
    // default: the program's exit.
    static constexpr std::chrono::milliseconds kExitWait{5000};

    // At most `bound` closes run at once (at least one). Its end waits up to
    // `endWait` for the closes still running.
    explicit Closer(int bound, std::chrono::milliseconds endWait = kExitWait);
    // Ends the closer (end()) if that has not been done.
    ~Closer();
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;

    // Starts `close` on a thread of the closer and returns; while `bound`
    // closes run, it first waits for one of them to end, so handles can
    // never pile up. Once the closer is ending, the caller closes.
    void hand(std::function<void()> close);

    // Waits up to `limit` until every close handed over has ended; false
    // when some still runs.
    bool drain(std::chrono::milliseconds limit);

    // From now on every hand-over closes in its caller, a hand-over waiting
    // for a slot among them. Then waits up to the end wait for the closes
    // handed over before, and joins the closer's threads; a close still
    // running after that keeps its thread until the program ends. Safe to
    // call while other threads hand closes over; a later call does nothing.
    void end();

private:
    struct State;
    // Shared with the threads and with every hand-over under way, which may
    // outlive the closer's own reference.
    const std::shared_ptr<State> state_;
};

} // namespace platform
