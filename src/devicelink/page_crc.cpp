/*
 * Computes the two page checksums. The CRC-16 is MSB-first over polynomial 0x1021, starts from
 * zero and uses a table built at compile time. The CRC-32 comes from zlib, fed in pieces so that
 * any size_t length fits its uInt counts.
 */
#include "page_crc.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr uint16_t kPolynomial = 0x1021;

constexpr std::array<uint16_t, 256> makeTable()
{
    std::array<uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        // Byte i is put in the high byte and shifted out through eight polynomial steps, giving
        // the CRC of that byte alone.
        uint16_t crc = uint16_t(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ kPolynomial) : uint16_t(crc << 1);
        table[size_t(i)] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = makeTable();
static_assert(kTable[1] == 0x1021, "standard CRC-16/XMODEM table");

} // namespace

uint16_t page_crc16(const uint8_t* data, size_t length)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i)
        crc = uint16_t((crc << 8) ^ kTable[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

uint32_t page_crc32(const uint8_t* data, size_t length)
{
    // A null buffer makes zlib return its starting value.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib counts in uInt: longer data goes in pieces.
    constexpr size_t kMaxPiece = std::numeric_limits<uInt>::max();
    for (size_t done = 0; done < length;) {
        const size_t piece = std::min(kMaxPiece, length - done);
        crc = crc32(crc, data + done, uInt(piece));
        done += piece;
    }
    return uint32_t(crc);
}
