// The cipher step of the flash writes: Blowfish with the reader's key, on
// 8-byte blocks whose two halves are little-endian words.
#pragma once

#include <cstdint>

// The key schedule: the P-array and the four S-boxes.
struct blowfish_ctx;

// Builds the key schedule from the 8 bytes at `key`; it replaces the
// previous one whole and stays until the next call.
void blowfish_init(const uint8_t* key);

// Enciphers (length - 1) / 8 + 1 whole blocks at the start of `buffer` in
// place (nothing for a length of 0 or less); the buffer must hold them all.
void blowfish_encrypt(uint8_t* buffer, int length);

// The schedule blowfish_init built last (all zero before the first call).
const blowfish_ctx* blowfish_schedule();

// One block, as its two 32-bit halves, with `schedule`.
void blowfish_encipher(const blowfish_ctx* schedule, uint32_t* left, uint32_t* right);
