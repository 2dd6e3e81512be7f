/*
 * Lays out cartridge command sectors with little-endian fields and packs a long transfer into one
 * batch of such sectors, one chunk per sector, sent by a single write of CMD.CMD.
 */
#include "cart_sector.h"

#include "cart_module.h"
#include "protocol.h"

#include <algorithm>
#include <memory>
#include <new>

namespace cart_sector {

void put16(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value & 0xFF);
    at[1] = uint8_t(value >> 8);
}

namespace {

void put32(uint8_t* at, uint32_t value)
{
    // Low byte first: 0x08004000 is stored as 00 40 00 08.
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

} // namespace

void compose(uint8_t* sector, uint8_t command, uint32_t address, uint16_t count)
{
    sector[proto::kOffClass] = proto::kClassCartridge;
    sector[proto::kOffCommand] = command;
    put32(sector + proto::kOffAddress, address);
    put16(sector + proto::kOffCount, count);
}

int send_chunked(uint8_t command, int chunkSize, uint32_t address, int length,
                 const FillChunk& fill)
{
    if (length <= 0)
        return write_command_batch(nullptr, 0);
    // Returns before batchBytes or the per-sector offsets use a chunk size of zero or less.
    if (chunkSize <= 0)
        return 0;
    const int batchLength = proto::batchBytes(length, chunkSize);
    const int sectors = batchLength / proto::kSectorSize;
    // Value-initialised, so bytes that a chunk does not fill go out as 0.
    std::unique_ptr<uint8_t[]> batch(new (std::nothrow) uint8_t[size_t(batchLength)]());
    if (!batch)
        return 0;
    for (int k = 0; k < sectors; ++k) {
        uint8_t* sector = batch.get() + size_t(k) * proto::kSectorSize;
        const int done = k * chunkSize;
        // The last sector takes what remains: 1200 bytes in chunks of 500 give sector 2 offset
        // 1000 and 200 bytes.
        const int chunk = std::min(chunkSize, length - done);
        compose(sector, command, address + uint32_t(done), uint16_t(chunk));
        fill(sector, done, chunk);
    }
    return write_command_batch(batch.get(), batchLength);
}

} // namespace cart_sector
