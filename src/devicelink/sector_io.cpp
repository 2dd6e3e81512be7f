/*
 * Stamps 512-byte command sectors and writes them as one whole file, and reads served files
 * uncached through the platform backend. Stamping puts the magic byte in byte 0 and then the CRC16
 * of the sector in bytes 510 and 511, high byte first. read_bounced sends short requests through a
 * 1024-byte bounce buffer. It zeroes every requested byte that was not delivered.
 */
#include "sector_io.h"

#include "crc16.h"
#include "platform.h"
#include "protocol.h"

#include <algorithm>
#include <cstring>

namespace sector_io {

void stamp_batch(uint8_t* buffer, int length)
{
    if (!buffer)
        return;
    // Only whole sectors are stamped. Length 1100 stamps the sectors at 0 and 512 and leaves the
    // last 76 bytes as they are.
    for (int i = 0; i + proto::kSectorSize <= length; i += proto::kSectorSize) {
        uint8_t* sector = buffer + i;
        // The magic byte goes in first, so the CRC covers it.
        sector[proto::kOffMagic] = proto::kSectorMagic;
        const uint16_t crc = crc16_ccitt(sector, proto::kSectorSize);
        sector[proto::kOffCrcHigh] = uint8_t(crc >> 8);
        sector[proto::kOffCrcLow] = uint8_t(crc & 0xFF);
    }
}

int write_batch(const std::string& path, uint8_t* buffer, int length)
{
    // A partial sector is refused before stamping, so the caller's buffer stays unchanged.
    if (length < 0 || length % proto::kSectorSize != 0 || (length > 0 && !buffer))
        return 0;
    stamp_batch(buffer, length);
    return write_whole(path, buffer, length);
}

int write_whole(const std::string& path, const void* buffer, int length)
{
    if (length < 0 || (length > 0 && !buffer))
        return 0;
    const int64_t written = platform::backend().writeWholeFile(path, buffer, size_t(length));
    return written > 0 ? int(written) : 0;
}

int read_uncached(const std::string& path, void* buffer, int length, int offset)
{
    if (length <= 0 || offset < 0 || !buffer)
        return 0;
    const int64_t got = platform::backend().readFile(path, uint64_t(offset), buffer,
                                                     size_t(length), true);
    // The count is clamped in case the backend reports more than `length` bytes.
    return got > 0 ? int(std::min<int64_t>(got, length)) : 0;
}

int read_bounced(const std::string& path, int offset, uint8_t* buffer, int length,
                 uint8_t* bounce, int bounceFrom)
{
    if (length < 0 || (length > 0 && !buffer))
        return 0;
    int got;
    int usable;
    // With bounceFrom 1025, a 1024-byte request bounces; with 1024 it goes straight into `buffer`.
    // `bounce` must hold 1024 bytes either way.
    if (length < bounceFrom) {
        got = read_uncached(path, bounce, proto::kBounceSize, offset);
        usable = std::min(got, length);
        if (usable > 0)
            std::memcpy(buffer, bounce, size_t(usable));
    } else {
        got = read_uncached(path, buffer, length, offset);
        usable = got;
    }
    // When got is 0, the whole requested length is zeroed.
    if (length > usable)
        std::memset(buffer + usable, 0, size_t(length - usable));
    return got;
}

} // namespace sector_io
