#include "cipher.h"

#include "protocol.h"

#include <nettle/blowfish.h>
// Our names are the cipher step's own; reach the library's by theirs.
#undef blowfish_encrypt
#undef blowfish_set_key

namespace {

// Zero until the first blowfish_init.
blowfish_ctx keySchedule;

uint32_t load_le(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16
           | uint32_t(at[3]) << 24;
}

void store_le(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint32_t load_be(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8
           | uint32_t(at[3]);
}

void store_be(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (24 - 8 * i));
}

} // namespace

void blowfish_init(const uint8_t* key)
{
    if (!key)
        return;
    // The library reports a weak key but builds its schedule all the same.
    // The key is the reader's: the reader deciphers with exactly this
    // schedule, so the report changes nothing here.
    static_cast<void>(nettle_blowfish_set_key(&keySchedule, proto::kCipherKeySize, key));
}

const blowfish_ctx* blowfish_schedule()
{
    return &keySchedule;
}

void blowfish_encipher(const blowfish_ctx* schedule, uint32_t* left, uint32_t* right)
{
    if (!schedule || !left || !right)
        return;
    // The library takes a block in the published byte order: each half
    // big-endian.
    uint8_t block[proto::kCipherBlockSize];
    store_be(block, *left);
    store_be(block + 4, *right);
    nettle_blowfish_encrypt(schedule, sizeof block, block, block);
    *left = load_be(block);
    *right = load_be(block + 4);
}

void blowfish_encrypt(uint8_t* buffer, int length)
{
    if (!buffer || length <= 0)
        return;
    const int blocks = (length - 1) / proto::kCipherBlockSize + 1;
    for (int b = 0; b < blocks; ++b) {
        uint8_t* block = buffer + b * proto::kCipherBlockSize;
        uint32_t left = load_le(block);
        uint32_t right = load_le(block + 4);
        blowfish_encipher(&keySchedule, &left, &right);
        store_le(block, left);
        store_le(block + 4, right);
    }
}
