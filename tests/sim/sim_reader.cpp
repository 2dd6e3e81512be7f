/*
 * Simulates the reader's file interface. readFile serves the answer file, which is the answer area
 * followed by an info block with the running name, device ID and firmware name, and the memory
 * file, which maps addresses onto SRAM, the banked ROM window and the linear ROM. writeCommandFile
 * splits a batch into sectors, decode checks each sector's magic and CRC, and run records the
 * command and dispatches it through kHandlers, or else to the bootloader commands. Handlers fill
 * answer_, which later answer-file reads show, and set romBank_ and sramBank_, which memory reads
 * use. A flash chip, once set, shares rom_ and answers ROM reads.
 */
#include "sim_reader.h"

#include "protocol.h"
#include "sim_crc.h"

#include <algorithm>
#include <cstring>

namespace sim {

// Only the first kCrcCoveredBytes of a sector count, so the stored CRC must lie outside them.
uint16_t sectorCrc(const uint8_t* sector)
{
    return crc16(sector, proto::kCrcCoveredBytes);
}

// The first matching row wins. The flash writes appear under both the cartridge class and the
// blank-chunk class, so a blank marker in the class byte reaches the same handler.
const Reader::HandlerRow Reader::kHandlers[] = {
    {proto::kClassCartridge, proto::kCmdInit, &Reader::onInit},
    {proto::kClassCartridge, proto::kCmdReadMemory, &Reader::onReadMemory},
    {proto::kClassCartridge, proto::kCmdReadWord, &Reader::onReadWord},
    {proto::kClassCartridge, proto::kCmdWriteMemory, &Reader::onWriteMemory},
    {proto::kClassCartridge, proto::kCmdWriteWord, &Reader::onWriteWord},
    {proto::kClassCartridge, proto::kCmdWritePort, &Reader::onWritePort},
    {proto::kClassCartridge, proto::kCmdEepromRead, &Reader::onEepromRead},
    {proto::kClassCartridge, proto::kCmdEepromWrite, &Reader::onEepromWrite},
    {proto::kClassReader, proto::kCmdGetId, &Reader::onGetId},
    {proto::kClassCartridge, proto::kCmdFlashWriteStable, &Reader::onFlashWrite},
    {proto::kClassCartridge, proto::kCmdFlashWriteHigh, &Reader::onFlashWrite},
    {proto::kClassCartridge, proto::kCmdFlashWriteFast, &Reader::onFlashWrite},
    {proto::kClassBlankChunk, proto::kCmdFlashWriteStable, &Reader::onFlashWrite},
    {proto::kClassBlankChunk, proto::kCmdFlashWriteHigh, &Reader::onFlashWrite},
    {proto::kClassBlankChunk, proto::kCmdFlashWriteFast, &Reader::onFlashWrite},
};

Reader::Reader()
    : answer_(proto::kAnswerAreaSize, '\0'),
      deviceName_("WSC_SIM"),
      deviceId_(QByteArray::fromHex("00112233445566778899AABBCCDDEEFF")),
      firmwareName_("WSC_SIM_FIRMWARE"),
      bootloaderName_("BOOT_WSC_V2_400")
{
    // Keyed from the default ID, so flash writes decipher without a call to setDeviceId.
    cipher_.setDeviceId(deviceId_);
}

QByteArray Reader::patternRom(int banks)
{
    QByteArray rom(banks * proto::kBankSize, '\0');
    for (int b = 0; b < banks; ++b)
        for (int j = 0; j < proto::kBankSize; ++j)
            rom[b * proto::kBankSize + j] = char((b * 37 + j * 7 + (j >> 8)) & 0xFF);
    return rom;
}

void Reader::setRom(const QByteArray& rom) { rom_ = rom; }
void Reader::setSram(const QByteArray& sram) { sram_ = sram; }
void Reader::setFlashChip(uint8_t maker, uint8_t device, int size)
{
    // The chip holds a reference to rom_: its erases and programs change the ROM, and a later
    // setRom gives it new cells.
    flash_.emplace(maker, device, rom_, size);
}
void Reader::removeFlashChip() { flash_.reset(); }
void Reader::setDeviceName(const QByteArray& name) { deviceName_ = name; }
void Reader::setDeviceId(const QByteArray& id)
{
    deviceId_ = id;
    // The flash-write key follows the ID.
    cipher_.setDeviceId(id);
}
void Reader::setFirmwareName(const QByteArray& name) { firmwareName_ = name; }

QList<Command> Reader::commandsOf(uint8_t cls, uint8_t cmd) const
{
    QList<Command> out;
    for (const Command& c : commands)
        if (c.cls == cls && c.cmd == cmd)
            out.append(c);
    return out;
}

// ---- the memory file ------------------------------------------------------

uint8_t Reader::romByte(int bank, int offset) const
{
    // A flash chip decides what each bank shows, including ID and status bytes.
    if (flash_)
        return flash_->read(bank, uint32_t(offset));
    const int banks = rom_.size() / proto::kBankSize;
    // The ROM fills the top banks: a 4-bank ROM starts at bank kBankCount - 4, and the last bank
    // maps to its last 64 KB.
    const int first = proto::kBankCount - banks;
    if (bank < first)
        return 0xFF;  // no ROM below the cartridge's own banks
    return uint8_t(rom_[(bank - first) * proto::kBankSize + offset]);
}

uint8_t Reader::memoryByte(uint32_t address) const
{
    const int offset = int(address & 0xFFFF);
    switch (address >> 16) {
    case 0x1: {
        const int at = sramBank_ * proto::kBankSize + offset;
        // SRAM past its size, or no SRAM at all, reads 0xFF.
        return at < sram_.size() ? uint8_t(sram_[at]) : 0xFF;
    }
    case 0x2:
        return romByte(romBank_, offset);
    case 0x0:
    case 0x3:
        return 0xFF;
    default:
        // The linear ROM area: its top segment shows bank 255, so the
        // footer is the last bytes of the ROM.
        return romByte(0xF0 | int(address >> 16), offset);
    }
}

void Reader::copyMemory(uint32_t address, uint8_t* out, size_t length) const
{
    // A whole ROM bank is the common case (every dumped bank): copy it in one
    // go so the model costs no more than the reader's own transfer.
    const int banks = rom_.size() / proto::kBankSize;
    // Both the first and the last byte must lie in segment 2, so a span crossing the window's end
    // takes the byte loop.
    const bool inRomWindow = (address >> 16) == 0x2 && ((address + length - 1) >> 16) == 0x2;
    if (inRomWindow && flash_) {
        flash_->read(romBank_, address & 0xFFFF, out, length);
        return;
    }
    // A bank below the ROM falls through to the loop, which reads 0xFF.
    if (inRomWindow && romBank_ >= proto::kBankCount - banks) {
        const int bankStart = (romBank_ - (proto::kBankCount - banks)) * proto::kBankSize;
        std::memcpy(out, rom_.constData() + bankStart + (address & 0xFFFF), length);
        return;
    }
    for (size_t i = 0; i < length; ++i)
        out[i] = memoryByte(address + uint32_t(i));
}

void Reader::writeMemoryByte(uint32_t address, uint8_t value)
{
    // ROM-window writes reach the flash only as word commands.
    if ((address >> 16) != 0x1)
        return;  // only the SRAM window takes plain writes
    const int at = sramBank_ * proto::kBankSize + int(address & 0xFFFF);
    if (at < sram_.size())
        sram_[at] = char(value);
}

QByteArray Reader::answerFile() const
{
    // The answer area comes first, and the rest of the file starts as zeros.
    QByteArray file(kAnswerFileSize, '\0');
    std::memcpy(file.data(), answer_.constData(), size_t(answer_.size()));
    char* info = file.data() + proto::kInfoBlockOffset;
    const QByteArray name = runningName();
    std::memcpy(info, name.constData(), size_t(std::min(name.size(), 256)));
    std::memcpy(info + proto::kInfoDeviceIdOffset, deviceId_.constData(),
                size_t(std::min(deviceId_.size(), proto::kDeviceIdSize)));
    // Which name shows depends on the reader's mode; it is capped at kInfoBlockSize - 1 bytes.
    const QByteArray firmware = mode_ == Mode::Bootloader ? bootloaderName_ : firmwareName_;
    std::memcpy(file.data() + proto::kFirmwareNameOffset, firmware.constData(),
                size_t(std::min(firmware.size(), proto::kInfoBlockSize - 1)));
    return file;
}

int64_t Reader::readFile(const std::string& file, uint64_t offset, void* buffer, size_t length,
                         bool uncached)
{
    // Every read is recorded, even one that returns nothing or fails.
    reads.append({file, offset, length, uncached});
    auto* out = static_cast<uint8_t*>(buffer);
    if (file == proto::kAnswerFile) {
        const QByteArray content = answerFile();
        // An offset at or past the end gives 0 bytes, as at end of file.
        if (offset >= uint64_t(content.size()))
            return 0;
        size_t n = std::min(length, size_t(content.size() - offset));
        // A limit of 0 or more makes short reads: with a limit of 16, a read of 512 bytes gets 16.
        if (answerReadLimit >= 0)
            n = std::min(n, size_t(answerReadLimit));
        std::memcpy(out, content.constData() + offset, n);
        return int64_t(n);
    }
    if (file == proto::kMemoryFile) {
        if (offset >= kMemoryFileSize)
            return 0;
        size_t n = std::min(length, size_t(kMemoryFileSize - offset));
        if (memoryReadLimit >= 0)
            n = std::min(n, size_t(memoryReadLimit));
        copyMemory(uint32_t(offset), out, n);
        return int64_t(n);
    }
    if (file == proto::kCommandFile)
        return 0;  // the reader takes commands, it never gives them back
    // Any other file name fails.
    return -1;
}

// ---- the command file -----------------------------------------------------

bool Reader::decode(const QByteArray& batch, int at, Command& c)
{
    const auto* s = reinterpret_cast<const uint8_t*>(batch.constData()) + at;
    // The CRC is stored high byte first.
    const uint16_t crc = uint16_t(s[proto::kOffCrcHigh] << 8 | s[proto::kOffCrcLow]);
    // The caller counts a rejected sector in badSectors.
    if (s[proto::kOffMagic] != proto::kSectorMagic || crc != sectorCrc(s))
        return false;
    c.cls = s[proto::kOffClass];
    c.cmd = s[proto::kOffCommand];
    std::memcpy(&c.address, s + proto::kOffAddress, 4);  // little-endian host
    c.count = uint16_t(s[proto::kOffCount] | s[proto::kOffCount + 1] << 8);
    c.value = uint16_t(s[proto::kOffData] | s[proto::kOffData + 1] << 8);
    // The whole sector is kept so that handlers can read their own payload fields.
    c.sector = QByteArray(reinterpret_cast<const char*>(s), proto::kSectorSize);
    return true;
}

int64_t Reader::writeCommandFile(const void* data, size_t length)
{
    const QByteArray whole(static_cast<const char*>(data), int(length));
    // A refused batch runs nothing and returns -1.
    if (refuseCommandFile || refusesUpdate(whole)) {
        refusedBatches.append(whole);
        return -1;
    }
    // Counts down: a value of 2 refuses the next two batches, then accepts.
    if (refuseNextCommandFiles > 0) {
        --refuseNextCommandFiles;
        refusedBatches.append(whole);
        return -1;
    }
    // A limit cuts the batch: a limit of one and a half sectors runs one sector and counts the
    // torn half as bad.
    if (commandFileLimit >= 0)
        length = std::min(length, size_t(commandFileLimit));
    const QByteArray batch(static_cast<const char*>(data), int(length));
    batches.append(batch);
    // onFlashWrite sets this, so flashBatchMs is added once per batch that holds any flash write.
    flashBatch_ = false;
    for (int at = 0; at + proto::kSectorSize <= batch.size(); at += proto::kSectorSize) {
        Command c;
        if (decode(batch, at, c))
            run(c);
        else
            ++badSectors;
    }
    if (length % proto::kSectorSize)
        ++badSectors;  // a torn sector at the end
    if (clock)
        clock->advance(batchMs + (flashBatch_ ? flashBatchMs : 0));
    return int64_t(length);
}

void Reader::run(const Command& c)
{
    // Every decoded command is recorded before it runs, even an unknown one.
    commands.append(c);
    bool known = false;
    for (const HandlerRow& row : kHandlers) {
        if (row.cls == c.cls && row.cmd == c.cmd) {
            (this->*row.handler)(c);
            known = true;
            break;
        }
    }
    // Counted as unknown only when neither table nor bootloader takes it.
    if (!known && !runBootCommand(c))
        ++unknownCommands;
    // Runs after the handler, so the hook sees its effects.
    if (onCommand)
        onCommand(c);
}

void Reader::onInit(const Command&)
{
    initialised_ = true;
}

void Reader::onReadMemory(const Command& c)
{
    // Count 0 leaves the answer area unchanged.
    if (c.count > proto::kAnswerAreaSize) {
        ++unknownCommands;  // beyond the answer area: refused
        return;
    }
    for (int i = 0; i < c.count; ++i)
        answer_[i] = char(memoryByte(c.address + uint32_t(i)));
}

void Reader::onReadWord(const Command& c)
{
    // A word read of the window is how the host polls an erasing chip.
    if (flash_ && (c.address >> 16) == (proto::kRomWindow >> 16))
        flash_->poll();
    // Low byte at the lower address.
    answer_[0] = char(memoryByte(c.address));
    answer_[1] = char(memoryByte(c.address + 1));
}

void Reader::onWriteMemory(const Command& c)
{
    // A count of 0, or one beyond kMaxWriteChunk, is refused.
    if (c.count < 1 || c.count > proto::kMaxWriteChunk) {
        ++unknownCommands;
        return;
    }
    // Bytes outside the SRAM window are dropped.
    for (int i = 0; i < c.count; ++i)
        writeMemoryByte(c.address + uint32_t(i), uint8_t(c.sector[proto::kOffData + i]));
}

void Reader::onWriteWord(const Command& c)
{
    // ROM-window words go to the flash as command cycles, at offsets from the window's start;
    // without a chip they are dropped.
    if ((c.address >> 16) == (proto::kRomWindow >> 16)) {
        if (flash_)
            flash_->write(c.address - proto::kRomWindow, c.value);
        return;
    }
    writeMemoryByte(c.address, uint8_t(c.value & 0xFF));
    writeMemoryByte(c.address + 1, uint8_t(c.value >> 8));
}

void Reader::onWritePort(const Command& c)
{
    // Only the low byte selects the bank; writes to any other port are ignored.
    if (c.address == proto::kSramBankAddress)
        sramBank_ = uint8_t(c.value & 0xFF);
    else if (c.address == proto::kRomBankAddress)
        romBank_ = uint8_t(c.value & 0xFF);
}

void Reader::onGetId(const Command&)
{
    // An ID shorter than kDeviceIdSize leaves the rest of the answer area as it was.
    std::memcpy(answer_.data(), deviceId_.constData(),
                size_t(std::min(deviceId_.size(), proto::kDeviceIdSize)));
}

} // namespace sim
