// The flash chip of a rewritable cartridge, as far as the reader's word
// writes into the ROM window and its flash-write commands reach it. Its
// cells are the cartridge ROM that the reader holds (whatever Reader::setRom
// gave, at the top of the chip); the chip decides whether a read of the ROM
// shows those cells, its identification or, while it erases, its status.
#pragma once

#include "protocol.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace sim {

class FlashChip {
public:
    // Every command starts with the two unlock cycles; each state is where
    // the sequence stands after the cycles named.
    enum class State {
        Read,            // reads show the cells
        Unlocked1,       // 0xAA at 0xAAA
        Unlocked2,       // 0xAA at 0xAAA, 0x55 at 0x555
        Autoselect,      // then 0x90 at 0xAAA: reads show the ID words
        EraseSetup,      // then 0x80 at 0xAAA
        EraseUnlocked1,  // then 0xAA at 0xAAA
        EraseUnlocked2,  // then 0x55 at 0x555
        Erasing,         // then 0x10 at 0xAAA: reads show status bytes
    };

    // In autoselect mode the chip decodes the low four word-address lines:
    // word 0 is the maker code, word 1 the device code (high bytes 0), words
    // 2 to 15 read 0 (no block protected), and these 32 bytes repeat through
    // the whole window and every bank.
    static constexpr uint32_t kIdPatternBytes = 32;

    // A chip as large as the whole bank space.
    static constexpr int kBankSpaceBytes = proto::kBankCount * proto::kBankSize;

    // `cells` is the ROM the reader holds; the chip erases and programs it.
    // `size` is the chip's in bytes, a power of two from one bank up to the
    // whole bank space: the bank register's lines above it are not wired, so
    // a smaller chip shows again in every part of the bank space, and its
    // last bank is the one that bank 255 reaches.
    FlashChip(uint8_t maker, uint8_t device, QByteArray& cells, int size);

    // Fault settings: how many status polls a chip erase stays busy for, or
    // an erase that never ends.
    int eraseBusyPolls = 3;
    bool eraseNeverEnds = false;

    State state() const { return state_; }
    bool showsCells() const { return state_ != State::Autoselect && state_ != State::Erasing; }
    // What a read of ROM bank `bank` at `offset` (from the window's start)
    // shows: the cell there, an ID byte in autoselect mode, and while the
    // chip erases its status byte at its address 0 (reached at 0x20000 with
    // bank 0 selected), the only place a host may poll it; elsewhere the
    // erased cells, so that a poll of another address takes a busy chip for
    // an erased one.
    uint8_t read(int bank, uint32_t offset) const;
    // The same for `length` bytes from `offset` inside one bank.
    void read(int bank, uint32_t offset, uint8_t* out, size_t length) const;

    // A word write at `offset` from the ROM window's start. Commands are the
    // low data byte, as a chip on a 16-bit bus decodes them.
    void write(uint32_t offset, uint16_t value);
    // One status poll by the host: an erase counts down its busy polls.
    void poll();

    // Programs `length` bytes at ROM byte `romOffset` (bank × 64 KB +
    // offset in the bank), which lands at the chip's address that the bank
    // reaches. Flash can only clear bits: each cell becomes cell AND byte.
    // False when a byte needed a bit set again (a write without erase) or
    // the chip was not reading its cells.
    bool program(uint32_t romOffset, const uint8_t* data, int length);

private:
    struct Cycle {
        uint32_t offset;
        uint8_t command;
        bool is(uint32_t address, uint16_t value) const;
    };

    // One step per state: the state that the next cycle leads to. A cycle
    // that fits no command leaves the sequence and the chip reads its cells.
    State fromRead(const Cycle& c);
    State fromUnlocked1(const Cycle& c);
    State fromUnlocked2(const Cycle& c);
    State fromAutoselect(const Cycle& c);
    State fromEraseSetup(const Cycle& c);
    State fromEraseUnlocked1(const Cycle& c);
    State fromEraseUnlocked2(const Cycle& c);
    State fromErasing(const Cycle& c);

    using Step = State (FlashChip::*)(const Cycle&);
    struct StepRow {
        State state;
        Step step;
    };
    static const StepRow kSteps[];

    uint32_t chipAddress(int bank, uint32_t offset) const;
    uint8_t cell(uint32_t address) const;
    uint8_t shownByte(uint32_t address) const;
    void eraseCells();
    void coverWholeChip();

    uint8_t maker_;
    uint8_t device_;
    QByteArray& cells_;
    int size_;
    State state_ = State::Read;
    int busyPolls_ = 0;
};

} // namespace sim
