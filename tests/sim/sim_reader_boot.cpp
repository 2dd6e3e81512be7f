// The reader's bootloader on its drive face (command class 0xF0), its
// restarts, and which faces it shows. The bootloader reads its sectors with
// its own layout, so a field that the program puts in the wrong place is
// not read back from that same place.
#include "sim_reader.h"

#include "protocol.h"

namespace sim {

namespace {

// Bootloader commands (byte 2) and their fields.
constexpr uint8_t kErasePage = 0xE0;
constexpr uint8_t kPageCrc = 0xE2;
constexpr uint8_t kWrite = 0xE4;
constexpr uint8_t kUpdateInit = 0x0A;
constexpr uint8_t kRestart = 0x07;
constexpr uint8_t kRestartConfirm = 0xFF;
constexpr int kAtPieceLength = 7;  // 16 bits
constexpr int kAtPiece = 12;
constexpr int kMaxPiece = 256;
constexpr int kAtRestartMode = 3;
constexpr uint8_t kModeBootloader = 1;
constexpr int kAtCrcAnswer = 0;  // in the answer area, 16 bits

// Every bootloader command but the restart is unknown to the application.
bool bootloaderOnly(uint8_t cmd)
{
    return cmd != kRestart && cmd != kRestartConfirm;
}

uint16_t le16(const QByteArray& bytes, int at)
{
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

} // namespace

const Reader::HandlerRow Reader::kBootHandlers[] = {
    {proto::kClassReader, kErasePage, &Reader::onBootErase},
    {proto::kClassReader, kPageCrc, &Reader::onBootPageCrc},
    {proto::kClassReader, kWrite, &Reader::onBootWrite},
    {proto::kClassReader, kUpdateInit, &Reader::onBootUpdateInit},
    {proto::kClassReader, kRestart, &Reader::onRestart},
    {proto::kClassReader, kRestartConfirm, &Reader::onRestartConfirm},
};

bool Reader::runBootCommand(const Command& c)
{
    for (const HandlerRow& row : kBootHandlers) {
        if (row.cls != c.cls || row.cmd != c.cmd)
            continue;
        if (bootloaderOnly(c.cmd) && mode_ != Mode::Bootloader)
            return false;
        if (c.cmd != kRestartConfirm)
            armedRestart_ = -1;
        (this->*row.handler)(c);
        return true;
    }
    return false;
}

// The host learns of the update-init command only whether its command file
// was taken, so a bootloader that will not start the update leaves the file
// untaken; it takes every other one.
bool Reader::refusesUpdate(const QByteArray& batch) const
{
    if (!refuseUpdateInit || mode_ != Mode::Bootloader)
        return false;
    for (int at = 0; at + proto::kSectorSize <= batch.size(); at += proto::kSectorSize) {
        Command c;
        if (decode(batch, at, c) && c.cls == proto::kClassReader && c.cmd == kUpdateInit)
            return true;
    }
    return false;
}

void Reader::onBootErase(const Command& c)
{
    if (!programFlash.erase(c.address))
        ++refusedBootCommands;
}

void Reader::onBootPageCrc(const Command& c)
{
    const uint16_t crc = programFlash.crc16(c.address);
    answer_[kAtCrcAnswer] = char(crc & 0xFF);
    answer_[kAtCrcAnswer + 1] = char(crc >> 8);
}

void Reader::onBootWrite(const Command& c)
{
    const int length = le16(c.sector, kAtPieceLength);
    if (length < 1 || length > kMaxPiece
        || !programFlash.program(c.address, c.sector.mid(kAtPiece, length)))
        ++refusedBootCommands;
}

void Reader::onBootUpdateInit(const Command&)
{
    ++updateInits;
}

void Reader::onRestart(const Command& c)
{
    armedRestart_ = uint8_t(c.sector[kAtRestartMode]);
}

// The restart happens only when the 0xFF sector repeats the mode of the
// 0x07 sector right before it.
void Reader::onRestartConfirm(const Command& c)
{
    const int mode = uint8_t(c.sector[kAtRestartMode]);
    const bool armed = armedRestart_ == mode;
    armedRestart_ = -1;
    if (armed)
        restart(mode == kModeBootloader ? Mode::Bootloader : Mode::Application);
}

void Reader::restart(Mode into)
{
    mode_ = bootloaderBroken ? Mode::Application : into;
    ++restarts;
    absentPolls = absentPollsAfterRestart;
}

const Reader::Faces& Reader::faces() const
{
    return mode_ == Mode::Bootloader ? bootloaderFaces : applicationFaces;
}

QByteArray Reader::runningName() const
{
    return mode_ == Mode::Bootloader ? bootloaderName_ : deviceName_;
}

bool Reader::showsDrive() const
{
    return faces().drive && absentPolls == 0;
}

bool Reader::onDriveBus()
{
    return onBus() && faces().drive;
}

bool Reader::onHidBus()
{
    return onBus() && faces().hid;
}

// One look at the bus: false while an absence lasts.
bool Reader::onBus()
{
    if (onBusLook)
        onBusLook();
    if (absentPolls > 0) {
        --absentPolls;
        return false;
    }
    return true;
}

} // namespace sim
