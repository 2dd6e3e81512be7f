// This system as a test describes it to the drive view: a mount table in
// mountinfo form, the block devices udev would describe, and the device each
// directory is on. Needs no udev daemon and no rights to mount.
#pragma once

#include "drive_sources.h"
#include "mount_table.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <functional>
#include <map>
#include <string>

class FixtureSources : public platform::DriveSources {
public:
    // The table as /proc/self/mountinfo would show it.
    bool setMountInfo(const QByteArray& text)
    {
        QFile f(dir_.filePath(QStringLiteral("mountinfo")));
        return dir_.isValid() && f.open(QIODevice::WriteOnly | QIODevice::Truncate)
               && f.write(text) == text.size();
    }

    void addDevice(unsigned major, unsigned minor, const std::string& name, bool removable,
                   const std::string& label = std::string())
    {
        devices_[makedev(major, minor)] = platform::BlockDevice{name, removable, label};
    }

    // `path` shows the file system of device major:minor from now on.
    void setDeviceOf(const QString& path, unsigned major, unsigned minor)
    {
        directories_[path.toStdString()] = makedev(major, minor);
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

    // The directory itself is opened; only its device is the described one.
    int openDirectory(const std::string& path, dev_t& device) override
    {
        const auto it = directories_.find(path);
        if (it == directories_.end())
            return -1;
        const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        device = it->second;
        if (afterLook)
            afterLook(path);
        return fd;
    }

    // Runs right after a directory's device has been looked at, so a test
    // can change the directory before whatever the look was for.
    std::function<void(const std::string& path)> afterLook;

private:
    QTemporaryDir dir_;
    std::map<dev_t, platform::BlockDevice> devices_;
    std::map<std::string, dev_t> directories_;
};
