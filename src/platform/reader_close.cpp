#include "reader_close.h"

#include <atomic>
#include <thread>

namespace platform {

namespace {

std::atomic<int64_t> closeDelayMs{0};

} // namespace

void closeOnReaderDrive(std::function<void()> release, bool dataOnDevice)
{
    (void)dataOnDevice;
    const std::chrono::milliseconds delay(closeDelayMs.load());
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    release();
}

void setReaderCloseDelay(std::chrono::milliseconds delay)
{
    closeDelayMs.store(delay.count());
}

} // namespace platform
