// Block-device properties from libudev.
#pragma once

#include "drive_sources.h"

#include <cstdint>

namespace platform {

// The device's name, type, disk and removable flag come from sysfs and are
// there on any system; the label comes from udev's database, which only a
// running udev daemon fills. False when the system has no block device
// `device`.
bool udevBlockDevice(dev_t device, BlockDevice& out);

// The device's logical block size, the unit of its direct I/O (for a
// partition its disk's); 0 when the system does not say.
uint64_t logicalBlockSize(dev_t device);

// The label from udev's properties: ID_FS_LABEL_ENC with its "\xHH" escapes
// undone, which keeps blanks and every other byte as the file system holds
// them; else ID_FS_LABEL, in which udev has replaced blanks by '_'. Either
// may be null.
std::string labelFromProperties(const char* encoded, const char* plain);

// Undoes udev's "\xHH" escapes.
std::string decodeUdevName(const std::string& name);

} // namespace platform
