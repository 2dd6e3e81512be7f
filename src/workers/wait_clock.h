// The time that a worker's pauses go by: the sleeps and the readings of its
// busy waits. The program uses the system's steady clock; a test puts in its
// own so that a wait of seconds costs it nothing.
#pragma once

#include <cstdint>

namespace wait_clock {

class Clock {
public:
    virtual ~Clock() = default;
    // Gives up the calling thread for `ms` milliseconds.
    virtual void sleep(int ms) = 0;
    // Milliseconds on a clock that never goes backwards.
    virtual int64_t now() = 0;
};

Clock& current();
// Puts in `clock` (not owned) in place of the system's; nullptr puts the
// system's back. Only while no worker runs.
void install(Clock* clock);

inline void sleep(int ms) { current().sleep(ms); }
inline int64_t now() { return current().now(); }

} // namespace wait_clock
