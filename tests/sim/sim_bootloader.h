// The reader's own program flash as its bootloader rewrites it: 20 pages of
// 1024 bytes from 0x08004000, erased to 0xFF. Like any NOR flash, programming
// only clears bits, so a page must be erased before new content sticks, and
// one programming step never leaves its page. Its geometry and checksums are
// the reader's own, not taken from the program under test.
#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace sim {

class BootFlash {
public:
    static constexpr uint32_t kBase = 0x08004000;
    static constexpr int kPageSize = 1024;
    static constexpr int kPages = 20;
    static constexpr char kErased = char(0xFF);

    BootFlash();

    // The page that holds `address`, -1 outside the flash.
    static int pageOf(uint32_t address);

    // Erases the page that holds `address`; false outside the flash.
    bool erase(uint32_t address);
    // Programs `piece` from `address`; false (nothing programmed) when it is
    // empty, leaves the flash or crosses into the next page.
    bool program(uint32_t address, const QByteArray& piece);

    QByteArray page(int index) const;
    void setPage(int index, const QByteArray& content);

    // The checksums the bootloader reports for the page that holds
    // `address`: CRC-16/XMODEM on the drive face, zlib's CRC-32 over HID.
    uint16_t crc16(uint32_t address) const;
    uint32_t crc32(uint32_t address) const;

    // Fault settings.
    int stuckPage = -1;  // programming this page leaves it as it was

    // What was done to it: the page of each erase, and of each programming
    // that starts at a page's first byte; and the page of each programming
    // that met a cell not erased, which a flash may refuse or get wrong.
    QList<int> erasures;
    QList<int> pageWrites;
    QList<int> overUnerased;

private:
    QByteArray cells_;
};

} // namespace sim
