// A model of the reader's firmware: it takes each write of CMD.CMD as one
// batch, checks every sector's magic byte and CRC (a bad sector is counted
// and never carried out), carries out the commands at once, and serves
// Z-DRIVER.DMP (answer area, information block, firmware name) and DUMP.ROM
// (the cartridge address space). It runs its application or its bootloader,
// each showing a drive, a HID face or both; the bootloader rewrites the
// reader's own flash, over either face.
#pragma once

#include "sim_bootloader.h"
#include "sim_clock.h"
#include "sim_eeprom.h"
#include "sim_flash.h"
#include "sim_flash_write.h"
#include "sim_hid.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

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

class Reader : public HidFirmware {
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
    // A rewritable cartridge: its ROM sits in a flash chip of `size` bytes
    // that takes the word writes into the ROM window as commands. Without
    // one (the default) the ROM is a mask ROM that ignores them.
    void setFlashChip(uint8_t maker, uint8_t device, int size = FlashChip::kBankSpaceBytes);
    void removeFlashChip();
    // The cartridge's flash chip, for its fault settings; null without one.
    FlashChip* flashChip() { return flash_ ? &*flash_ : nullptr; }
    QByteArray sram() const { return sram_; }
    // The ROM's cells as they stand: the top banks of the 16 MB bank space,
    // or of a flash chip (the whole chip once it has been erased or
    // programmed).
    QByteArray rom() const { return rom_; }
    void setDeviceName(const QByteArray& name);   // information block, offset 0
    void setDeviceId(const QByteArray& id);       // information block 512 and get-ID answer
    void setFirmwareName(const QByteArray& name); // answer file 0x8000

    // A test ROM whose every byte tells its bank and offset apart.
    static QByteArray patternRom(int banks);

    // The file interface the simulated drive hands over.
    int64_t readFile(const std::string& file, uint64_t offset, void* buffer, size_t length,
                     bool uncached = true);
    // Bytes of the command file stored, -1 when it is refused (nothing
    // carried out).
    int64_t writeCommandFile(const void* data, size_t length);

    // What the reader serves at one cartridge address now.
    uint8_t memoryByte(uint32_t address) const;
    uint8_t romBank() const { return romBank_; }
    uint8_t sramBank() const { return sramBank_; }

    // Fault settings.
    bool refuseCommandFile = false;      // CMD.CMD cannot be created
    int refuseNextCommandFiles = 0;      // nor for the next that many writes
    // A write of CMD.CMD stores at most this many bytes, says so, and the
    // reader carries out the whole sectors among them.
    int64_t commandFileLimit = -1;
    int64_t memoryReadLimit = -1;        // DUMP.ROM delivers at most this many bytes a read
    int64_t answerReadLimit = -1;        // Z-DRIVER.DMP delivers at most this many bytes a read

    // The reader's time: with a clock, every command file takes `batchMs`
    // to carry out, one that holds flash writes `flashBatchMs` more (a slow
    // bank write).
    Clock* clock = nullptr;
    int batchMs = 0;
    int flashBatchMs = 0;

    // Called on the thread that sent it, after each command was carried out.
    std::function<void(const Command&)> onCommand;

    // What reached the reader.
    QList<QByteArray> batches;
    QList<QByteArray> refusedBatches;    // command files not taken, as they were written
    QList<Command> commands;
    QList<ReadRequest> reads;
    int badSectors = 0;
    int unknownCommands = 0;
    // Flash writes the chip could not carry out as the host meant them.
    QStringList flashFaults;
    // Good sectors whose command the cartridge could not take, not carried out.
    QList<Command> refused;

    QList<Command> commandsOf(uint8_t cls, uint8_t cmd) const;

    // ---- application and bootloader ------------------------------------
    enum class Mode { Application, Bootloader };
    struct Faces {
        bool drive = true;
        bool hid = true;  // listed only once a test adds the reader to a sim::Hid
    };
    Mode mode() const { return mode_; }
    void setMode(Mode mode) { mode_ = mode; }
    // The application's name is the device name; the bootloader shows its
    // own in the information block, at 0x8000 and over HID.
    void setBootloaderName(const QByteArray& name) { bootloaderName_ = name; }
    Faces applicationFaces;
    Faces bootloaderFaces;
    BootFlash programFlash;

