// What the probe module and the cartridge module do alike: stamp and write a
// batch of command sectors, and read the reader's served files without the
// system's cache, bouncing short reads through a 1024-byte buffer.
#pragma once

#include <cstdint>
#include <string>

namespace sector_io {

// Sets byte 0 of every whole sector to 0x5A and stores its CRC, high byte
// first, in bytes 510 and 511.
void stamp_batch(uint8_t* buffer, int length);

// Stamps the batch and writes it as the whole content of `path` in one
// create-or-overwrite. Bytes written, 0 when the file cannot be created or
// the length is not a whole number of sectors (nothing is written then).
int write_batch(const std::string& path, uint8_t* buffer, int length);

// Creates or overwrites `path` with `length` bytes that have reached the
// device when it returns; bytes written, 0 when it cannot be created.
int write_whole(const std::string& path, const void* buffer, int length);

// Uncached read of `length` bytes at `offset`; bytes read, 0 when the file
// cannot be opened or the arguments are out of range. Bytes of `buffer`
// beyond what was delivered are left as they were.
int read_uncached(const std::string& path, void* buffer, int length, int offset);

// The answer and memory files' read: lengths below `bounceFrom` (1024 for the
// cartridge module, 1025 for the probe module) are read as 1024 bytes into
// `bounce` and the first `length` copied out; longer ones go straight into
// `buffer`. The result is what the system read delivered. Whatever of
// `length` was not delivered is zero in `buffer`, so no caller ever sees the
// bytes of an earlier answer as if they were this one's.
int read_bounced(const std::string& path, int offset, uint8_t* buffer, int length,
                 uint8_t* bounce, int bounceFrom);

} // namespace sector_io
