// A model of the reader's firmware in normal mode: it takes each write of
// CMD.CMD as one batch, checks every sector's magic byte and CRC (a bad
// sector is counted and never carried out), carries out the commands at
// once, and serves Z-DRIVER.DMP (answer area, information block, firmware
// name) and DUMP.ROM (the cartridge address space).
#pragma once

#include "sim_eeprom.h"
#include "sim_flash.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sim {

// One command as the reader decoded it from a good sector.
struct Command {
    uint8_t cls = 0;
    uint8_t cmd = 0;
    uint32_t address = 0;
    uint16_t count = 0;
    uint16_t value = 0;  // bytes 9..10, little-endian
    QByteArray sector;   // all 512 bytes as received
};

struct ReadRequest {
    std::string file;
    uint64_t offset = 0;
    size_t length = 0;
    bool uncached = true;  // the system was asked to bypass its cache
};

class Reader {
public:
    static constexpr int kAnswerFileSize = 0x8400;
    static constexpr int kMemoryFileSize = 0x100000;

    Reader();

    // The cartridge: a ROM of N whole 64 KB banks sits in the top N of the
    // 256 banks; the save memory starts at SRAM bank 0.
    void setRom(const QByteArray& rom);
    void setSram(const QByteArray& sram);
    // The save EEPROM: 128, 1024 or 2048 bytes; empty for none (the default).
    void setEeprom(const QByteArray& contents) { eeprom_.setContents(contents); }
    QByteArray eeprom() const { return eeprom_.contents(); }
    // A rewritable cartridge: its ROM sits in a flash chip that takes the
    // word writes into the ROM window as commands. Without one (the default)
    // the ROM is a mask ROM that ignores them.
    void setFlashChip(uint8_t maker, uint8_t device);
    void removeFlashChip();
    QByteArray sram() const { return sram_; }
    void setDeviceName(const QByteArray& name);   // information block, offset 0
    void setDeviceId(const QByteArray& id);       // information block 512 and get-ID answer
    void setFirmwareName(const QByteArray& name); // answer file 0x8000

    // A test ROM whose every byte tells its bank and offset apart.
    static QByteArray patternRom(int banks);

    // The file interface the simulated drive hands over.
    int64_t readFile(const std::string& file, uint64_t offset, void* buffer, size_t length,
                     bool uncached = true);
    // False when the command file is refused (nothing carried out).
    bool writeCommandFile(const void* data, size_t length);

    // What the reader serves at one cartridge address now.
    uint8_t memoryByte(uint32_t address) const;
    uint8_t romBank() const { return romBank_; }
    uint8_t sramBank() const { return sramBank_; }

    // Fault settings.
    bool refuseCommandFile = false;      // CMD.CMD cannot be created
    int64_t memoryReadLimit = -1;        // DUMP.ROM delivers at most this many bytes a read
    int64_t answerReadLimit = -1;        // Z-DRIVER.DMP delivers at most this many bytes a read

    // Called on the thread that sent it, after each command was carried out.
    std::function<void(const Command&)> onCommand;

    // What reached the reader.
    QList<QByteArray> batches;
    QList<Command> commands;
    QList<ReadRequest> reads;
    int badSectors = 0;
    int unknownCommands = 0;
    // Good sectors whose command the cartridge could not take, not carried out.
    QList<Command> refused;

    QList<Command> commandsOf(uint8_t cls, uint8_t cmd) const;

private:
    using Handler = void (Reader::*)(const Command&);
    struct HandlerRow {
        uint8_t cls;
        uint8_t cmd;
        Handler handler;
    };
    static const HandlerRow kHandlers[];

    void run(const Command& c);
    void onInit(const Command& c);
    void onReadMemory(const Command& c);
    void onReadWord(const Command& c);
    void onWriteMemory(const Command& c);
    void onWriteWord(const Command& c);
    void onWritePort(const Command& c);
    void onGetId(const Command& c);
    void onEepromRead(const Command& c);   // sim_eeprom.cpp
    void onEepromWrite(const Command& c);  // sim_eeprom.cpp

    void copyMemory(uint32_t address, uint8_t* out, size_t length) const;
    void writeMemoryByte(uint32_t address, uint8_t value);
    uint8_t romByte(int bank, int offset) const;
    bool romShowsCells() const;
    QByteArray answerFile() const;

    QByteArray rom_;
    std::optional<FlashChip> flash_;
    QByteArray sram_;
    Eeprom eeprom_;
    QByteArray answer_;  // 8192-byte answer area
    QByteArray deviceName_;
    QByteArray deviceId_;
    QByteArray firmwareName_;
    uint8_t romBank_ = 0xFF;
    uint8_t sramBank_ = 0;
    bool initialised_ = false;
};

// The reader's own CRC, computed bit by bit.
uint16_t sectorCrc(const uint8_t* sector);

} // namespace sim
