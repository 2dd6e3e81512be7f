#include "native_file.h"

#include "reader_close.h"
#include "udev_devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace platform::native {

namespace {

// Fallback when neither statx nor the device tells the direct-I/O granularity.
constexpr uint64_t kDefaultAlignment = 512;
// The bounce buffer is at least page aligned: some controllers want more than
// the file system admits to, and a page never hurts.
constexpr size_t kMinMemoryAlignment = 4096;
// Upper bound of one bounce buffer, so a huge request never asks for a huge
// allocation; the read then proceeds in slices of this size.
constexpr size_t kBounceLimit = size_t(1) << 20;
// Linux moves at most about 2 GiB per read/write call; ask for no more.
constexpr size_t kMaxTransfer = size_t(1) << 30;
// Largest offset pread and pwrite accept.
constexpr uint64_t kMaxOffset = uint64_t(std::numeric_limits<off_t>::max());

bool hasEmbeddedNul(const Place& file)
{
    return file.name.find('\0') != std::string::npos;
}

int openRetrying(const Place& file, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::openat(file.directory, file.name.c_str(), flags | file.openFlags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && file.check && !file.check(fd)) {
        ::close(fd);
        // Not EINVAL, which would pass for a file system refusing O_DIRECT.
        errno = ENXIO;
        return -1;
    }
    return fd;
}

bool isRegularFile(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool clearStatusFlag(int fd, int flag)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~flag) == 0;
}

// Every file read here is a plain file: the reader's, or a worker's image or
// save. A FIFO of the same name (one left in a stale mount directory) would
// hold the open until someone writes to it, where no cancel reaches; a
// device or directory would pass for the file. So the open does not wait,
// and anything else is refused. The reads then wait as usual: a network or
// FUSE file system may answer a non-blocking read with EAGAIN.
int openForReading(const Place& file, int flags)
{
    const int fd = openRetrying(file, flags | O_NONBLOCK);
    if (fd < 0)
        return fd;
    if (isRegularFile(fd) && clearStatusFlag(fd, O_NONBLOCK))
        return fd;
    ::close(fd);
    errno = ENXIO;  // as for a file the check rejects
    return -1;
}

