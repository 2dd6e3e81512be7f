// The reader's HID face: one 64-byte answer per request (none to a restart),
// the bootloader's requests on the reader's own flash. The reader reads its
// requests with its own layout, so a field that the program puts in the
// wrong place is not read back from that same place.
#include "sim_reader.h"

namespace sim {

namespace {

// Requests (payload byte 0) and their fields, little-endian.
constexpr uint8_t kName = 0x11;
constexpr uint8_t kRestart = 0x14;
constexpr uint8_t kPageCrc = 0x16;
constexpr uint8_t kErasePage = 0x17;
constexpr uint8_t kWrite = 0x19;
constexpr int kAtRequest = 0;
constexpr int kAtAddress = 1;  // the low 24 bits of a flash address
constexpr int kAddressBytes = 3;
constexpr int kAtPieceLength = 4;  // 16 bits
constexpr int kAtPiece = 6;
constexpr int kMaxPiece = 56;
constexpr int kAtRestartValue = 4;  // 32 bits
constexpr uint32_t kStartBootloader = 0x544F4F42;  // "BOOT"
constexpr int kAtCrcAnswer = 0;  // 32 bits
constexpr int kReportSize = Hid::kPayloadSize;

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
    return (BootFlash::kBase & 0xFF000000u) | le(p, kAtAddress, kAddressBytes);
}

QByteArray report()
{
    return QByteArray(kReportSize, '\0');
}

} // namespace

const Reader::HidRow Reader::kHidHandlers[] = {
    {kName, false, &Reader::onHidName},
    {kRestart, false, &Reader::onHidRestart},
    {kErasePage, true, &Reader::onHidErase},
    {kPageCrc, true, &Reader::onHidPageCrc},
    {kWrite, true, &Reader::onHidWrite},
};

QList<QByteArray> Reader::hidRequest(const QByteArray& payload)
{
    const QByteArray p = payload.leftJustified(kReportSize, '\0', true);
    hidRequests.append(p);
    const QList<QByteArray> answers = runHidRequest(p);
    if (onHidRequest)
        onHidRequest(p);
    return answers;
}

QList<QByteArray> Reader::runHidRequest(const QByteArray& p)
{
    for (const HidRow& row : kHidHandlers) {
        if (row.request != uint8_t(p[kAtRequest]))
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
    const QByteArray name = runningName().left(kReportSize);
    answer.replace(0, name.size(), name);
    return {answer};
}

QList<QByteArray> Reader::onHidRestart(const QByteArray& p)
{
    const bool toBootloader =
        le(p, kAtRestartValue, 4) == kStartBootloader;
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
        answer[kAtCrcAnswer + i] = char(crc >> (8 * i));
    return {answer};
}

QList<QByteArray> Reader::onHidWrite(const QByteArray& p)
{
    const int length = int(le(p, kAtPieceLength, 2));
    if (length < 1 || length > kMaxPiece
        || !programFlash.program(flashAddress(p), p.mid(kAtPiece, length)))
        ++refusedBootCommands;
    return {report()};
}

} // namespace sim
