// The flash chip of a rewritable cartridge, as far as the reader's word
// writes into the ROM window reach it. Its cells are the cartridge ROM that
// the reader holds (whatever Reader::setRom gave); the chip only decides
// whether a read of the ROM shows those cells or its identification.
#pragma once

#include <cstdint>

namespace sim {

class FlashChip {
public:
    // Every command starts with the two unlock cycles; each state is where
    // the sequence stands after the cycles named.
    enum class State {
        Read,        // reads show the cells
        Unlocked1,   // 0xAA at 0xAAA
        Unlocked2,   // 0xAA at 0xAAA, 0x55 at 0x555
        Autoselect,  // then 0x90 at 0xAAA: reads show the ID words
    };

    // In autoselect mode the chip decodes the low four word-address lines:
    // word 0 is the maker code, word 1 the device code (high bytes 0), words
    // 2 to 15 read 0 (no block protected), and these 32 bytes repeat through
    // the whole window and every bank.
    static constexpr uint32_t kIdPatternBytes = 32;

    FlashChip(uint8_t maker, uint8_t device) : maker_(maker), device_(device) {}

    bool showsCells() const { return state_ != State::Autoselect; }
    // What a read shows at `offset` (from the window's start) in autoselect mode.
    uint8_t idByte(uint32_t offset) const;

    // A word write at `offset` from the ROM window's start. Commands are the
    // low data byte, as a chip on a 16-bit bus decodes them.
    void write(uint32_t offset, uint16_t value);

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

    using Step = State (FlashChip::*)(const Cycle&);
    struct StepRow {
        State state;
        Step step;
    };
    static const StepRow kSteps[];

    uint8_t maker_;
    uint8_t device_;
    State state_ = State::Read;
};

} // namespace sim
