#include "drive_table.h"

#include "native_file.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <utility>

namespace platform {

namespace {

constexpr const char* kDriveListVariable = "ZARVO_DRIVES";
// Kernel names of loop devices (and their partitions), RAM disks and zram;
// zram's major number is handed out at boot, so names, not numbers.
constexpr const char* kImageOrMemoryDevices[] = {"loop", "ram", "zram"};
// The SCSI CD-ROM driver names its drives "sr<n>". It drives every optical
// drive of a current kernel (ATAPI, SATA and USB ones all reach it through
// SCSI), and the name is there without a udev daemon, which ID_CDROM is not.
constexpr const char* kOpticalDevice = "sr";

char upperLetter(char c)
{
    if (c >= 'a' && c <= 'z')
        return char(c - 'a' + 'A');
    return (c >= 'A' && c <= 'Z') ? c : 0;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? end : end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    const std::string lower(b);
    if (a.size() != lower.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (char(std::tolower(static_cast<unsigned char>(a[i]))) != lower[i])
            return false;
    return true;
}

DriveType parseDriveType(const std::string& text)
{
    if (equalsIgnoringCase(text, "removable"))
        return DriveType::Removable;
    if (equalsIgnoringCase(text, "fixed"))
        return DriveType::Fixed;
    return DriveType::NoDrive;
}

// "X:TYPE:LABEL:PATH"; PATH takes everything after the third ':'.
bool parseDriveEntry(const std::string& entry, DriveEntry& out)
{
    if (entry.size() < 2 || entry[1] != ':')
        return false;
    const size_t typeEnd = entry.find(':', 2);
    if (typeEnd == std::string::npos)
        return false;
    const size_t labelEnd = entry.find(':', typeEnd + 1);
    if (labelEnd == std::string::npos || labelEnd + 1 == entry.size())
        return false;
    out.letter = upperLetter(entry[0]);
    out.type = parseDriveType(entry.substr(2, typeEnd - 2));
    out.label = entry.substr(typeEnd + 1, labelEnd - typeEnd - 1);
    out.root = entry.substr(labelEnd + 1);
    return out.letter != 0 && out.type != DriveType::NoDrive;
}

bool hasLetter(const std::vector<DriveEntry>& drives, char letter)
{
    return std::any_of(drives.begin(), drives.end(),
                       [letter](const DriveEntry& d) { return d.letter == letter; });
}

bool hasPrefix(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The device of a mount that may become a drive; false for mounts of no
// known block device and for images and memory.
bool driveDevice(const Mount& mount, DriveSources& sources, BlockDevice& out)
{
    if (major(mount.device) == 0 || !sources.blockDevice(mount.device, out))
        return false;
    return !isImageOrMemoryDevice(out.name);
}

struct Candidate {
    const Mount* mount;
    BlockDevice device;
    bool removable;
    bool root;
};

// A bind mount shows only a directory of its file system; the drive's files
// are in the top directory, so only a mount of that one can be the drive.
bool showsWholeFileSystem(const Mount& mount)
{
    return mount.root == "/";
}

// The mounts that become drives, root first, one mount per device.
std::vector<Candidate> driveCandidates(const std::vector<Mount>& mounts, DriveSources& sources)
{
    std::vector<Candidate> picked;
    std::set<dev_t> seen;
    BlockDevice device;
    for (const Mount& m : mounts)
        if (m.target == "/" && showsWholeFileSystem(m) && driveDevice(m, sources, device)) {
            seen.insert(m.device);
            picked.push_back({&m, device, isRemovable(device, sources), true});
            break;
        }
    // A device is asked about once, whatever the answer.
    for (const Mount& m : mounts)
        if (showsWholeFileSystem(m) && seen.insert(m.device).second
            && driveDevice(m, sources, device))
            picked.push_back({&m, device, isRemovable(device, sources), false});
    return picked;
}

DriveEntry driveFor(const Candidate& c, char letter)
{
    DriveEntry d;
    d.letter = letter;
    if (isOpticalDevice(c.device.name))
        d.type = DriveType::CdRom;
    else
        d.type = c.removable ? DriveType::Removable : DriveType::Fixed;
    d.label = c.device.label;
    d.root = c.mount->target;
    d.hasDevice = true;
    d.device = c.mount->device;
    return d;
}

} // namespace

DriveTable::DriveTable(std::vector<DriveEntry> drives) : drives_(std::move(drives)) {}

uint32_t DriveTable::mask() const
{
    uint32_t bits = 0;
    for (const DriveEntry& d : drives_)
        bits |= 1u << (d.letter - 'A');
    return bits;
}

const DriveEntry* DriveTable::find(char letter) const
{
    const char upper = upperLetter(letter);
    for (const DriveEntry& d : drives_)
        if (upper && d.letter == upper)
            return &d;
    return nullptr;
}

std::vector<DriveEntry> parseDriveList(const std::string& text)
{
    std::vector<DriveEntry> drives;
    for (const std::string& entry : split(text, ';')) {
        DriveEntry d;
        if (parseDriveEntry(entry, d) && !hasLetter(drives, d.letter))
            drives.push_back(std::move(d));
    }
    return drives;
}

bool isImageOrMemoryDevice(const std::string& name)
{
    return std::any_of(std::begin(kImageOrMemoryDevices), std::end(kImageOrMemoryDevices),
                       [&name](const char* prefix) { return hasPrefix(name, prefix); });
}

bool isOpticalDevice(const std::string& name)
{
    const size_t n = std::strlen(kOpticalDevice);
    return hasPrefix(name, kOpticalDevice) && name.size() > n
           && std::isdigit(static_cast<unsigned char>(name[n]));
}

bool isRemovable(const BlockDevice& device, DriveSources& sources)
{
    if (!device.partition)
        return device.removable;
    BlockDevice disk;
    return sources.blockDevice(device.disk, disk) && !disk.partition && disk.removable;
}

std::vector<DriveEntry> drivesFromMounts(const std::vector<Mount>& mounts,
                                         DriveSources& sources)
{
    std::vector<DriveEntry> drives;
    char next = 'D';
    for (const Candidate& c : driveCandidates(mounts, sources)) {
        if (c.root) {
            drives.push_back(driveFor(c, 'C'));
        } else if (next <= 'Z') {
            drives.push_back(driveFor(c, next));
            ++next;
        }
    }
    return drives;
}

DriveTable loadDriveTable(DriveSources& sources, const char* driveList)
{
    if (driveList) {
        std::vector<DriveEntry> drives = parseDriveList(driveList);
        for (DriveEntry& d : drives) {
            const native::FdGuard root(sources.openDirectory(d.root, d.device));
            d.hasDevice = root.get() >= 0;
        }
        return DriveTable(std::move(drives));
    }
    std::vector<Mount> mounts;
    if (!sources.mounts(mounts))
        return DriveTable();
    return DriveTable(drivesFromMounts(mounts, sources));
}

const char* driveListVariable()
{
    return std::getenv(kDriveListVariable);
}

} // namespace platform