    // Called on the looking thread at each look at the bus for the reader,
    // for its drive or its HID face.
    std::function<void()> onBusLook;
    // Whether the reader shows a drive now (no look at the bus).
    bool showsDrive() const;
    // One look at the bus for its drive; counts down an absence.
    bool onDriveBus();
    bool onHidBus() override;
    QList<QByteArray> hidRequest(const QByteArray& payload) override;

    // Fault settings.
    int absentPollsAfterRestart = 0;  // looks at the bus that miss the reader after a restart
    int absentPolls = 0;              // such looks still to come
    bool bootloaderBroken = false;    // a restart into the bootloader starts the application
    // The bootloader will not start an update: it does not take a command
    // file that holds the update-init command, and carries out none of it.
    bool refuseUpdateInit = false;

    // Called on the sending thread after each HID request was carried out.
    std::function<void(const QByteArray&)> onHidRequest;

    // What reached the reader.
    QList<QByteArray> hidRequests;    // every HID request payload, in order
    int restarts = 0;
    int updateInits = 0;
    int refusedBootCommands = 0;      // bootloader commands that the flash refused

private:
    using Handler = void (Reader::*)(const Command&);
    struct HandlerRow {
        uint8_t cls;
        uint8_t cmd;
        Handler handler;
    };
    static const HandlerRow kHandlers[];

    // The command of a good sector of `batch` at `at`; false for a bad one.
    static bool decode(const QByteArray& batch, int at, Command& c);
    void run(const Command& c);
    void onInit(const Command& c);
    void onReadMemory(const Command& c);
    void onReadWord(const Command& c);
    void onWriteMemory(const Command& c);
    void onWriteWord(const Command& c);
    void onWritePort(const Command& c);
    void onGetId(const Command& c);
    void onFlashWrite(const Command& c);
    void onEepromRead(const Command& c);   // sim_eeprom.cpp
    void onEepromWrite(const Command& c);  // sim_eeprom.cpp

    void copyMemory(uint32_t address, uint8_t* out, size_t length) const;
    void writeMemoryByte(uint32_t address, uint8_t value);
    uint8_t romByte(int bank, int offset) const;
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

    // The bootloader on both faces.
    static const HandlerRow kBootHandlers[];
    bool runBootCommand(const Command& c);
    bool refusesUpdate(const QByteArray& batch) const;
    void onBootErase(const Command& c);
    void onBootPageCrc(const Command& c);
    void onBootWrite(const Command& c);
    void onBootUpdateInit(const Command& c);
    void onRestart(const Command& c);
    void onRestartConfirm(const Command& c);
    void restart(Mode into);
    const Faces& faces() const;
    bool onBus();
    QByteArray runningName() const;

    using HidHandler = QList<QByteArray> (Reader::*)(const QByteArray&);
    struct HidRow {
        uint8_t request;
        bool bootloaderOnly;
        HidHandler handler;
    };
    static const HidRow kHidHandlers[];
    QList<QByteArray> runHidRequest(const QByteArray& p);
    QList<QByteArray> onHidName(const QByteArray& p);
    QList<QByteArray> onHidRestart(const QByteArray& p);
    QList<QByteArray> onHidErase(const QByteArray& p);
    QList<QByteArray> onHidPageCrc(const QByteArray& p);
    QList<QByteArray> onHidWrite(const QByteArray& p);

    Mode mode_ = Mode::Application;
    QByteArray bootloaderName_;
    int armedRestart_ = -1;  // the mode of a 0x07 sector, until its 0xFF

    ChunkCipher cipher_;
    bool flashBatch_ = false;  // the command file being carried out held flash writes
};

// The CRC-16 over a sector's bytes 0..509, as the reader checks it.
uint16_t sectorCrc(const uint8_t* sector);

} // namespace sim
