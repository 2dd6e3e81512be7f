// What kind of cartridge sits in the reader: the flash chip of a rewritable
// cartridge, found through its product identification, and the ROM and save
// memory that the game's footer declares.
#pragma once

#include "protocol.h"

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int32_t kFlashSpeedLow = 0;
constexpr int32_t kFlashSpeedHigh = 1;
constexpr int32_t kFlashSpeedFast = 2;

constexpr int32_t kSaveNone = 0;
constexpr int32_t kSaveSram = 1;
constexpr int32_t kSaveEeprom = 2;

// Filled by detect_flash; the caller need not initialise it.
struct FlashInfo {
    int32_t size;        // bytes; 0 for a chip that kFlashChips does not hold
    int32_t speedClass;  // kFlashSpeed...; 0 for such a chip
    int32_t makerId;     // written only for such a chip
    int32_t deviceId;    // written only for such a chip
    bool valid;          // a flash chip answered with a plausible ID
};

// Filled whole by parse_header.
struct GameInfo {
    int32_t romSize;  // bytes; 0 for a ROM-size code outside kRomSizes
    int32_t ramSize;  // bytes; 0 for no save memory or an unknown save code
    int32_t ramType;  // kSaveNone, kSaveSram or kSaveEeprom
};

struct FlashChipRow {
    uint8_t makerId;
    uint8_t deviceId;
    int32_t size;
    int32_t speedClass;
};

struct RomSizeRow {
    uint8_t code;  // footer byte 4
    int32_t romSize;
};

struct SaveCodeRow {
    uint8_t code;  // footer byte 5
    int32_t ramSize;
    int32_t ramType;
};

// The flash chips whose size and speed are known; any other plausible ID is
// reported by its codes.
inline constexpr std::array<FlashChipRow, 6> kFlashChips = {{
    {0x20, 0xCA, 4 * 1024 * 1024, kFlashSpeedHigh},
    {0x20, 0xCB, 4 * 1024 * 1024, kFlashSpeedHigh},
    {0x20, 0xED, 8 * 1024 * 1024, kFlashSpeedHigh},
    {0x20, 0xFD, 8 * 1024 * 1024, kFlashSpeedHigh},
    {0x01, 0x7E, 8 * 1024 * 1024, kFlashSpeedFast},
    {0x04, 0x0C, 512 * 1024, kFlashSpeedLow},
}};

// Code 0x00 is the smallest ROM, not a missing one.
inline constexpr std::array<RomSizeRow, 10> kRomSizes = {{
    {0x00, 128 * 1024},
    {0x01, 256 * 1024},
    {0x02, 512 * 1024},
    {0x03, 1 * 1024 * 1024},
    {0x04, 2 * 1024 * 1024},
    {0x05, 3 * 1024 * 1024},
    {0x06, 4 * 1024 * 1024},
    {0x07, 6 * 1024 * 1024},
    {0x08, 8 * 1024 * 1024},
    {0x09, 16 * 1024 * 1024},
}};

// The EEPROM codes are not in size order.
inline constexpr std::array<SaveCodeRow, 8> kSaveCodes = {{
    {0x01, 8 * 1024, kSaveSram},
    {0x02, 32 * 1024, kSaveSram},
    {0x03, 128 * 1024, kSaveSram},
    {0x04, 256 * 1024, kSaveSram},
    {0x05, 512 * 1024, kSaveSram},
    {0x10, 128, kSaveEeprom},
    {0x20, 2048, kSaveEeprom},
    {0x50, 1024, kSaveEeprom},
}};

// One flash command cycle: a word write into the ROM window, which the chip
// of a rewritable cartridge decodes.
struct FlashCycle {
    uint32_t address;
    uint16_t value;
};

// The erase of the whole chip: unlock, erase set-up, unlock, chip erase.
inline constexpr std::array<FlashCycle, 6> kChipEraseCycles = {{
    {proto::kFlashUnlockAddress1, proto::kFlashUnlock1},
    {proto::kFlashUnlockAddress2, proto::kFlashUnlock2},
    {proto::kFlashUnlockAddress1, proto::kFlashEraseSetup},
    {proto::kFlashUnlockAddress1, proto::kFlashUnlock1},
    {proto::kFlashUnlockAddress2, proto::kFlashUnlock2},
    {proto::kFlashUnlockAddress1, proto::kFlashChipErase},
}};

// Sends `count` cycles in order; false at the first that could not be sent.
bool send_flash_cycles(const FlashCycle* cycles, size_t count);

// Puts the cartridge's flash chip into autoselect mode through the ROM
// window, reads its ID and returns it to read mode. 1 when a chip answered
// with a plausible ID (known or not), 0 otherwise. Leaves the ROM bank
// register at 0xFF. The caller has found the reader and sent the init command.
int detect_flash(FlashInfo* info);

// The decision of detect_flash on the block read from the window; `length`
// is the block's size. A chip repeats its ID words, an empty window reads
// all-zero or all-one: 1 for a plausible ID, else 0 with only `valid` written.
int decode_flash_id(const uint8_t* block, int length, FlashInfo* info);

// Decodes the footer's ROM-size and save codes; `footer` points at its first
// byte (address 0xFFFF6), of proto::kFooterSize bytes. Touches nothing else,
// always 0.
int parse_header(const uint8_t* footer, GameInfo* info);
