// Faults of the computer's own disk under the workers' output files: a disk
// that fills up, and a disk that loses a file at its sync, its close or its
// move over the chosen name.
#pragma once

#include "output_file.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

// While it lives, no file of this process grows beyond `bytes`: a write past
// that point fails as it does on a full disk (EFBIG, the signal ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, before_.rlim_max};
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return set_; }

private:
    rlimit before_{};
    void (*signal_)(int) = SIG_DFL;
    bool set_ = false;
};

// While it lives, one of the last calls on an output file fails: "sync" or
// "close" (the descriptor is closed all the same) with EIO, "move" with
// EXDEV. Any other name leaves the system's calls in place.
class FailingOutputCall {
public:
    explicit FailingOutputCall(const QString& which) : calls_(platform::systemOutputCalls())
    {
        if (which == "sync")
            calls_.sync = [](int) { return failWith(EIO); };
        else if (which == "close")
            calls_.close = [](int fd) {
                ::close(fd);
                return failWith(EIO);
            };
        else if (which == "move")
            calls_.rename = [](int, const char*, const char*) { return failWith(EXDEV); };
        platform::setOutputCalls(&calls_);
    }
    ~FailingOutputCall() { platform::setOutputCalls(nullptr); }
    FailingOutputCall(const FailingOutputCall&) = delete;
    FailingOutputCall& operator=(const FailingOutputCall&) = delete;

private:
    static int failWith(int error)
    {
        errno = error;
        return -1;
    }
    platform::OutputCalls calls_;
};

// Every name in `folder`, hidden ones included: what a run left there.
inline QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                      | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
