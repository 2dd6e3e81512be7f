#include "linux_backend.h"

#include "drive_table.h"
#include "native_file.h"

#include <mutex>

namespace platform {

namespace {

// The device link names plain files in the drive's root; a ".." would lead
// out of the drive, and an embedded NUL would cut the path short where the
// system sees it.
bool staysInsideRoot(const std::string& rest)
{
    if (rest.find('\0') != std::string::npos)
        return false;
    size_t begin = 0;
    for (;;) {
        const size_t end = rest.find('/', begin);
        if (rest.compare(begin, end == std::string::npos ? end : end - begin, "..") == 0)
            return false;
        if (end == std::string::npos)
            return true;
        begin = end + 1;
    }
}

class LinuxBackend final : public Backend {
public:
    uint32_t logicalDrives() override
    {
        DriveTable fresh = loadSystemDriveTable();
        std::lock_guard<std::mutex> lock(mutex_);
        table_ = std::move(fresh);
        built_ = true;
        return table_.mask();
    }

    DriveType driveType(char letter) override
    {
        DriveEntry drive;
        return lookup(letter, drive) ? drive.type : DriveType::NoDrive;
    }

    bool volumeLabel(char letter, std::string& label) override
    {
        DriveEntry drive;
        if (!lookup(letter, drive) || drive.label.empty())
            return false;
        label = drive.label;
        return true;
    }

    int64_t readFile(const std::string& path, uint64_t offset, void* buffer, size_t length,
                     bool uncached) override
    {
        std::string nativePath;
        if (!resolve(path, nativePath))
            return kCannotOpen;
        return native::readFile(nativePath, offset, buffer, length, uncached);
    }

    int64_t writeWholeFile(const std::string& path, const void* data, size_t length) override
    {
        std::string nativePath;
        if (!resolve(path, nativePath))
            return kCannotOpen;
        return native::writeWholeFile(nativePath, data, length);
    }

    File* createFile(const std::string& path) override
    {
        std::string nativePath;
        if (!resolve(path, nativePath))
            return nullptr;
        return native::createFile(nativePath);
    }

    int64_t writeFile(File* file, const void* data, size_t length) override
    {
        return native::writeFile(file, data, length);
    }

    void closeFile(File* file) override { native::closeFile(file); }

private:
    // Copies the entry out: the table may be replaced by another thread as
    // soon as the lock is released.
    bool lookup(char letter, DriveEntry& out)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!built_) {
            table_ = loadSystemDriveTable();
            built_ = true;
        }
        const DriveEntry* found = table_.find(letter);
        if (!found)
            return false;
        out = *found;
        return true;
    }

    // Drive paths map into the drive's directory; anything else is a path of
    // this system already.
    bool resolve(const std::string& path, std::string& nativePath)
    {
        char letter = 0;
        std::string rest;
        if (!splitDrivePath(path, letter, rest)) {
            nativePath = path;
            return true;
        }
        DriveEntry drive;
        if (!lookup(letter, drive) || !staysInsideRoot(rest))
            return false;
        nativePath = rest.empty() ? drive.root : drive.root + "/" + rest;
        return true;
    }

    std::mutex mutex_;
    DriveTable table_;
    bool built_ = false;
};

} // namespace

Backend& linuxBackend()
{
    static LinuxBackend instance;
    return instance;
}

} // namespace platform
