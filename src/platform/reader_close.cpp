#include "reader_close.h"

#include "closer.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace platform {

namespace {

std::atomic<int64_t> closeDelayMs{0};

// The program's closer. It is never freed, since a thread may hand a close
// over at any time, the program's end included. At exit it is ended: the
// exit waits for the closes still running, bounded, and a close handed over
// after that runs in the caller.
class ProgramCloser {
public:
    static Closer& get()
    {
        static const bool started = start();
        (void)started;
        return *current_.load();
    }

private:
    static bool start()
    {
        current_.store(new Closer(kReaderClosesAtOnce));
        pthread_atfork(nullptr, nullptr, &ProgramCloser::startInChild);
        std::atexit(&ProgramCloser::endAtExit);
        return true;
    }

    static void endAtExit() { current_.load()->end(); }

    // A child process has none of the closer's threads, and its lock may
    // have been held by one of them: the child starts a closer of its own
    // and leaves the parent's copy untouched, though still in reach.
    static void startInChild()
    {
        parentsCopy_.store(current_.exchange(new Closer(kReaderClosesAtOnce)));
    }

    static std::atomic<Closer*> current_;
    static std::atomic<Closer*> parentsCopy_;
};

std::atomic<Closer*> ProgramCloser::current_{nullptr};
std::atomic<Closer*> ProgramCloser::parentsCopy_{nullptr};

} // namespace

void closeOnReaderDrive(std::function<void()> release, bool dataOnDevice)
{
    const std::chrono::milliseconds delay = readerCloseDelay();
    auto close = [delay, release = std::move(release)] {
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
        release();
    };
    // With the data on the device the reader has all it needs: the caller
    // goes on to the next command while the close runs.
    if (dataOnDevice)
        ProgramCloser::get().hand(std::move(close));
    else
        close();
}

void setReaderCloseDelay(std::chrono::milliseconds delay)
{
    closeDelayMs.store(delay.count());
}

std::chrono::milliseconds readerCloseDelay()
{
    return std::chrono::milliseconds(closeDelayMs.load());
}

bool drainReaderCloses(std::chrono::milliseconds limit)
{
    return ProgramCloser::get().drain(limit);
}

} // namespace platform
