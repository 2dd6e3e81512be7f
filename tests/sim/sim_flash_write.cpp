// The flash-write commands 0x0A, 0x0B and 0x0C of the cartridge class, with
// their blank marker in the class byte.
#include "sim_flash_write.h"

#include "protocol.h"
#include "sim_reader.h"

#include <nettle/blowfish.h>

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

constexpr int kKeyBytes = 8;

void reverseHalves(uint8_t* block)
{
    std::reverse(block, block + 4);
    std::reverse(block + 4, block + 8);
}

int chunkLimit(uint8_t command)
{
    return command == proto::kCmdFlashWriteFast ? proto::kFlashChunkFast
                                                : proto::kFlashChunkWide;
}

} // namespace

ChunkCipher::ChunkCipher() : schedule_(std::make_unique<blowfish_ctx>()) {}
ChunkCipher::~ChunkCipher() = default;

void ChunkCipher::setDeviceId(const QByteArray& id)
{
    uint8_t key[kKeyBytes] = {};
    std::memcpy(key, id.constData(), size_t(std::min<int>(id.size(), kKeyBytes)));
    nettle_blowfish_set_key(schedule_.get(), kKeyBytes, key);
}

void ChunkCipher::decipher(uint8_t* block) const
{
    // The library's block order is big-endian per half; the reader's words
    // are little-endian.
    reverseHalves(block);
    nettle_blowfish_decrypt(schedule_.get(), kKeyBytes, block, block);
    reverseHalves(block);
}

void Reader::onFlashWrite(const Command& c)
{
    if (!flash_)
        return;  // a mask ROM takes no writes
    flashBatch_ = true;
    if (c.count < 1 || c.count > chunkLimit(c.cmd)
        || (c.address >> 16) != (proto::kRomWindow >> 16)
        || (c.address & 0xFFFF) + c.count > uint32_t(proto::kBankSize)) {
        ++unknownCommands;
        return;
    }
    // The first block travels whole even when the chunk is shorter.
    uint8_t chunk[proto::kFlashChunkWide];
    const int carried = std::max<int>(c.count, proto::kCipherBlockSize);
    std::memcpy(chunk, c.sector.constData() + proto::kOffData, size_t(carried));
    cipher_.decipher(chunk);

    const auto where = [&] {
        return QString("bank %1 offset 0x%2").arg(romBank_).arg(c.address & 0xFFFF, 4, 16, QChar('0'));
    };
    if (c.cls == proto::kClassBlankChunk) {
        // Nothing to program; the marker must not hide data.
        if (!std::all_of(chunk, chunk + carried,
                         [](uint8_t b) { return b == proto::kFlashErased; }))
            flashFaults << "blank chunk holds data at " + where();
        return;
    }
    const uint32_t romOffset = uint32_t(romBank_) * proto::kBankSize + (c.address & 0xFFFF);
    if (!flash_->program(romOffset, chunk, c.count))
        flashFaults << "write without erase at " + where();
}

} // namespace sim
