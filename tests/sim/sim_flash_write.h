// The reader's side of the flash writes: it deciphers the first block of
// every chunk with the key it takes from its own device ID.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>

struct blowfish_ctx;

namespace sim {

class ChunkCipher {
public:
    ChunkCipher();
    ~ChunkCipher();
    ChunkCipher(const ChunkCipher&) = delete;
    ChunkCipher& operator=(const ChunkCipher&) = delete;

    // The key is the first 8 bytes of the device ID.
    void setDeviceId(const QByteArray& id);
    // Deciphers one 8-byte block in place; its halves are little-endian.
    void decipher(uint8_t* block) const;

private:
    std::unique_ptr<blowfish_ctx> schedule_;
};

} // namespace sim
