// The reader's own CRC-16, computed bit by bit: its command sectors and its
// bootloader's page checksums on the drive face use it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no final XOR.
uint16_t crc16(const uint8_t* data, size_t length);

} // namespace sim
