// A program that ends while its threads hand closes of the reader's drive
// over, as fast as they can. Its exit ends the program's closer under them:
// that must neither touch freed memory (built with AddressSanitizer, the
// run fails if it does) nor hang. Prints "ended" as it ends; exits 1 when
// the closes never got going.
#include "reader_close.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Twice as many as may close at once, so some always wait for a slot.
constexpr int kThreads = 2 * platform::kReaderClosesAtOnce;
constexpr long kClosesBeforeTheEnd = 2000;
constexpr auto kStartLimit = std::chrono::seconds(20);

// Static: the threads go on after main has returned.
std::atomic<long> closed{0};

void handOverForever()
{
    for (;;)
        platform::closeOnReaderDrive([] { closed.fetch_add(1); }, true);
}

} // namespace

int main()
{
    for (int i = 0; i < kThreads; ++i)
        std::thread(handOverForever).detach();
    const auto limit = std::chrono::steady_clock::now() + kStartLimit;
    while (closed.load() < kClosesBeforeTheEnd && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    if (closed.load() < kClosesBeforeTheEnd)
        return 1;
    std::puts("ended");
    std::fflush(stdout);
    return 0;
}
