// The simulated reader's time: it passes only when the reader works, by the
// amounts its settings give, so time limits are tested without waiting.
#pragma once

#include <atomic>
#include <cstdint>

namespace sim {

class Clock {
public:
    int64_t now() const { return ms_.load(); }
    void advance(int64_t ms) { ms_.fetch_add(ms); }

private:
    std::atomic<int64_t> ms_{0};
};

} // namespace sim
