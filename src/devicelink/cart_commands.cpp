/*
 * Sends the general cartridge commands as zeroed sectors through write_command_batch and reads
 * their answers back from the answer file with read_dmp. An answer is read only after its command
 * sector was written whole, so an earlier command's leftover answer is never returned. Large reads
 * are split into answer-area pieces, and memory writes go out as one chunked batch.
 */
#include "cart_commands.h"

#include "cart_module.h"
#include "cart_sector.h"
#include "protocol.h"

#include <algorithm>
#include <cstring>

namespace {

using cart_sector::compose;

int send_one(uint8_t command, uint32_t address, uint16_t count)
{
    // Zeroed first: compose fills only the class, command, address and count, so every other byte
    // goes out as 0.
    uint8_t sector[proto::kSectorSize] = {};
    compose(sector, command, address, count);
    return write_command_batch(sector, proto::kSectorSize);
}

int send_value(uint8_t command, uint32_t address, uint16_t value)
{
    uint8_t sector[proto::kSectorSize] = {};
    compose(sector, command, address, proto::kWordCount);
    cart_sector::put16(sector + proto::kOffData, value);
    return write_command_batch(sector, proto::kSectorSize);
}

} // namespace

int cart_init()
{
    return send_one(proto::kCmdInit, 0, 0);
}

int cart_write_port(int address, uint16_t value)
{
    return send_value(proto::kCmdWritePort, uint32_t(address), value);
}

int cart_write_mem(int address, uint16_t value)
{
    return send_value(proto::kCmdWriteWord, uint32_t(address), value);
}

int cart_read_word(int address)
{
    if (send_one(proto::kCmdReadWord, uint32_t(address), proto::kWordCount)
        != proto::kSectorSize)
        return kReadWordFailed;
    uint8_t word[proto::kWordCount] = {};
    if (read_dmp(proto::kAnswerOffset, word, sizeof word) < proto::kWordCount)
        return kReadWordFailed;
    // Low byte first, so answer bytes 0x34, 0x12 give 0x1234; a success stays within 0..65535 and
    // never equals kReadWordFailed.
    return word[0] + 256 * word[1];
}

int cart_read_block(int address, void* buffer, int length)
{
    if (length < 0 || length > proto::kAnswerAreaSize)
        return 0;
    // The answer file still holds the answer to an earlier command when this
    // one did not reach the reader: that must not pass for this one's.
    if (send_one(proto::kCmdReadMemory, uint32_t(address), uint16_t(length))
        != proto::kSectorSize) {
        if (buffer && length > 0)
            std::memset(buffer, 0, size_t(length));
        return 0;
    }
    return read_dmp(proto::kAnswerOffset, buffer, length);
}

int cart_read_mem(int address, void* buffer, int length)
{
    // Shorter lengths, negative ones included, take a single block read.
    if (length < proto::kAnswerAreaSize)
        return cart_read_block(address, buffer, length);
    // The count tells a caller whether every piece arrived whole: a short
    // answer must not pass for the cartridge's memory.
    auto* out = static_cast<uint8_t*>(buffer);
    int delivered = 0;
    for (int offset = 0; offset < length; offset += proto::kAnswerAreaSize) {
        const int piece = std::min(proto::kAnswerAreaSize, length - offset);
        // Capping each count at its piece keeps an over-long answer from inflating the total, and
        // a piece whose command fails adds 0 with its part of the buffer zeroed. With the
        // 8192-byte answer area, 20000 bytes go as 8192, 8192 and 3616 at offsets 0, 8192 and
        // 16384.
        delivered += std::min(piece, cart_read_block(address + offset, out + offset, piece));
    }
    return delivered;
}

int cart_write_sram(int address, const void* data, int length)
{
    if (length > 0 && !data)
        return 0;
    const auto* in = static_cast<const uint8_t*>(data);
    return cart_sector::send_chunked(proto::kCmdWriteMemory, proto::kMaxWriteChunk,
                                     uint32_t(address), length,
                                     [in](uint8_t* sector, int offset, int chunk) {
                                         std::memcpy(sector + proto::kOffData, in + offset,
                                                     size_t(chunk));
                                     });
}

int cart_read_rom(int address, void* buffer, int length)
{
    return read_dump_rom(address, buffer, length);
}
