#include "reader_close.h"

#include "closer.h"

#include <pthread.h>

#include <atomic>
#include <thread>

namespace platform {

namespace {

std::atomic<int64_t> closeDelayMs{0};

// The program's closer. Destroyed as the program ends, which then waits for
// the closes still running, bounded; a close handed over after that runs in
// the caller.
class ProgramCloser {
public:
    ProgramCloser()
    {
        closer_.store(new Closer(kReaderClosesAtOnce));
        pthread_atfork(nullptr, nullptr, &ProgramCloser::startInChild);
    }
    ~ProgramCloser() { delete closer_.exchange(nullptr); }
    ProgramCloser(const ProgramCloser&) = delete;
    ProgramCloser& operator=(const ProgramCloser&) = delete;

    // Null once the program's exit has ended the closer.
    static Closer* current() { return closer_.load(); }

private:
    // A child process has none of the closer's threads, and its lock may
    // have been held by one of them: the child starts a closer of its own
    // and leaves the parent's copy untouched.
    static void startInChild() { closer_.store(new Closer(kReaderClosesAtOnce)); }

    static std::atomic<Closer*> closer_;
};

std::atomic<Closer*> ProgramCloser::closer_{nullptr};

Closer* readerCloser()
{
    static ProgramCloser program;
    return ProgramCloser::current();
}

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
    Closer* closer = dataOnDevice ? readerCloser() : nullptr;
    if (closer)
        closer->hand(std::move(close));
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
    Closer* closer = readerCloser();
    return !closer || closer->drain(limit);
}

} // namespace platform
