// Names for the reader's HID reports and for its bootloader's requests and
// command sectors.
#pragma once

#include <cstdint>

namespace boot {

// The reader as a HID device.
constexpr int kVendorId = 0x0483;
constexpr int kProductId = 0x5750;
constexpr int kAnyUsage = -1;  // a filter of 0 or less matches every device

// HID reports: report id 0, then the payload. A transfer's report buffer
// holds the id and at most 515 payload bytes; the reader's are 64.
constexpr uint8_t kReportId = 0;
constexpr int kReportIdSize = 1;
constexpr int kReportBufferSize = 516;
constexpr int kPayloadSize = 64;
constexpr int kTimeoutMs = 100;
constexpr int kDeviceIndex = 0;

// HID request codes (payload byte 0).
constexpr uint8_t kReqName = 0x11;
constexpr uint8_t kReqRestart = 0x14;
constexpr uint8_t kReqPageCrc = 0x16;
constexpr uint8_t kReqErasePage = 0x17;
constexpr uint8_t kReqWrite = 0x19;

// HID request fields, little-endian.
constexpr int kOffRequest = 0;
constexpr int kOffHidAddress = 1;   // the low 24 bits of a flash address
constexpr int kHidAddressBytes = 3;
constexpr int kOffHidPieceLength = 4;  // 16 bits
constexpr int kOffHidPiece = 6;
constexpr int kMaxHidPiece = 56;
constexpr int kOffRestartValue = 4;  // 32 bits
constexpr int kOffCrcAnswer = 0;     // 32 bits, in the answer report
// Bytes 4..7 of a restart request that asks the running firmware to start
// the bootloader ("BOOT" in the report); a restart into the application
// carries 0 there.
constexpr uint32_t kBootloaderRequest = 0x544F4F42;

// Names that the reader reports begin with this while its bootloader runs.
constexpr char kBootNamePrefix[] = "BOOT";
constexpr int kBootNamePrefixLength = 4;
constexpr int kMaxNameChars = 63;

// Bootloader command sectors (class 0xF0), fields little-endian.
constexpr uint8_t kCmdErasePage = 0xE0;
constexpr uint8_t kCmdPageCrc = 0xE2;
constexpr uint8_t kCmdWrite = 0xE4;
constexpr uint8_t kCmdUpdateInit = 0x0A;
constexpr uint8_t kCmdRestart = 0x07;
constexpr uint8_t kCmdRestartConfirm = 0xFF;  // the same sector again, taking effect
constexpr int kOffSectorAddress = 3;       // 32 bits
constexpr int kOffSectorPieceLength = 7;   // 16 bits
constexpr int kOffSectorPiece = 12;
constexpr int kMaxSectorPiece = 256;
constexpr int kOffRestartMode = 3;
constexpr int kOffRestartModeCopy = 4;
constexpr int kCrcAnswerOffset = 0;  // in the answer file
constexpr int kCrcAnswerSize = 2;

// Restart modes.
constexpr uint8_t kModeApplication = 0;
constexpr uint8_t kModeBootloader = 1;

// The reader's own flash, which the bootloader rewrites page by page.
constexpr uint32_t kFlashBase = 0x08004000;
constexpr int kPageSize = 1024;
constexpr int kPageCount = 20;
constexpr uint8_t kErased = 0xFF;

} // namespace boot
