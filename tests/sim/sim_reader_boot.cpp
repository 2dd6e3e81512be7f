// The reader's bootloader on its drive face (command class 0xF0), its
// restarts, and which faces it shows.
#include "sim_reader.h"

#include "boot_protocol.h"
#include "protocol.h"

#include <cstring>

namespace sim {

namespace {

// Every bootloader command but the restart is unknown to the application.
bool bootloaderOnly(uint8_t cmd)
{
    return cmd != boot::kCmdRestart && cmd != boot::kCmdRestartConfirm;
}

uint16_t le16(const QByteArray& bytes, int at)
{
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

} // namespace

const Reader::HandlerRow Reader::kBootHandlers[] = {
    {proto::kClassReader, boot::kCmdErasePage, &Reader::onBootErase},
    {proto::kClassReader, boot::kCmdPageCrc, &Reader::onBootPageCrc},
    {proto::kClassReader, boot::kCmdWrite, &Reader::onBootWrite},
    {proto::kClassReader, boot::kCmdUpdateInit, &Reader::onBootUpdateInit},
    {proto::kClassReader, boot::kCmdRestart, &Reader::onRestart},
    {proto::kClassReader, boot::kCmdRestartConfirm, &Reader::onRestartConfirm},
};

bool Reader::runBootCommand(const Command& c)
{
    for (const HandlerRow& row : kBootHandlers) {
        if (row.cls != c.cls || row.cmd != c.cmd)
            continue;
        if (bootloaderOnly(c.cmd) && mode_ != Mode::Bootloader)
            return false;
        if (c.cmd != boot::kCmdRestartConfirm)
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
        if (decode(batch, at, c) && c.cls == proto::kClassReader && c.cmd == boot::kCmdUpdateInit)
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
    answer_[boot::kCrcAnswerOffset] = char(crc & 0xFF);
    answer_[boot::kCrcAnswerOffset + 1] = char(crc >> 8);
}

void Reader::onBootWrite(const Command& c)
{
    const int length = le16(c.sector, boot::kOffSectorPieceLength);
    if (length < 1 || length > boot::kMaxSectorPiece
        || !programFlash.program(c.address, c.sector.mid(boot::kOffSectorPiece, length)))
        ++refusedBootCommands;
}

void Reader::onBootUpdateInit(const Command&)
{
    ++updateInits;
}

void Reader::onRestart(const Command& c)
{
    armedRestart_ = uint8_t(c.sector[boot::kOffRestartMode]);
}

// The restart happens only when the 0xFF sector repeats the mode of the
// 0x07 sector right before it.
void Reader::onRestartConfirm(const Command& c)
{
    const int mode = uint8_t(c.sector[boot::kOffRestartMode]);
    const bool armed = armedRestart_ == mode;
    armedRestart_ = -1;
    if (armed)
        restart(mode == boot::kModeBootloader ? Mode::Bootloader : Mode::Application);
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
