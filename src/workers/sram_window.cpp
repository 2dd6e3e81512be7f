/*
 * Carries out the single SRAM steps, each reporting whether the reader moved the whole length.
 */
#include "sram_window.h"

#include "cart_commands.h"

namespace sram {

bool size_fits(int size)
{
    if (size <= 0)
        return false;
    if (size < proto::kBankSize)
        return true;
    // A banked save must be whole banks within the bank count: 128 KB is two banks and fits, while
    // 100 KB is refused.
    return size % proto::kBankSize == 0 && size / proto::kBankSize <= proto::kBankCount;
}

bool select_bank(int bank)
{
    return cart_write_port(int(proto::kSramBankAddress), uint16_t(bank)) == proto::kSectorSize;
}

bool read_window(uint8_t* buffer, int length)
{
    return cart_read_mem(int(proto::kSramWindow), buffer, length) >= length;
}

bool write_window(const uint8_t* data, int length)
{
    return cart_write_sram(int(proto::kSramWindow), data, length)
           == proto::batchBytes(length, proto::kMaxWriteChunk);
}

} // namespace sram
