// The thin operating-system layer under the device link.
//
// The device link speaks in drive letters ("F:", "F:\CMD.CMD") because the
// reader presents itself as a removable drive; everything that knows how
// drives, labels and uncached reads are found on a real system lives behind
// the Backend interface below. Nothing above this header knows which backend
// runs: the program uses the Linux one, tests install a simulated one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// CdRom: a CD or DVD drive, which is never taken for a removable drive.
enum class DriveType { NoDrive, Removable, Fixed, CdRom };

// What a read or whole-file write returns when the file could not be opened
// or created; every other result is a byte count (0 when the transfer failed).
constexpr int64_t kCannotOpen = -1;

class Backend {
public:
    virtual ~Backend() = default;

    // Bit n set = drive letter 'A' + n is present (bit 0 = A:).
    virtual uint32_t logicalDrives() = 0;
    virtual DriveType driveType(char letter) = 0;
    // The volume label in 8-bit text; false when the drive has none or
    // cannot be asked.
    virtual bool volumeLabel(char letter, std::string& label) = 0;

    // Opens `path`, reads up to `length` bytes at `offset` into `buffer`,
    // closes. With `uncached` the data must come from the device, never from
    // the system's file cache. Returns the bytes delivered (0 when the read
    // failed) or kCannotOpen.
    virtual int64_t readFile(const std::string& path, uint64_t offset, void* buffer,
                             size_t length, bool uncached) = 0;

    // Creates or truncates `path`, writes all `length` bytes in one go and
    // returns only once they have reached the device. Returns the bytes
    // written or kCannotOpen.
    virtual int64_t writeWholeFile(const std::string& path, const void* data,
                                   size_t length) = 0;
};

// The backend in use; the Linux backend unless a test installed another.
Backend& backend();
// Installs `b` (not owned); nullptr restores the Linux backend.
void setBackend(Backend* b);

// A drive path is "X:" or "X:\..." with X a letter A..Z (either case).
// On success `letter` is the upper-case letter and `rest` the part after the
// root with '\' turned into '/' (empty for the root itself).
bool splitDrivePath(const std::string& path, char& letter, std::string& rest);

// UTF-16 paths are handed to the backends in the local 8-bit encoding (UTF-8).
std::string fromUtf16(const char16_t* text);

} // namespace platform
