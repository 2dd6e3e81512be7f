#include "drive_table.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr const char* kDriveListVariable = "ZARVO_DRIVES";
// Far beyond any real mount table; a truncated table loses its last lines,
// never gains a half one.
constexpr size_t kMountInfoLimit = size_t(4) << 20;
constexpr size_t kSysfsValueLimit = 64;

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

std::string readText(const std::string& path, size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::string text(limit, '\0');
    in.read(&text[0], std::streamsize(limit));
    text.resize(size_t(in.gcount()));
    return text;
}

// Drops a trailing line that the size limit cut off.
std::string completeLines(std::string text, size_t limit)
{
    if (text.size() < limit)
        return text;
    const size_t lastNewline = text.rfind('\n');
    text.resize(lastNewline == std::string::npos ? 0 : lastNewline + 1);
    return text;
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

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

bool parseDeviceNumber(const std::string& text, unsigned& major, unsigned& minor)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return false;
    if (text.find_first_not_of("0123456789:") != std::string::npos
        || text.find(':', colon + 1) != std::string::npos)
        return false;
    major = unsigned(std::strtoul(text.c_str(), nullptr, 10));
    minor = unsigned(std::strtoul(text.c_str() + colon + 1, nullptr, 10));
    return true;
}

// "id parent MAJ:MIN root mountpoint opts [optional...] - fstype source superopts"
bool parseMountLine(const std::string& line, MountEntry& out)
{
    const std::vector<std::string> fields = split(line, ' ');
    const auto dash = std::find(fields.begin() + std::min<size_t>(fields.size(), 6),
                                fields.end(), "-");
    if (fields.size() < 6 || dash == fields.end() || fields.end() - dash < 3)
        return false;
    if (!parseDeviceNumber(fields[2], out.major, out.minor))
        return false;
    out.mountPoint = decodeMountField(fields[4]);
    out.fsType = decodeMountField(*(dash + 1));
    out.source = decodeMountField(*(dash + 2));
    return !out.mountPoint.empty();
}

std::string deviceNumber(unsigned major, unsigned minor)
{
    return std::to_string(major) + ":" + std::to_string(minor);
}

fs::path canonicalOrEmpty(const fs::path& path)
{
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    return ec ? fs::path() : resolved;
}

// The device's directory in sysfs (…/block/sdb/sdb1 for a partition).
fs::path sysfsDeviceDir(const SystemRoots& roots, unsigned major, unsigned minor)
{
    return canonicalOrEmpty(fs::path(roots.sys) / "dev" / "block" / deviceNumber(major, minor));
}

bool flagIsSet(const fs::path& file)
{
    const std::string text = readText(file.string(), kSysfsValueLimit);
    return !text.empty() && text[0] == '1';
}

bool fileExists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

// The device nodes under roots.dev that may stand for the mounted device: the
// mount source and the node named after the kernel's device name (the source
// can be an alias such as /dev/root).
std::set<fs::path> deviceNodes(const SystemRoots& roots, const MountEntry& mount)
{
    std::set<fs::path> nodes;
    const std::string devPrefix = "/dev/";
    if (mount.source.compare(0, devPrefix.size(), devPrefix) == 0) {
        const fs::path node = canonicalOrEmpty(fs::path(roots.dev)
                                               / mount.source.substr(devPrefix.size()));
        if (!node.empty())
            nodes.insert(node);
    }
    const fs::path sysDir = sysfsDeviceDir(roots, mount.major, mount.minor);
    if (!sysDir.empty()) {
        const fs::path node = canonicalOrEmpty(fs::path(roots.dev) / sysDir.filename());
        if (!node.empty())
            nodes.insert(node);
    }
    return nodes;
}

const MountEntry* rootMount(const std::vector<MountEntry>& mounts)
{
    for (const MountEntry& m : mounts)
        if (m.major != 0 && m.mountPoint == "/")
            return &m;
    return nullptr;
}

// The block mounts that become drives, root first: major 0 dropped, one
// mount per device.
std::vector<const MountEntry*> driveMounts(const std::vector<MountEntry>& mounts)
{
    std::set<std::pair<unsigned, unsigned>> seen;
    std::vector<const MountEntry*> picked;
    if (const MountEntry* root = rootMount(mounts)) {
        seen.insert({root->major, root->minor});
        picked.push_back(root);
    }
    for (const MountEntry& m : mounts)
        if (m.major != 0 && seen.insert({m.major, m.minor}).second)
            picked.push_back(&m);
    return picked;
}

DriveEntry driveForMount(const SystemRoots& roots, const MountEntry& mount, char letter)
{
    DriveEntry d;
    d.letter = letter;
    d.type = blockDeviceType(roots, mount.major, mount.minor);
    d.label = blockDeviceLabel(roots, mount);
    d.root = mount.mountPoint;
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

std::vector<MountEntry> parseMountInfo(const std::string& text)
{
    std::vector<MountEntry> mounts;
    for (const std::string& line : split(text, '\n')) {
        MountEntry m;
        if (parseMountLine(line, m))
            mounts.push_back(std::move(m));
    }
    return mounts;
}

std::string decodeMountField(const std::string& field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] <= '3'
            && isOctal(field[i + 1]) && isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3)
                        | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string decodeUdevName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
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

DriveType blockDeviceType(const SystemRoots& roots, unsigned major, unsigned minor)
{
    const fs::path dir = sysfsDeviceDir(roots, major, minor);
    if (dir.empty())
        return DriveType::Fixed;
    if (flagIsSet(dir / "removable"))
        return DriveType::Removable;
    if (fileExists(dir / "partition") && flagIsSet(dir.parent_path() / "removable"))
        return DriveType::Removable;
    return DriveType::Fixed;
}

std::string blockDeviceLabel(const SystemRoots& roots, const MountEntry& mount)
{
    const std::set<fs::path> nodes = deviceNodes(roots, mount);
    if (nodes.empty())
        return std::string();
    std::error_code ec;
    const fs::directory_iterator end;
    for (fs::directory_iterator it(fs::path(roots.dev) / "disk" / "by-label", ec);
         !ec && it != end; it.increment(ec)) {
        if (nodes.count(canonicalOrEmpty(it->path())))
            return decodeUdevName(it->path().filename().string());
    }
    return std::string();
}

std::vector<DriveEntry> drivesFromMounts(const std::vector<MountEntry>& mounts,
                                         const SystemRoots& roots)
{
    std::vector<DriveEntry> drives;
    const MountEntry* root = rootMount(mounts);
    char next = 'D';
    for (const MountEntry* m : driveMounts(mounts)) {
        if (m == root) {
            drives.push_back(driveForMount(roots, *m, 'C'));
        } else if (next <= 'Z') {
            drives.push_back(driveForMount(roots, *m, next));
            ++next;
        }
    }
    return drives;
}

DriveTable loadDriveTable(const SystemRoots& roots, const char* driveList)
{
    if (driveList)
        return DriveTable(parseDriveList(driveList));
    const std::string mountInfo = completeLines(
        readText(roots.proc + "/self/mountinfo", kMountInfoLimit), kMountInfoLimit);
    return DriveTable(drivesFromMounts(parseMountInfo(mountInfo), roots));
}

DriveTable loadSystemDriveTable()
{
    return loadDriveTable(SystemRoots(), std::getenv(kDriveListVariable));
}

} // namespace platform
