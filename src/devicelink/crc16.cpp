#include "crc16.h"

#include "page_crc.h"

uint16_t crc16_ccitt(const uint8_t* data, int length)
{
    // The same CRC as a bootloader page's, over all but the two bytes where
    // a sector stores it.
    return length < 2 ? 0 : page_crc16(data, size_t(length - 2));
}
