/*
 * BootFlash keeps all pages in one byte array. Erase, program and both checksums find their page
 * through pageOf, so they all reject the same out-of-range addresses.
 */
#include "sim_bootloader.h"

#include "sim_crc.h"

#include <zlib.h>

namespace sim {

BootFlash::BootFlash() : cells_(kPages * kPageSize, kErased) {}

int BootFlash::pageOf(uint32_t address)
{
    // The first test keeps the unsigned subtraction from wrapping; 0x08004400 gives page 1, and
    // 0x08009000 is already past the end.
    if (address < kBase || address - kBase >= uint32_t(kPages * kPageSize))
        return -1;
    return int((address - kBase) / kPageSize);
}

bool BootFlash::erase(uint32_t address)
{
    const int index = pageOf(address);
    if (index < 0)
        return false;
    erasures.append(index);
    setPage(index, QByteArray(kPageSize, kErased));
    return true;
}

bool BootFlash::program(uint32_t address, const QByteArray& piece)
{
    const int index = pageOf(address);
    // A 4-byte piece at 0x080043FE ends in page 1, so it is refused.
    if (index < 0 || piece.isEmpty()
        || pageOf(address + uint32_t(piece.size()) - 1) != index)
        return false;
    if ((address - kBase) % kPageSize == 0)
        pageWrites.append(index);
    const int at = int(address - kBase);
    // Noted before the stuck check, so a stuck page still records writes over unerased cells.
    if (cells_.mid(at, piece.size()) != QByteArray(piece.size(), kErased))
        overUnerased.append(index);
    if (index == stuckPage)
        return true;  // taken, but the cells keep what they held
    for (int i = 0; i < piece.size(); ++i)
        cells_[at + i] = char(cells_[at + i] & piece[i]);
    return true;
}

QByteArray BootFlash::page(int index) const
{
    return cells_.mid(index * kPageSize, kPageSize);
}

void BootFlash::setPage(int index, const QByteArray& content)
{
    // Shorter content is padded with 0xFF and longer content is cut to one page.
    cells_.replace(index * kPageSize, kPageSize, content.leftJustified(kPageSize, kErased, true));
}

uint16_t BootFlash::crc16(uint32_t address) const
{
    const int index = pageOf(address);
    if (index < 0)
        return 0;
    const QByteArray p = page(index);
    return sim::crc16(reinterpret_cast<const uint8_t*>(p.constData()), size_t(p.size()));
}

uint32_t BootFlash::crc32(uint32_t address) const
{
    const int index = pageOf(address);
    if (index < 0)
        return 0;
    const QByteArray p = page(index);
    return uint32_t(::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(p.constData()),
                            uInt(p.size())));
}

} // namespace sim
