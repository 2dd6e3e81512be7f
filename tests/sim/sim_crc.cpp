/*
 * CRC-16 computed bit by bit, most significant bit first, polynomial 0x1021, starting from 0 with
 * no final XOR.
 */
#include "sim_crc.h"

namespace sim {

uint16_t crc16(const uint8_t* data, size_t length)
{
    constexpr uint16_t kPolynomial = 0x1021;
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ kPolynomial) : uint16_t(crc << 1);
    }
    return crc;
}

} // namespace sim
