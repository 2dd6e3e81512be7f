// The command sectors of the EEPROM transfers. The save workers build them
// and send them through the probe module's command channel; the sector
// writer stamps byte 0 and the CRC.
#pragma once

#include <cstdint>

namespace eeprom {

// The bytes one write sector carries for a save of `size` bytes: 128 or 256.
int chunk_size(int size);

// Each fills the whole 512-byte `sector`, zero where its command names no
// field.
void build_init(uint8_t* sector);
// Reads `size` bytes from the EEPROM's start.
void build_read(uint8_t* sector, int size);
// The chunk at `offset` of a write of a `size`-byte save, holding `length`
// bytes of `data` (at most one chunk); the rest of the chunk stays 0.
void build_write(uint8_t* sector, int size, int offset, const uint8_t* data, int length);

} // namespace eeprom
