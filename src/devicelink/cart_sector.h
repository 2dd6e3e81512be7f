// How a cartridge command sector is laid out, shared by the general commands
// and the flash writes.
#pragma once

#include <cstdint>
#include <functional>

namespace cart_sector {

// Fills a zeroed sector's class (0x0A), command, address and count fields.
void compose(uint8_t* sector, uint8_t command, uint32_t address, uint16_t count);

// A 16-bit little-endian value at `at`.
void put16(uint8_t* at, uint16_t value);

// What a chunked batch puts into one composed sector: the chunk of
// `chunkLength` bytes that starts `offset` bytes into the caller's data.
using FillChunk = std::function<void(uint8_t* sector, int offset, int chunkLength)>;

// Sends `length` bytes as one batch of sectors of command `command`, one
// chunk of at most `chunkSize` bytes per sector at `address` + its offset,
// each filled by `fill`. A length of 0 or less rewrites CMD.CMD empty.
// Bytes written; 0 when the batch buffer cannot be allocated (nothing is
// filled or sent then) or CMD.CMD cannot be written.
int send_chunked(uint8_t command, int chunkSize, uint32_t address, int length,
                 const FillChunk& fill);

} // namespace cart_sector
