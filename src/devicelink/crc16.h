#pragma once

#include <cstdint>

// CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection, no final XOR)
// of the first `length` - 2 bytes of `data`: a 512-byte sector's CRC covers
// bytes 0..509 and is stored in the last two. Lengths below 2 give 0.
uint16_t crc16_ccitt(const uint8_t* data, int length);
