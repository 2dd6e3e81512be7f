// File operations on ordinary paths of this system, shared by every backend:
// the reader's files once a drive path has been resolved, and the workers'
// own image and save files.
#pragma once

#include "platform.h"

#include <fcntl.h>

#include <functional>
#include <string>
#include <utility>

namespace platform::native {

// Owns a file descriptor and closes it.
class FdGuard {
public:
    explicit FdGuard(int fd = -1) : fd_(fd) {}
    ~FdGuard() { reset(); }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1);
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Where a file is opened: a path of this system as it stands, a name
// inside a directory held open, or a path whose file is taken only once
// opened and found to be the right one.
struct Place {
    // Given a file opened here; false rejects it, and the open fails.
    using Check = std::function<bool(int fd)>;

    // Not explicit: wherever a place is asked for, a plain path will do.
    Place(std::string path) : name(std::move(path)) {}
    // Inside a drive, held open as a directory or named by a path whose
    // file counts only once `check` accepts it, a symbolic link as the file
    // itself is not followed: it could lead off the drive.
    Place(int directory, std::string name)
        : directory(directory), name(std::move(name)), openFlags(O_NOFOLLOW)
    {
    }
    Place(std::string path, Check check)
        : name(std::move(path)), openFlags(O_NOFOLLOW), check(std::move(check))
    {
    }

    int directory = AT_FDCWD;
    std::string name;
    int openFlags = 0;  // added to every open of the file
    Check check;        // run on every file opened here, when set
};

// What reads past the file cache must be aligned to on one device: file
// offsets and lengths, and the buffer's address. Zero while not yet known.
struct DirectAlignment {
    uint64_t offset = 0;
    size_t memory = 0;
};

// Where a file written whole lies, which decides how its handle is closed:
// on the reader's drive through closeOnReaderDrive (reader_close.h), any
// other file, the user's own ROMs and saves among them, right away.
enum class Volume { Local, ReaderDrive };

// Same contracts as the Backend members of the same names. An uncached read
// learns the alignment from the file it opens; with `alignment` it takes it
// from there once known and leaves what it learned there, so files of one
// device ask the system only once.
int64_t readFile(const Place& file, uint64_t offset, void* buffer, size_t length, bool uncached,
                 DirectAlignment* alignment = nullptr);
int64_t writeWholeFile(const Place& file, const void* data, size_t length,
                       Volume volume = Volume::Local);

// Creates `file`, or empties it, for a sequence of writes: the descriptor,
// which the caller closes, or -1 with errno set.
int createFile(const Place& file);
// Writes as much of `data` as the file `fd` takes: the bytes written before
// the first error, 0 for no descriptor.
int64_t writeFile(int fd, const void* data, size_t length);

} // namespace platform::native
