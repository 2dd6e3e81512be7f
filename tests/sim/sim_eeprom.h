// The save EEPROM of a cartridge as the reader's EEPROM commands reach it.
// A cartridge has none, a 1-Kbit part of 128 bytes, or a part of 1024 or
// 2048 bytes; a command names the kind it means by its 1-Kbit flag, since the
// small part is driven another way on the cartridge bus.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace sim {

class Eeprom {
public:
    void setContents(const QByteArray& contents) { cells_ = contents; }
    QByteArray contents() const { return cells_; }

    // True when the part is there, the flag names its kind and `count`
    // bytes (at least one) from `offset` on lie inside it.
    bool takes(uint32_t offset, int count, bool smallFlag) const;

    // Only for spans that takes() accepts.
    QByteArray read(uint32_t offset, int count) const { return cells_.mid(int(offset), count); }
    void write(uint32_t offset, const char* data, int count);

private:
    QByteArray cells_;
};

} // namespace sim
