// This system as a test describes it to the drive view: a mount table in
// mountinfo form, the block devices udev would describe, and the device each
// directory and the files below it are on. Needs no udev daemon and no
// rights to mount.
#pragma once

#include "drive_sources.h"
#include "mount_table.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <utility>

class FixtureSources : public platform::DriveSources {
public:
    // The table as /proc/self/mountinfo would show it.
    bool setMountInfo(const QByteArray& text)
    {
        QFile f(dir_.filePath(QStringLiteral("mountinfo")));
        return dir_.isValid() && f.open(QIODevice::WriteOnly | QIODevice::Truncate)
               && f.write(text) == text.size();
    }

    // A device that is no partition: a disk, or a card used without a
    // partition table.
    void addDevice(unsigned major, unsigned minor, const std::string& name, bool removable,
                   const std::string& label = std::string())
    {
        platform::BlockDevice& d = devices_[makedev(major, minor)];
        d = platform::BlockDevice();
        d.name = name;
        d.removable = removable;
        d.label = label;
    }

    // A partition of disk diskMajor:diskMinor, which has no removable flag
    // of its own, as the kernel shows it.
    void addPartition(unsigned major, unsigned minor, const std::string& name,
                      unsigned diskMajor, unsigned diskMinor,
                      const std::string& label = std::string())
    {
        platform::BlockDevice& d = devices_[makedev(major, minor)];
        d = platform::BlockDevice();
        d.name = name;
        d.partition = true;
        d.disk = makedev(diskMajor, diskMinor);
        d.label = label;
    }

    // The directory `path` shows the file system of device major:minor from
    // now on, and so does every file below it. The directory keeps it
    // wherever it is moved, as a file system detached from its mount point
    // stays what it is. False when there is no such directory.
    bool setDeviceOf(const QString& path, unsigned major, unsigned minor)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        directories_[{st.st_dev, st.st_ino}] = makedev(major, minor);
        return true;
    }

    bool mounts(std::vector<platform::Mount>& out) override
    {
        return platform::readMountTable(dir_.filePath(QStringLiteral("mountinfo")).toStdString(),
                                        out);
    }

    bool blockDevice(dev_t device, platform::BlockDevice& out) override
    {
        const auto it = devices_.find(device);
        if (it == devices_.end())
            return false;
        out = it->second;
        return true;
    }

    // The device described for the nearest directory at or above where the
    // file is now; false when none is.
    bool deviceOf(int fd, dev_t& device) override
    {
        if (beforeLook)
            beforeLook();
        const bool described = describedDevice(fd, device);
        if (afterLook)
            afterLook();
        return described;
    }

    // Run right before and right after the device of a directory or file
    // just opened is looked at, so a test can move directories about
    // between the open and its check, or between the check and what the
    // check was for.
    std::function<void()> beforeLook;
    std::function<void()> afterLook;

private:
    bool describedDevice(int fd, dev_t& device) const
    {
        char link[PATH_MAX];
        const std::string proc = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(proc.c_str(), link, sizeof link);
        if (n <= 0 || size_t(n) >= sizeof link)
            return false;
        std::string path(link, size_t(n));
        for (;;) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0) {
                const auto it = directories_.find({st.st_dev, st.st_ino});
                if (it != directories_.end()) {
                    device = it->second;
                    return true;
                }
            }
            const size_t slash = path.rfind('/');
            if (slash == std::string::npos || path == "/")
                return false;
            path.erase(std::max<size_t>(slash, 1));
        }
    }

    QTemporaryDir dir_;
    std::map<dev_t, platform::BlockDevice> devices_;
    // Described directories by what they are, not by their path.
    std::map<std::pair<dev_t, ino_t>, dev_t> directories_;
};
