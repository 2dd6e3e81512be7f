#include "output_file.h"

#include "native_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

struct platform::OutputFile {
    native::FdGuard file;     // the temporary file, open for writing
    native::FdGuard folder;   // the folder of both names
    std::string temporary;    // the names inside it
    std::string chosen;
    bool replacing = false;   // a file of the chosen name exists
    mode_t mode = 0;          // and has these permission bits
};

namespace platform {

namespace {

// Names tried before giving up when each one is taken already.
constexpr int kNameTries = 16;
// Room left in a name for the dot, the suffix and its tail.
constexpr size_t kLongestNamePart = NAME_MAX - 32;

int renameInFolder(int directory, const char* from, const char* to)
{
    return ::renameat(directory, from, directory, to);
}

const OutputCalls kSystemCalls{::fsync, ::close, renameInFolder};
std::atomic<const OutputCalls*> installed{nullptr};

const OutputCalls& calls()
{
    const OutputCalls* c = installed.load();
    return c ? *c : kSystemCalls;
}

// The file that `path` leads to: a symbolic link is followed, so that the
// link stays and the file it names is the one replaced. A link that leads
// nowhere is replaced itself.
std::string fileBehind(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

// `name` cut to at most `bytes` bytes, never inside a UTF-8 sequence.
std::string cutName(const std::string& name, size_t bytes)
{
    if (name.size() <= bytes)
        return name;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

// A hidden name beside the chosen one that tells whose it is.
std::string temporaryName(const std::string& chosen)
{
    static std::atomic<unsigned> counter{0};
    unsigned suffix = 0;
    if (::getrandom(&suffix, sizeof suffix, GRND_NONBLOCK) != ssize_t(sizeof suffix))
        suffix = unsigned(::getpid()) * 2654435761u + counter.fetch_add(1);
    char tail[24];
    std::snprintf(tail, sizeof tail, ".%08x.part", suffix);
    return "." + cutName(chosen, kLongestNamePart) + tail;
}

// The new file, in the folder already held open by `out`.
bool createTemporary(OutputFile& out)
{
    for (int i = 0; i < kNameTries; ++i) {
        out.temporary = temporaryName(out.chosen);
        native::Place place(out.folder.get(), out.temporary);
        place.openFlags |= O_EXCL;  // never a file that is there already
        const int fd = native::createFile(place);
        if (fd >= 0) {
            out.file.reset(fd);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Whether a new file may take the place of `target`: when there is none, or
// a regular file that this process may write (a file the user may not
// write stays, as it would under an open for writing: the folder's
// permission alone must not replace it). Notes in `out` which it was.
bool mayTakePlaceOf(const std::string& target, OutputFile& out)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    out.replacing = true;
    out.mode = st.st_mode & 07777;
    return true;
}

void removeTemporary(const OutputFile& out)
{
    ::unlinkat(out.folder.get(), out.temporary.c_str(), 0);
}

} // namespace

OutputFile* createOutput(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return nullptr;
    const std::string target = fileBehind(path);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    auto out = std::make_unique<OutputFile>();
    out->chosen = slash == std::string::npos ? target : target.substr(slash + 1);
    if (out->chosen.empty() || !mayTakePlaceOf(target, *out))
        return nullptr;
    out->folder.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (out->folder.get() < 0 || !createTemporary(*out))
        return nullptr;
    return out.release();
}

int64_t writeOutput(OutputFile* file, const void* data, size_t length)
{
    return file ? native::writeFile(file->file.get(), data, length) : 0;
}

bool keepOutput(OutputFile* file)
{
    if (!file)
        return false;
    const std::unique_ptr<OutputFile> out(file);
    const int fd = out->file.release();
    // The replaced file's permissions are a courtesy, not part of the
    // save: a file system that cannot take them keeps the file all the
    // same.
    if (out->replacing)
        (void)::fchmod(fd, out->mode);
    const OutputCalls& sys = calls();
    bool onDisk = sys.sync(fd) == 0;
    // The descriptor is gone even when close reports EINTR.
    onDisk = (sys.close(fd) == 0 || errno == EINTR) && onDisk;
    if (onDisk && sys.rename(out->folder.get(), out->temporary.c_str(), out->chosen.c_str()) == 0) {
        // The new name is on the disk once the folder is; until then a crash
        // could bring the old file back. The file has its name whatever this
        // reports, so it decides nothing.
        (void)::fsync(out->folder.get());
        return true;
    }
    removeTemporary(*out);
    return false;
}

void dropOutput(OutputFile* file)
{
    if (!file)
        return;
    const std::unique_ptr<OutputFile> out(file);
    out->file.reset();
    removeTemporary(*out);
}

const OutputCalls& systemOutputCalls()
{
    return kSystemCalls;
}

void setOutputCalls(const OutputCalls* calls)
{
    installed.store(calls);
}

} // namespace platform
