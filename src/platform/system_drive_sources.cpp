/*
 * Gives the drive code its view of the live system: mounts from this process's mount table, block
 * devices through udev, and the device of an open descriptor from fstat. systemDriveSources hands
 * out one shared instance.
 */
#include "drive_sources.h"
#include "mount_table.h"
#include "udev_devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kMountInfo = "/proc/self/mountinfo";

class SystemDriveSources final : public DriveSources {
public:
    bool mounts(std::vector<Mount>& out) override { return readMountTable(kMountInfo, out); }

    bool blockDevice(dev_t device, BlockDevice& out) override
    {
        return udevBlockDevice(device, out);
    }

    bool deviceOf(int fd, dev_t& device) override
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return false;
        device = st.st_dev;
        return true;
    }
};

} // namespace

int DriveSources::openDirectory(const std::string& path, dev_t& device)
{
    // O_PATH opens the folder without reading it, only to learn its device. On any failure no
    // descriptor is left open.
    const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (!deviceOf(fd, device)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

DriveSources& systemDriveSources()
{
    static SystemDriveSources instance;
    return instance;
}

} // namespace platform
