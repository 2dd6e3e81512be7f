// The reader's HID face: one 64-byte answer per request (none to a restart),
// the bootloader's requests on the reader's own flash.
#include "sim_reader.h"

#include "boot_protocol.h"

namespace sim {

namespace {

uint32_t le(const QByteArray& p, int at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(uint8_t(p[at + i])) << (8 * i);
    return value;
}

// A request carries the low 24 bits of a flash address.
uint32_t flashAddress(const QByteArray& p)
{
    return (boot::kFlashBase & 0xFF000000u) | le(p, boot::kOffHidAddress, boot::kHidAddressBytes);
}

QByteArray report()
{
    return QByteArray(boot::kPayloadSize, '\0');
}

} // namespace

const Reader::HidRow Reader::kHidHandlers[] = {
    {boot::kReqName, false, &Reader::onHidName},
    {boot::kReqRestart, false, &Reader::onHidRestart},
    {boot::kReqErasePage, true, &Reader::onHidErase},
    {boot::kReqPageCrc, true, &Reader::onHidPageCrc},
    {boot::kReqWrite, true, &Reader::onHidWrite},
};

QList<QByteArray> Reader::hidRequest(const QByteArray& payload)
{
    const QByteArray p = payload.leftJustified(boot::kPayloadSize, '\0', true);
    hidRequests.append(p);
    const QList<QByteArray> answers = runHidRequest(p);
    if (onHidRequest)
        onHidRequest(p);
    return answers;
}

QList<QByteArray> Reader::runHidRequest(const QByteArray& p)
{
    for (const HidRow& row : kHidHandlers) {
        if (row.request != uint8_t(p[boot::kOffRequest]))
            continue;
        if (row.bootloaderOnly && mode_ != Mode::Bootloader)
            break;
        return (this->*row.handler)(p);
    }
    ++unknownCommands;
    return {};
}

// A name of 64 bytes fills the report without a NUL.
QList<QByteArray> Reader::onHidName(const QByteArray&)
{
    QByteArray answer = report();
    const QByteArray name = runningName().left(boot::kPayloadSize);
    answer.replace(0, name.size(), name);
    return {answer};
}

QList<QByteArray> Reader::onHidRestart(const QByteArray& p)
{
    const bool toBootloader =
        le(p, boot::kOffRestartValue, 4) == boot::kBootloaderRequest;
    restart(toBootloader ? Mode::Bootloader : Mode::Application);
    return {};
}

QList<QByteArray> Reader::onHidErase(const QByteArray& p)
{
    if (!programFlash.erase(flashAddress(p)))
        ++refusedBootCommands;
    return {report()};
}

QList<QByteArray> Reader::onHidPageCrc(const QByteArray& p)
{
    QByteArray answer = report();
    const uint32_t crc = programFlash.crc32(flashAddress(p));
    for (int i = 0; i < 4; ++i)
        answer[boot::kOffCrcAnswer + i] = char(crc >> (8 * i));
    return {answer};
}

QList<QByteArray> Reader::onHidWrite(const QByteArray& p)
{
    const int length = int(le(p, boot::kOffHidPieceLength, 2));
    if (length < 1 || length > boot::kMaxHidPiece
        || !programFlash.program(flashAddress(p), p.mid(boot::kOffHidPiece, length)))
        ++refusedBootCommands;
    return {report()};
}

} // namespace sim
