// The drive-letter view of this system that the Linux backend shows to the
// device link.
//
// Drives come either from ZARVO_DRIVES, which lets any directory stand in for
// a drive, or from the mount table: the file system mounted on "/" is C:, every
// other mounted disk or partition takes the next letter from D: on in
// mount-table order, up to Z:. Loop devices, RAM disks and zram get none: a
// desktop mounts dozens of images before the reader, and they must not use up
// the letters. Optical drives are CD-ROM drives; of the others, removable
// means the kernel's removable flag (what the reader's SCSI layer reports), of
// the disk or of a partition's disk; the label is the one udev read from that
// very device.
#pragma once

#include "drive_sources.h"
#include "platform.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct DriveEntry {
    char letter = 0;  // 'A'..'Z'
    DriveType type = DriveType::NoDrive;
    std::string label;  // empty when the volume has none
    std::string root;   // directory that holds the drive's files
    // The device whose file system `root` showed when the letter was given;
    // once `root` shows another, the drive has gone.
    bool hasDevice = false;
    dev_t device = 0;
};

class DriveTable {
public:
    DriveTable() = default;
    // `drives` must hold each letter at most once.
    explicit DriveTable(std::vector<DriveEntry> drives);

    // Bit n set = drive 'A' + n present.
    uint32_t mask() const;
    // Either case; nullptr when the letter is not a drive.
    const DriveEntry* find(char letter) const;
    const std::vector<DriveEntry>& drives() const& { return drives_; }
    // A temporary table hands its entries over, so a range-for over
    // loadDriveTable(...).drives() does not dangle.
    std::vector<DriveEntry> drives() && { return std::move(drives_); }

private:
    std::vector<DriveEntry> drives_;
};

// ZARVO_DRIVES: entries "X:TYPE:LABEL:PATH" separated by ';'. X is a letter
// (either case), TYPE "removable" or "fixed" (either case), LABEL may be
// empty, PATH is everything after the third ':' and must not be empty.
// Empty entries are ignored, malformed ones skipped; when a letter repeats,
// its first well-formed entry counts. Neither ';' nor whitespace trimming:
// a PATH or LABEL cannot contain ';', and spaces belong to the text.
std::vector<DriveEntry> parseDriveList(const std::string& text);

// Loop devices, RAM disks, zram: images and memory, no drives of their own.
bool isImageOrMemoryDevice(const std::string& name);

// CD, DVD and other optical drives ("sr0"), which the kernel calls removable.
bool isOpticalDevice(const std::string& name);

// Whether a drive on `device` is removable: a disk's own flag; a partition
// has none and takes its disk's (fixed when its disk is unknown).
bool isRemovable(const BlockDevice& device, DriveSources& sources);

// Letters for the mounted disks and partitions: one per device (the "/"
// mount for the root device, the first mount for every other; bind mounts of
// a directory below the file system's top do not count), C: for "/",
// D:.. for the rest in table order. Mounts without a block device that
// `sources` knows get none, nor do image and memory devices.
std::vector<DriveEntry> drivesFromMounts(const std::vector<Mount>& mounts,
                                         DriveSources& sources);

// `driveList` is the value of ZARVO_DRIVES (nullptr when unset). When it is
// set, even to an empty string, it alone defines the drives, each bound to
// the device its directory is on now; otherwise the mount table of `sources`
// does.
DriveTable loadDriveTable(DriveSources& sources, const char* driveList);

// The value of ZARVO_DRIVES in this process, nullptr when unset.
const char* driveListVariable();

} // namespace platform
