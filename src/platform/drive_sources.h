// What the drive view needs to know about this system: the mounted file
// systems, the properties of a block device, and which device a directory
// shows now or an open file is on. The program asks the system itself
// (libmount, libudev, fstat); tests hand in fixtures, since udev's database
// is empty where no udev daemon runs and mounting needs rights a test does
// not have.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// One mounted file system, in mount-table order, escapes decoded.
struct Mount {
    dev_t device = 0;  // major 0: no block device (tmpfs, proc, FUSE...)
    std::string root;  // the directory of the file system shown: "/" unless a bind mount
    std::string target;
    std::string fsType;
    std::string source;
};

// A block device as the system describes it, each fact its own: whether a
// partition's drive is removable is decided from its disk (see
// drive_table.h), not here.
struct BlockDevice {
    std::string name;        // the kernel's name: "sda1", "loop3", "zram0"
    bool partition = false;  // a partition of the disk `disk`
    dev_t disk = 0;          // a partition's disk; 0 when the system does not say
    bool removable = false;  // the kernel's removable flag; a partition has none
    std::string label;       // the file system's label, 8-bit, empty for none
};

class DriveSources {
public:
    virtual ~DriveSources() = default;
    // False when the table cannot be read.
    virtual bool mounts(std::vector<Mount>& out) = 0;
    // False when `device` is no block device this system knows.
    virtual bool blockDevice(dev_t device, BlockDevice& out) = 0;
    // The device of the file system that the open file `fd` is on: where
    // the file itself lies, whatever became of the path it was opened by.
    // False when it cannot be looked at.
    virtual bool deviceOf(int fd, dev_t& device) = 0;

    // Opens the directory `path` as a handle (O_PATH) and gives the device
    // of the file system it shows through that handle. While the handle is
    // open, that file system stays where it is: files opened relative to it
    // are on that device even when `path` is unmounted meanwhile. The caller
    // closes the handle; -1 when `path` cannot be opened or looked at.
    int openDirectory(const std::string& path, dev_t& device);
};

// This system's own sources: /proc/self/mountinfo, udev, fstat.
DriveSources& systemDriveSources();

} // namespace platform
