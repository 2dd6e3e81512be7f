/*
 * Looks up a block device by its number through libudev and reads its name, type, parent disk,
 * removable flag, label and logical block size. Each public call makes its own udev context and
 * device and lets the unique_ptr deleters release both on return, so nothing is kept between
 * calls. Labels come back with udev's "\xHH" escapes undone.
 */
#include "udev_devices.h"

#include <libudev.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// The kernel's device types of block devices (DEVTYPE in sysfs' uevent).
constexpr const char* kBlockSubsystem = "block";
constexpr const char* kDiskType = "disk";
constexpr const char* kPartitionType = "partition";

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
};
struct DeviceDeleter {
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
using ContextPtr = std::unique_ptr<udev, UdevDeleter>;
using DevicePtr = std::unique_ptr<udev_device, DeviceDeleter>;

// The value of one hex digit in either case, or -1 for any other character.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

DevicePtr blockDeviceOf(const ContextPtr& context, dev_t device)
{
    // 'b' looks the number up among block devices. Without a context, as when udev_new fails,
    // there is no device.
    return DevicePtr(context ? udev_device_new_from_devnum(context.get(), 'b', device) : nullptr);
}

// The value of a sysfs attribute of the device, or else of its disk.
const char* attributeOfDeviceOrDisk(udev_device* device, const char* name)
{
    if (const char* value = udev_device_get_sysattr_value(device, name))
        return value;
    udev_device* disk =
        udev_device_get_parent_with_subsystem_devtype(device, kBlockSubsystem, kDiskType);
    return disk ? udev_device_get_sysattr_value(disk, name) : nullptr;
}

} // namespace

uint64_t logicalBlockSize(dev_t device)
{
    ContextPtr context(udev_new());
    DevicePtr dev = blockDeviceOf(context, device);
    const char* value = dev ? attributeOfDeviceOrDisk(dev.get(), "queue/logical_block_size")
                            : nullptr;
    // Sysfs gives decimal text, so "512" gives 512. A missing device or attribute gives 0.
    return value ? std::strtoull(value, nullptr, 10) : 0;
}

bool udevBlockDevice(dev_t device, BlockDevice& out)
{
    ContextPtr context(udev_new());
    DevicePtr dev = blockDeviceOf(context, device);
    if (!dev)
        return false;
    // Reset first, so that a disk, which skips the partition branch, keeps no field from an
    // earlier use of `out`.
    out = BlockDevice();
    const char* name = udev_device_get_sysname(dev.get());
    out.name = name ? name : "";
    const char* type = udev_device_get_devtype(dev.get());
    out.partition = type && std::strcmp(type, kPartitionType) == 0;
    if (out.partition) {
        udev_device* disk =
            udev_device_get_parent_with_subsystem_devtype(dev.get(), kBlockSubsystem, kDiskType);
        out.disk = disk ? udev_device_get_devnum(disk) : 0;
    }
    const char* removable = udev_device_get_sysattr_value(dev.get(), "removable");
    // Only a value starting with '1' counts as removable. A missing attribute counts as not
    // removable.
    out.removable = removable && removable[0] == '1';
    out.label = labelFromProperties(udev_device_get_property_value(dev.get(), "ID_FS_LABEL_ENC"),
                                    udev_device_get_property_value(dev.get(), "ID_FS_LABEL"));
    return true;
}

std::string labelFromProperties(const char* encoded, const char* plain)
{
    // An empty encoded label falls through to the plain one.
    if (encoded && *encoded)
        return decodeUdevName(encoded);
    return plain ? std::string(plain) : std::string();
}

std::string decodeUdevName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        // An escape needs all four characters with two hex digits; otherwise the backslash is
        // copied as it stands. Example: "A\x20B" gives "A B".
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x'
            && hexValue(name[i + 2]) >= 0 && hexValue(name[i + 3]) >= 0) {
            out += char((hexValue(name[i + 2]) << 4) | hexValue(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

} // namespace platform
