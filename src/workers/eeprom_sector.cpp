/*
 * Builds the EEPROM command sectors: each builder first zeroes the whole sector and stamps the
 * class and command bytes, and the read and write builders then add the offset, the byte count and
 * the small-EEPROM flag, stored little-endian.
 */
#include "eeprom_sector.h"

#include "protocol.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace eeprom {

namespace {

void start(uint8_t* sector, uint8_t command)
{
    std::memset(sector, 0, proto::kSectorSize);
    sector[proto::kOffClass] = proto::kClassCartridge;
    sector[proto::kOffCommand] = command;
}

void put_span(uint8_t* sector, int offset, int count, int size)
{
    qToLittleEndian<quint32>(quint32(offset), sector + proto::kOffEepromOffset);
    qToLittleEndian<quint16>(quint16(count), sector + proto::kOffEepromCount);
    sector[proto::kOffEepromSmall] = size == proto::kEepromSmallSize ? 1 : 0;
}

} // namespace

int chunk_size(int size)
{
    return size <= proto::kEepromSmallChunk ? proto::kEepromSmallChunk : proto::kEepromChunk;
}

void build_init(uint8_t* sector)
{
    start(sector, proto::kCmdInit);
}

void build_read(uint8_t* sector, int size)
{
    start(sector, proto::kCmdEepromRead);
    put_span(sector, 0, size, size);
}

void build_write(uint8_t* sector, int size, int offset, const uint8_t* data, int length)
{
    const int chunk = chunk_size(size);
    start(sector, proto::kCmdEepromWrite);
    put_span(sector, offset, chunk, size);
    // At most one chunk is copied, and nothing for a negative length, while the count field always
    // names a whole chunk; the zeroed tail pads a short last chunk.
    std::memcpy(sector + proto::kOffEepromData, data, size_t(std::clamp(length, 0, chunk)));
}

} // namespace eeprom
