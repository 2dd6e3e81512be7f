#include "linux_backend.h"

#include "drive_table.h"
#include "native_file.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

// The device link names plain files in the drive's root, and nothing else
// is taken: a folder on the way could be a link that leads off the drive
// (only the last name is opened without following links), ".." leads out of
// it, an empty segment first makes the name an absolute path (which openat
// takes without its directory), and an embedded NUL would cut the path
// short where the system sees it.
bool namesRootFile(const std::string& rest)
{
    if (rest.empty())
        return true;  // the root itself
    return rest.find('\0') == std::string::npos && rest.find('/') == std::string::npos
        && rest != "..";
}

class LinuxBackend final : public Backend {
public:
    explicit LinuxBackend(DriveSources& sources) : sources_(sources) {}

    uint32_t logicalDrives() override
    {
        DriveTable fresh = loadDriveTable(sources_, driveListVariable());
        std::lock_guard<std::mutex> lock(mutex_);
        table_ = std::move(fresh);
        built_ = true;
        // A device number can come back as another device after a replug.
        alignments_.clear();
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
        native::Place file(path);
        DriveEntry drive;
        if (!resolve(path, nullptr, file, drive))
            return kCannotOpen;
        if (!uncached || !drive.hasDevice)
            return native::readFile(file, offset, buffer, length, uncached);
        native::DirectAlignment alignment = knownAlignment(drive.device);
        const int64_t n = native::readFile(file, offset, buffer, length, true, &alignment);
        keepAlignment(drive.device, alignment);
        return n;
    }

    int64_t writeWholeFile(const std::string& path, const void* data, size_t length) override
    {
        native::FdGuard root;
        native::Place file(path);
        DriveEntry drive;
        if (!resolve(path, &root, file, drive))
            return kCannotOpen;
        // A drive path is placed in the drive's directory, held open by `root`.
        const native::Volume volume =
            root.get() >= 0 ? native::Volume::ReaderDrive : native::Volume::Local;
        return native::writeWholeFile(file, data, length, volume);
    }

private:
    // Copies the entry out: the table may be replaced by another thread as
    // soon as the lock is released.
    bool lookup(char letter, DriveEntry& out)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!built_) {
            table_ = loadDriveTable(sources_, driveListVariable());
            built_ = true;
        }
        const DriveEntry* found = table_.find(letter);
        if (!found)
            return false;
        out = *found;
        return true;
    }

    // The drive's directory, opened so that its file system stays there
    // while a file in it is opened; -1 once the directory no longer shows
    // the device it was given for: the drive has gone, even when the
    // directory stays, and a file opened there would be on the computer's
    // own disk. One handle serves the check and the open, so an unmount
    // between the two cannot send the file elsewhere.
    int openDriveRoot(const DriveEntry& drive)
    {
        dev_t now = 0;
        native::FdGuard root(sources_.openDirectory(drive.root, now));
        return root.get() >= 0 && now == drive.device ? root.release() : -1;
    }

    // Drive paths map to a name inside the drive's directory; anything else
    // is a path of this system already (`file` and `drive` then stay as
    // they were). With `root`, for a create or write, the name is placed in
    // the directory that `root` then holds open: a check after the open
    // would come too late, the file would already exist on the wrong disk.
    // Without `root`, for a read, which creates nothing, the file is opened
    // by its path and taken only when it lies on the drive's device; this
    // spares opening and closing the directory on every read, and a stale
    // file left in the mount point of a drive that went is never read.
    bool resolve(const std::string& path, native::FdGuard* root, native::Place& file,
                 DriveEntry& drive)
    {
        char letter = 0;
        std::string rest;
        if (!splitDrivePath(path, letter, rest))
            return true;
        if (!lookup(letter, drive) || !drive.hasDevice || !namesRootFile(rest))
            return false;
        const std::string name = rest.empty() ? "." : rest;
        if (!root) {
            file = native::Place(drive.root + "/" + name, [this, device = drive.device](int fd) {
                dev_t now = 0;
                return sources_.deviceOf(fd, now) && now == device;
            });
            return true;
        }
        root->reset(openDriveRoot(drive));
        if (root->get() < 0)
            return false;
        file = native::Place(root->get(), name);
        return true;
    }

    native::DirectAlignment knownAlignment(dev_t device)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = alignments_.find(device);
        return it == alignments_.end() ? native::DirectAlignment() : it->second;
    }

    void keepAlignment(dev_t device, const native::DirectAlignment& alignment)
    {
        if (alignment.offset == 0)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        alignments_[device] = alignment;
    }

    DriveSources& sources_;
    std::mutex mutex_;
    DriveTable table_;
    bool built_ = false;
    // Learnt on the first uncached read from a device, for the later ones
    // until the drives are looked at again.
    std::map<dev_t, native::DirectAlignment> alignments_;
};

} // namespace

Backend& linuxBackend()
{
    static LinuxBackend instance(systemDriveSources());
    return instance;
}

std::unique_ptr<Backend> makeLinuxBackend(DriveSources& sources)
{
    return std::make_unique<LinuxBackend>(sources);
}

} // namespace platform
