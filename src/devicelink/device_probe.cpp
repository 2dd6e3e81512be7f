// The device probe: the reader over HID if it is there, else the first
// removable drive.
#include "probe_module.h"

#include "boot_protocol.h"
#include "platform.h"
#include "protocol.h"

#include <cstring>

char16_t deviceName[64] = {};
bool bootMode = false;
bool hidMode = false;

namespace {

constexpr int kHidTries = 2;
constexpr int kDriveLetters = 26;

// 8-bit text up to its NUL, widened byte by byte, cut at 63 characters; at
// most `size` bytes of `text` are looked at.
void take_name(const uint8_t* text, int size)
{
    int n = 0;
    for (; n < size && n < boot::kMaxNameChars && text[n]; ++n)
        deviceName[n] = char16_t(text[n]);
    deviceName[n] = 0;
}

bool names_bootloader(const uint8_t* text)
{
    return std::memcmp(text, boot::kBootNamePrefix, boot::kBootNamePrefixLength) == 0;
}

bool open_hid_reader()
{
    for (int attempt = 0; attempt < kHidTries; ++attempt)
        if (hid_open(1, boot::kVendorId, boot::kProductId, boot::kAnyUsage, boot::kAnyUsage) > 0)
            return true;
    return false;
}

// An unanswered name request leaves the answer zero: an empty name, not the
// bootloader.
void ask_name_over_hid()
{
    uint8_t request[boot::kPayloadSize] = {boot::kReqName};
    hid_send(boot::kDeviceIndex, request, boot::kPayloadSize, boot::kTimeoutMs);
    uint8_t answer[boot::kPayloadSize] = {};
    hid_recv(boot::kDeviceIndex, answer, boot::kPayloadSize, boot::kTimeoutMs);
    bootMode = names_bootloader(answer);
    take_name(answer, boot::kPayloadSize);
    hidMode = true;
}

// The first removable drive in letter order, whatever its label says.
bool take_first_removable()
{
    const uint32_t drives = platform::backend().logicalDrives();
    for (int n = 0; n < kDriveLetters; ++n) {
        const char letter = char('A' + n);
        if ((drives & (1u << n))
            && platform::backend().driveType(letter) == platform::DriveType::Removable) {
            const char drive[] = {letter, ':', 0};
            return set_root_path(drive);
        }
    }
    return false;
}

bool read_info_block()
{
    uint8_t block[proto::kInfoBlockSize] = {};
    if (read_response(proto::kInfoBlockOffset, block, proto::kInfoBlockSize)
        != proto::kInfoBlockSize)
        return false;
    bootMode = names_bootloader(block);
    take_name(block, proto::kInfoBlockSize);
    hidMode = false;
    return true;
}

} // namespace

bool open_device()
{
    deviceName[0] = 0;
    rootPath[0] = 0;
    if (open_hid_reader()) {
        ask_name_over_hid();
        return true;
    }
    if (take_first_removable() && read_info_block())
        return true;
    // A root left on a drive that is not the reader would send the next
    // command sector there.
    rootPath[0] = 0;
    deviceName[0] = 0;
    return false;
}
