#include "reader_close.h"

#include "closer.h"

#include <atomic>
#include <thread>

namespace platform {

namespace {

std::atomic<int64_t> closeDelayMs{0};

// Destroyed as the program ends, which then waits for the closes still
// running, bounded.
Closer& readerCloser()
{
    static Closer closer(kReaderClosesAtOnce);
    return closer;
}

} // namespace

void closeOnReaderDrive(std::function<void()> release, bool dataOnDevice)
{
    const std::chrono::milliseconds delay(closeDelayMs.load());
    auto close = [delay, release = std::move(release)] {
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
        release();
    };
    // With the data on the device the reader has all it needs: the caller
    // goes on to the next command while the close runs.
    if (dataOnDevice)
        readerCloser().hand(std::move(close));
    else
        close();
}

void setReaderCloseDelay(std::chrono::milliseconds delay)
{
    closeDelayMs.store(delay.count());
}

bool drainReaderCloses(std::chrono::milliseconds limit)
{
    return readerCloser().drain(limit);
}

} // namespace platform
