#include "drive_sources.h"
#include "mount_table.h"
#include "udev_devices.h"

#include <sys/stat.h>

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

    bool deviceOf(const std::string& path, dev_t& device) override
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return false;
        device = st.st_dev;
        return true;
    }
};

} // namespace

DriveSources& systemDriveSources()
{
    static SystemDriveSources instance;
    return instance;
}

} // namespace platform
