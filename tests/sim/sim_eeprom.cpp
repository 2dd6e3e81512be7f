// The EEPROM part and the reader's two EEPROM commands. A command that does
// not fit the cartridge is refused and recorded, never carried out in part:
// the reader leaves the part and its answer area as they were.
#include "sim_eeprom.h"

#include "protocol.h"
#include "sim_reader.h"

#include <QtEndian>

#include <cstring>

namespace sim {

namespace {

// The reader keeps one write chunk in a page buffer of this size.
constexpr int kLargestWriteChunk = proto::kEepromChunk;

struct EepromFields {
    uint32_t offset;
    int count;
    bool small;
};

EepromFields fieldsOf(const Command& c)
{
    const auto* s = reinterpret_cast<const uint8_t*>(c.sector.constData());
    return {qFromLittleEndian<quint32>(s + proto::kOffEepromOffset),
            qFromLittleEndian<quint16>(s + proto::kOffEepromCount),
            s[proto::kOffEepromSmall] == 1};
}

} // namespace

bool Eeprom::takes(uint32_t offset, int count, bool smallFlag) const
{
    if (cells_.isEmpty() || count < 1)
        return false;
    if (smallFlag != (cells_.size() == proto::kEepromSmallSize))
        return false;
    return offset <= uint32_t(cells_.size()) && uint32_t(count) <= cells_.size() - offset;
}

void Eeprom::write(uint32_t offset, const char* data, int count)
{
    std::memcpy(cells_.data() + offset, data, size_t(count));
}

void Reader::onEepromRead(const Command& c)
{
    const EepromFields f = fieldsOf(c);
    if (f.count > proto::kAnswerAreaSize || !eeprom_.takes(f.offset, f.count, f.small)) {
        refused.append(c);
        return;
    }
    const QByteArray cells = eeprom_.read(f.offset, f.count);
    std::memcpy(answer_.data(), cells.constData(), size_t(cells.size()));
}

void Reader::onEepromWrite(const Command& c)
{
    const EepromFields f = fieldsOf(c);
    if (f.count > kLargestWriteChunk || !eeprom_.takes(f.offset, f.count, f.small)) {
        refused.append(c);
        return;
    }
    eeprom_.write(f.offset, c.sector.constData() + proto::kOffEepromData, f.count);
}

} // namespace sim
