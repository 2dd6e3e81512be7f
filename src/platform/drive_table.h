// The drive-letter view of this system that the Linux backend shows to the
// device link.
//
// Drives come either from ZARVO_DRIVES, which lets any directory stand in for
// a drive, or from the mount table: the file system mounted on "/" is C:, every
// other mounted block device takes the next letter from D: on in mount-table
// order, up to Z:. Removable means the kernel's removable flag (what the
// reader's SCSI layer reports); labels come from udev's by-label links, so no
// device node has to be opened and no special rights are needed.
#pragma once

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
};

// Where the system's pseudo file systems are found; tests point these at
// fixture trees.
struct SystemRoots {
    std::string proc = "/proc";
    std::string sys = "/sys";
    std::string dev = "/dev";
};

// One line of /proc/self/mountinfo, escapes decoded.
struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string mountPoint;
    std::string fsType;
    std::string source;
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

// Parses /proc/self/mountinfo text; lines that do not have the expected
// shape are skipped.
std::vector<MountEntry> parseMountInfo(const std::string& text);

// Undoes the kernel's octal escapes in mountinfo fields ("\040" = ' ').
std::string decodeMountField(const std::string& field);

// Undoes udev's "\xHH" escapes in by-label link names.
std::string decodeUdevName(const std::string& name);

// Removable when the block device or, for a partition, its disk carries the
// kernel's removable flag; Fixed otherwise, also when sysfs has no entry.
DriveType blockDeviceType(const SystemRoots& roots, unsigned major, unsigned minor);

// The label of the volume mounted by `mount`, from the by-label link that
// points at its device node; empty when there is none.
std::string blockDeviceLabel(const SystemRoots& roots, const MountEntry& mount);

// Letters for the block-device mounts: one per device (the "/" mount for the
// root device, the first mount for every other), C: for "/", D:.. for the
// rest in table order. Mounts of major 0 (tmpfs, FUSE, proc...) are no drives.
std::vector<DriveEntry> drivesFromMounts(const std::vector<MountEntry>& mounts,
                                         const SystemRoots& roots);

// `driveList` is the value of ZARVO_DRIVES (nullptr when unset). When it is
// set, even to an empty string, it alone defines the drives; otherwise the
// mount table under `roots` does.
DriveTable loadDriveTable(const SystemRoots& roots, const char* driveList);

// loadDriveTable for this process: real roots and the environment.
DriveTable loadSystemDriveTable();

} // namespace platform
