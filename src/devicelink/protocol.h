// Names for every byte, field, file and address of the reader's protocol.
#pragma once

#include <cstdint>

namespace proto {

// Command sector.
constexpr int kSectorSize = 512;
constexpr uint8_t kSectorMagic = 0x5A;
constexpr int kOffMagic = 0;
constexpr int kOffClass = 1;
constexpr int kOffCommand = 2;
constexpr int kOffCrcHigh = 510;
constexpr int kOffCrcLow = 511;
constexpr int kCrcCoveredBytes = 510;

// Command classes.
constexpr uint8_t kClassCartridge = 0x0A;
constexpr uint8_t kClassReader = 0xF0;

// Cartridge commands (class 0x0A).
constexpr uint8_t kCmdInit = 0x01;
constexpr uint8_t kCmdReadMemory = 0x04;
constexpr uint8_t kCmdReadWord = 0x05;
constexpr uint8_t kCmdWriteMemory = 0x06;
constexpr uint8_t kCmdWriteWord = 0x07;
constexpr uint8_t kCmdWritePort = 0x09;

// Reader commands (class 0xF0).
constexpr uint8_t kCmdGetId = 0x04;

// Fields of a cartridge command sector, little-endian.
constexpr int kOffAddress = 3;  // 32 bits
constexpr int kOffCount = 7;    // 16 bits
constexpr int kOffData = 9;     // data bytes, or a 16-bit value
constexpr int kMaxWriteChunk = 500;  // data bytes 9..508 of one memory-write sector
// The batch that carries `length` bytes (at least 1), one chunk of at most
// `chunkSize` bytes per sector: what a write of them that went out whole
// reports.
constexpr int batchBytes(int length, int chunkSize)
{
    return ((length - 1) / chunkSize + 1) * kSectorSize;
}
constexpr int kWordCount = 2;

// The save EEPROM commands (class 0x0A). Their fields sit at bytes 4, 8, 12
// and 16, not where the other cartridge commands put theirs.
constexpr uint8_t kCmdEepromRead = 0x0F;
constexpr uint8_t kCmdEepromWrite = 0x10;
constexpr int kOffEepromOffset = 4;  // 32 bits: first byte within the EEPROM
constexpr int kOffEepromCount = 8;   // 16 bits: bytes to read, or a write's chunk size
constexpr int kOffEepromSmall = 12;  // 1 for the 1-Kbit part, else 0
constexpr int kOffEepromData = 16;   // a write's chunk
constexpr int kEepromSmallSize = 128;   // bytes of the 1-Kbit part
constexpr int kEepromSmallChunk = 128;  // chunk of a write of at most 128 bytes
constexpr int kEepromChunk = 256;       // chunk of every larger write
// A save file of at most this many bytes is an EEPROM image, a larger one
// an SRAM image.
constexpr int kEepromLargestSave = 2048;

// The reader's files, in its drive's root.
constexpr const char* kCommandFile = "CMD.CMD";
constexpr const char* kAnswerFile = "Z-DRIVER.DMP";
constexpr const char* kMemoryFile = "DUMP.ROM";

// Regions of the answer file.
constexpr int kAnswerOffset = 0;
constexpr int kAnswerAreaSize = 8192;     // the largest answer a read command gets
constexpr int kInfoBlockOffset = 0x2000;  // device information block
constexpr int kInfoBlockSize = 1024;
constexpr int kInfoDeviceIdOffset = 512;  // inside the information block
constexpr int kFirmwareNameOffset = 0x8000;
constexpr int kFirmwareNameChars = 16;
constexpr int kDeviceIdSize = 16;

// Reads shorter than this never reach the system as such.
constexpr int kBounceSize = 1024;

// Cartridge address space as the memory file shows it.
constexpr uint32_t kSramWindow = 0x10000;
constexpr uint32_t kRomWindow = 0x20000;
constexpr uint32_t kFooterBlock = 0xFFC00;
constexpr uint32_t kAddressSpaceSize = 0x100000;
// The cartridge's I/O ports 0xC0.. are addressed from 0xC0000 by the
// port-write command.
constexpr uint32_t kPortBase = 0xC0000;
constexpr uint8_t kFirstCartPort = 0xC0;
constexpr uint32_t portAddress(uint8_t port) { return kPortBase + uint32_t(port - kFirstCartPort); }
constexpr uint8_t kPortSramBank = 0xC1;
constexpr uint8_t kPortRomBank = 0xC2;
constexpr uint32_t kSramBankAddress = portAddress(kPortSramBank);  // 0xC0001
constexpr uint32_t kRomBankAddress = portAddress(kPortRomBank);    // 0xC0002
constexpr int kBankSize = 0x10000;
constexpr int kBankCount = 256;
constexpr uint16_t kLastRomBank = kBankCount - 1;  // the bank that holds a ROM's end

// Flash chip command cycles: word writes (command 0x07) into the ROM window,
// which the chip on a rewritable cartridge decodes.
constexpr uint32_t kFlashUnlockAddress1 = 0x20AAA;  // first and third cycle
constexpr uint32_t kFlashUnlockAddress2 = 0x20555;  // second cycle
constexpr uint16_t kFlashUnlock1 = 0xAA;
constexpr uint16_t kFlashUnlock2 = 0x55;
constexpr uint16_t kFlashAutoselect = 0x90;  // third cycle: product identification
constexpr uint16_t kFlashReadReset = 0xF0;   // back to reading the cells
constexpr uint32_t kFlashResetAddress = kRomWindow;
// Chip erase: the two unlock cycles, erase set-up, the unlock cycles again,
// then the erase of the whole chip. While it erases, the chip answers reads
// with status bytes; erased cells read 0xFF.
constexpr uint16_t kFlashEraseSetup = 0x80;
constexpr uint16_t kFlashChipErase = 0x10;
constexpr uint32_t kFlashStatusAddress = kRomWindow;
constexpr uint8_t kFlashErased = 0xFF;

// Flash writes (class 0x0A): one batch per call, one chunk per sector. A
// chunk of erased bytes only is marked blank by a class byte of 0x00, and
// the first cipher block of every chunk travels enciphered.
constexpr uint8_t kClassBlankChunk = 0x00;
constexpr uint8_t kCmdFlashWriteStable = 0x0A;
constexpr uint8_t kCmdFlashWriteHigh = 0x0B;
constexpr uint8_t kCmdFlashWriteFast = 0x0C;
constexpr int kFlashChunkWide = 500;  // stable and high-speed writes: data bytes 9..508
constexpr int kFlashChunkFast = 480;  // fast write: data bytes 9..488
constexpr int kCipherBlockSize = 8;
constexpr int kCipherKeySize = 8;  // the first bytes of the reader's device ID

// The chip's identification as it shows in the ROM window in autoselect mode.
constexpr uint32_t kFlashIdAddress = kRomWindow;
constexpr int kFlashIdBlockSize = 1024;    // read in one go from the memory file
constexpr int kFlashIdMakerOffset = 0;     // low byte of word 0
constexpr int kFlashIdDeviceOffset = 2;    // low byte of word 1
constexpr int kFlashIdRepeatOffset = 32;   // a chip repeats its ID words here...
constexpr int kFlashIdCompareLength = 8;   // ...at least this far

// The cartridge footer: the last bytes of the address space, the game's own
// description of its ROM and save memory.
constexpr uint32_t kFooterAddress = 0xFFFF6;
constexpr int kFooterSize = 10;
// The report reads the cartridge's last 1 KB in one go; the footer ends it.
constexpr int kFooterBlockSize = int(kAddressSpaceSize - kFooterBlock);  // 1024
constexpr int kFooterInBlock = int(kFooterAddress - kFooterBlock);       // 1014
constexpr int kFooterRomSizeOffset = 4;
constexpr int kFooterSaveOffset = 5;
static_assert(kFooterAddress + kFooterSize == kAddressSpaceSize, "the footer ends the space");

} // namespace proto
