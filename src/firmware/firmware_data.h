// The reader firmware that this build carries, generated at build time from
// the image, key and offsets it was configured with.
#pragma once

#include "boot_protocol.h"

#include <cstdint>

namespace fw {

// The image fills the pages of the reader's flash that its bootloader
// rewrites, from page 0 at the lowest address.
constexpr int kPageSize = boot::kPageSize;
constexpr int kPageCount = boot::kPageCount;
constexpr int kImageSize = kPageSize * kPageCount;  // 20480
constexpr int kKeySize = 8;
constexpr int kGroupSize = 5;  // the transform works in groups of this many bytes
static_assert(kImageSize % kGroupSize == 0, "the image is made of whole groups");

} // namespace fw

// The image in its stored form; the update turns it into its transfer form
// while it writes the pages and back afterwards, so it is not constant.
// Null in a build that carries no reader firmware.
extern uint8_t* const firmwareImage;
// Entry k: the checksum that the bootloader reports for page k once the page
// holds page k of the transfer form (32-bit over HID, 16-bit over the drive).
extern const uint32_t pageCrc32[fw::kPageCount];
extern const uint16_t pageCrc16[fw::kPageCount];
extern const uint8_t transferKey[fw::kKeySize];
// Per position in a group: added to the group's offset to pick the key byte.
extern const int transferOffsets[fw::kGroupSize];
