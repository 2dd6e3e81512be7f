// The three flash writes of a rewritable cartridge. Each sends `length`
// bytes of `data` as one batch, one chunk per sector, to the flash chip at
// `address`; they differ in command and chunk size only.
//
// The first 8 bytes of every chunk are enciphered in place in `data` with
// the key of the last blowfish_init (only the chunk's own bytes, so a final
// chunk shorter than a block changes no byte beyond `length`). A chunk of
// 0xFF bytes only is marked blank. Bytes written to CMD.CMD, 0 when it could
// not be written or the batch could not be allocated (then `data` is
// unchanged). A length of 0 or less rewrites CMD.CMD empty and gives 0.
#pragma once

#include <cstdint>

int flash_write_stable(int address, uint8_t* data, int length);  // 0x0A, 500-byte chunks
int flash_write_high(int address, uint8_t* data, int length);    // 0x0B, 500-byte chunks
int flash_write_fast(int address, uint8_t* data, int length);    // 0x0C, 480-byte chunks

// A write with the chunk size it sends in: it went out whole when it
// returns proto::batchBytes(length, chunkSize).
struct FlashWriteMode {
    int (*write)(int address, uint8_t* data, int length);
    int chunkSize;
};
extern const FlashWriteMode kFlashWriteStable;
extern const FlashWriteMode kFlashWriteHigh;
extern const FlashWriteMode kFlashWriteFast;