class AlignedBuffer {
public:
    AlignedBuffer(size_t alignment, size_t size) : size_(size)
    {
        if (posix_memalign(&data_, alignment, size) != 0)
            data_ = nullptr;
    }
    ~AlignedBuffer() { std::free(data_); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    char* data() const { return static_cast<char*>(data_); }
    size_t size() const { return size_; }

private:
    void* data_ = nullptr;
    size_t size_;
};

bool isPowerOfTwo(uint64_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

DirectAlignment learnAlignment(int fd)
{
    DirectAlignment result{kDefaultAlignment, kMinMemoryAlignment};
    struct statx sx {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx) != 0)
        return result;
    if ((sx.stx_mask & STATX_DIOALIGN) && isPowerOfTwo(sx.stx_dio_offset_align)) {
        result.offset = sx.stx_dio_offset_align;
        if (isPowerOfTwo(sx.stx_dio_mem_align))
            result.memory = std::max<size_t>(kMinMemoryAlignment, sx.stx_dio_mem_align);
        return result;
    }
    // vfat, FUSE and tmpfs leave STATX_DIOALIGN empty.
    const uint64_t block = logicalBlockSize(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    if (isPowerOfTwo(block))
        result.offset = block;
    result.memory = std::max<size_t>(kMinMemoryAlignment, size_t(result.offset));
    return result;
}

ssize_t preadRetrying(int fd, char* buffer, size_t count, uint64_t offset)
{
    ssize_t n;
    do {
        n = ::pread(fd, buffer, count, off_t(offset));
    } while (n < 0 && errno == EINTR);
    return n;
}

// The part of the file that is asked for: offset and length clamped so that
// offset + length stays a valid file position.
struct Span {
    uint64_t begin;
    uint64_t end;
};

Span requestedSpan(uint64_t offset, size_t length)
{
    if (offset >= kMaxOffset)
        return {kMaxOffset, kMaxOffset};
    return {offset, offset + std::min<uint64_t>(length, kMaxOffset - offset)};
}

// Copies the bytes of `chunk` (file bytes [chunkBegin, chunkBegin + n)) that
// fall inside `want` to their place in `dst`; returns how many.
size_t copyOverlap(const char* chunk, uint64_t chunkBegin, size_t n, Span want, char* dst)
{
    const uint64_t lo = std::max(chunkBegin, want.begin);
    const uint64_t hi = std::min(chunkBegin + n, want.end);
    if (hi <= lo)
        return 0;
    std::memcpy(dst + (lo - want.begin), chunk + (lo - chunkBegin), size_t(hi - lo));
    return size_t(hi - lo);
}

enum class DirectStatus { Done, Refused, Failed };

struct DirectResult {
    DirectStatus status;
    size_t delivered;
};

// Reads `want` through an aligned bounce buffer with the file opened O_DIRECT;
// the span read from the device is `want` widened to the alignment on both
// sides, in slices of at most kBounceLimit.
DirectResult readDirect(int fd, Span want, char* dst, const DirectAlignment& align)
{
    const uint64_t a = align.offset;
    const uint64_t first = want.begin / a * a;
    const uint64_t last = (want.end + a - 1) / a * a;
    const uint64_t slice = std::max<uint64_t>(a, kBounceLimit / a * a);
    AlignedBuffer bounce(align.memory, size_t(std::min(last - first, slice)));
    if (!bounce.data())
        return {DirectStatus::Failed, 0};

    size_t delivered = 0;
    for (uint64_t pos = first; pos < last;) {
        const size_t ask = size_t(std::min<uint64_t>(bounce.size(), last - pos));
        const ssize_t n = preadRetrying(fd, bounce.data(), ask, pos);
        if (n < 0)
            return {errno == EINVAL ? DirectStatus::Refused : DirectStatus::Failed, 0};
        if (n == 0)
            break;
        delivered += copyOverlap(bounce.data(), pos, size_t(n), want, dst);
        pos += uint64_t(n);
        if (uint64_t(n) % a != 0)
            break;  // only the end of the file ends a direct read off the grid
    }
    return {DirectStatus::Done, delivered};
}

// Plain pread loop; returns the bytes read, or -1 on an error.
int64_t readBuffered(int fd, Span want, char* dst)
{
    const uint64_t total = want.end - want.begin;
    uint64_t got = 0;
    while (got < total) {
        const size_t ask = size_t(std::min<uint64_t>(total - got, kMaxTransfer));
        const ssize_t n = preadRetrying(fd, dst + got, ask, want.begin + got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += uint64_t(n);
    }
    return int64_t(got);
}

// For file systems without direct I/O: drop what the cache holds of the
// file so the read that follows has to fetch it again, and drop what that
// read brought in, as a direct read leaves nothing behind: pages kept would
// go stale as soon as the reader changes the file.
int64_t readAfterDroppingCache(int fd, Span want, char* dst)
{
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    const int64_t n = readBuffered(fd, want, dst);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    return n < 0 ? 0 : n;
}

// The alignment for `fd`: the one already known for its device, else
// learned now (and kept in `known` when there is one).
DirectAlignment alignmentFor(int fd, DirectAlignment* known)
{
    if (known && known->offset != 0)
        return *known;
    const DirectAlignment learned = learnAlignment(fd);
    if (known)
        *known = learned;
    return learned;
}

int64_t readUncached(const Place& file, Span want, char* dst, DirectAlignment* known)
{
    int fd = openForReading(file, O_RDONLY | O_CLOEXEC | O_DIRECT);
    const bool direct = fd >= 0;
    if (!direct && errno == EINVAL)
        fd = openForReading(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return kCannotOpen;
    FdGuard guard(fd);
    if (want.begin == want.end)
        return 0;
    if (!direct)
        return readAfterDroppingCache(fd, want, dst);

    const DirectResult r = readDirect(fd, want, dst, alignmentFor(fd, known));
    if (r.status == DirectStatus::Done)
        return int64_t(r.delivered);
    if (r.status == DirectStatus::Refused && clearStatusFlag(fd, O_DIRECT))
        return readAfterDroppingCache(fd, want, dst);
    return 0;
}

int64_t readCached(const Place& file, Span want, char* dst)
{
    const int fd = openForReading(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return kCannotOpen;
    FdGuard guard(fd);
    const int64_t n = readBuffered(fd, want, dst);
    return n < 0 ? 0 : n;
}

// Writes as much of `data` as the file takes; returns the bytes written
// before the first error.
size_t writeAll(int fd, const char* data, size_t length)
{
    size_t done = 0;
    while (done < length) {
        const size_t ask = std::min(length - done, kMaxTransfer);
        const ssize_t n = ::write(fd, data + done, ask);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
constexpr mode_t kCreateMode = 0644;

// Closes a file written whole; false when the close failed. `synced`: an
// fsync put all of it on the device.
bool closeWritten(int fd, Volume volume, bool synced)
{
    if (volume == Volume::ReaderDrive) {
        // What the close says is not looked at: after a good fsync a
        // failed close changes no result, the data is on the device; after a
        // failed write or fsync the result tells that already.
        closeOnReaderDrive([fd] { ::close(fd); }, synced);
        return true;
    }
    return ::close(fd) == 0 || errno == EINTR;
}

} // namespace

void FdGuard::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

int64_t readFile(const Place& file, uint64_t offset, void* buffer, size_t length, bool uncached,
                 DirectAlignment* alignment)
{
    if (hasEmbeddedNul(file))
        return kCannotOpen;
    // Without a buffer nothing can be delivered; the open still reports a
    // missing file as such.
    const Span want = requestedSpan(offset, buffer ? length : 0);
    char* dst = static_cast<char*>(buffer);
    return uncached ? readUncached(file, want, dst, alignment) : readCached(file, want, dst);
}

int64_t writeWholeFile(const Place& file, const void* data, size_t length, Volume volume)
{
    if (hasEmbeddedNul(file))
        return kCannotOpen;
    if (!data && length)
        return 0;
    const int fd = openRetrying(file, kCreateFlags, kCreateMode);
    if (fd < 0)
        return kCannotOpen;
    const size_t written = writeAll(fd, static_cast<const char*>(data), length);
    if (written < length) {
        closeWritten(fd, volume, false);
        return int64_t(written);
    }
    // Only after fsync are data, directory entry and allocation table on the
    // device, where the reader looks for them.
    const bool synced = ::fsync(fd) == 0;
    const bool closed = closeWritten(fd, volume, synced);
    return synced && closed ? int64_t(written) : 0;
}

int createFile(const Place& file)
{
    if (hasEmbeddedNul(file)) {
        errno = EINVAL;
        return -1;
    }
    return openRetrying(file, kCreateFlags, kCreateMode);
}

int64_t writeFile(int fd, const void* data, size_t length)
{
    if (fd < 0 || (!data && length))
        return 0;
    return int64_t(writeAll(fd, static_cast<const char*>(data), length));
}

} // namespace platform::native
