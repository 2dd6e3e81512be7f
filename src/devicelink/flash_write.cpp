#include "flash_write.h"

#include "cart_sector.h"
#include "cipher.h"
#include "protocol.h"

#include <algorithm>
#include <cstring>

namespace {

struct WriteMode {
    uint8_t command;
    int chunkSize;
};

constexpr WriteMode kStable{proto::kCmdFlashWriteStable, proto::kFlashChunkWide};
constexpr WriteMode kHigh{proto::kCmdFlashWriteHigh, proto::kFlashChunkWide};
constexpr WriteMode kFast{proto::kCmdFlashWriteFast, proto::kFlashChunkFast};

bool all_erased(const uint8_t* bytes, int length)
{
    return std::all_of(bytes, bytes + length, [](uint8_t b) { return b == proto::kFlashErased; });
}

// Enciphers the chunk's first block in place and puts the whole enciphered
// block into the sector. A chunk shorter than a block is completed with the
// erased value, which the chip keeps where nothing is written; the sector
// carries the whole block so the reader can decipher it, while its length
// field still names the chunk's own bytes.
void encipher_head(uint8_t* sector, uint8_t* chunk, int chunkLength)
{
    uint8_t block[proto::kCipherBlockSize];
    std::memset(block, proto::kFlashErased, sizeof block);
    const int own = std::min(chunkLength, proto::kCipherBlockSize);
    std::memcpy(block, chunk, size_t(own));
    blowfish_encrypt(block, sizeof block);
    std::memcpy(chunk, block, size_t(own));
    std::memcpy(sector + proto::kOffData, block, sizeof block);
}

int flash_write(const WriteMode& mode, int address, uint8_t* data, int length)
{
    if (length > 0 && !data)
        return 0;
    return cart_sector::send_chunked(
        mode.command, mode.chunkSize, uint32_t(address), length,
        [data](uint8_t* sector, int offset, int chunkLength) {
            uint8_t* chunk = data + offset;
            // Tested on the plain bytes, before the cipher step changes them.
            if (all_erased(chunk, chunkLength))
                sector[proto::kOffClass] = proto::kClassBlankChunk;
            encipher_head(sector, chunk, chunkLength);
            if (chunkLength > proto::kCipherBlockSize)
                std::memcpy(sector + proto::kOffData + proto::kCipherBlockSize,
                            chunk + proto::kCipherBlockSize,
                            size_t(chunkLength - proto::kCipherBlockSize));
        });
}

} // namespace

int flash_write_stable(int address, uint8_t* data, int length)
{
    return flash_write(kStable, address, data, length);
}

int flash_write_high(int address, uint8_t* data, int length)
{
    return flash_write(kHigh, address, data, length);
}

int flash_write_fast(int address, uint8_t* data, int length)
{
    return flash_write(kFast, address, data, length);
}

const FlashWriteMode kFlashWriteStable{flash_write_stable, kStable.chunkSize};
const FlashWriteMode kFlashWriteHigh{flash_write_high, kHigh.chunkSize};
const FlashWriteMode kFlashWriteFast{flash_write_fast, kFast.chunkSize};
