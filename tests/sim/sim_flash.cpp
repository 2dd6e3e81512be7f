#include "sim_flash.h"

#include "protocol.h"

namespace sim {

namespace {

// The chip sees the window's offsets: the bank register drives its upper
// address lines, and the unlock addresses lie in every bank.
constexpr uint32_t kUnlockOffset1 = proto::kFlashUnlockAddress1 - proto::kRomWindow;
constexpr uint32_t kUnlockOffset2 = proto::kFlashUnlockAddress2 - proto::kRomWindow;
constexpr uint32_t kIdMakerWord = 0;
constexpr uint32_t kIdDeviceWord = 1;

// Status while erasing: bit 7 reads the complement of the erased value's,
// bit 6 toggles with every read, bit 3 tells that the erase has begun. It is
// never 0xFF, the value of an erased cell.
constexpr uint8_t kStatusEraseBegun = 0x08;
constexpr uint8_t kStatusToggle = 0x40;

constexpr int kSpaceBytes = proto::kBankCount * proto::kBankSize;

} // namespace

const FlashChip::StepRow FlashChip::kSteps[] = {
    {State::Read, &FlashChip::fromRead},
    {State::Unlocked1, &FlashChip::fromUnlocked1},
    {State::Unlocked2, &FlashChip::fromUnlocked2},
    {State::Autoselect, &FlashChip::fromAutoselect},
    {State::EraseSetup, &FlashChip::fromEraseSetup},
    {State::EraseUnlocked1, &FlashChip::fromEraseUnlocked1},
    {State::EraseUnlocked2, &FlashChip::fromEraseUnlocked2},
    {State::Erasing, &FlashChip::fromErasing},
};

bool FlashChip::Cycle::is(uint32_t address, uint16_t value) const
{
    return offset == address && command == value;
}

uint8_t FlashChip::shownByte(uint32_t offset) const
{
    if (state_ == State::Erasing)
        return uint8_t(kStatusEraseBegun | ((busyPolls_ & 1) ? kStatusToggle : 0));
    if (offset & 1)
        return 0;
    switch ((offset % kIdPatternBytes) / 2) {
    case kIdMakerWord:
        return maker_;
    case kIdDeviceWord:
        return device_;
    default:
        return 0;
    }
}

void FlashChip::write(uint32_t offset, uint16_t value)
{
    const Cycle c{offset, uint8_t(value & 0xFF)};
    for (const StepRow& row : kSteps) {
        if (row.state == state_) {
            state_ = (this->*row.step)(c);
            return;
        }
    }
}

void FlashChip::poll()
{
    if (state_ != State::Erasing || eraseNeverEnds)
        return;
    if (busyPolls_ > 0)
        --busyPolls_;
    else
        state_ = State::Read;
}

bool FlashChip::program(uint32_t romOffset, const uint8_t* data, int length)
{
    if (!showsCells() || length < 0 || romOffset + uint32_t(length) > uint32_t(kSpaceBytes))
        return false;
    coverWholeSpace();
    auto* cell = reinterpret_cast<uint8_t*>(cells_.data()) + romOffset;
    bool clearedOnly = true;
    for (int i = 0; i < length; ++i) {
        clearedOnly = clearedOnly && (data[i] & ~cell[i]) == 0;
        cell[i] &= data[i];
    }
    return clearedOnly;
}

void FlashChip::eraseCells()
{
    cells_.fill(char(proto::kFlashErased), kSpaceBytes);
}

void FlashChip::coverWholeSpace()
{
    // A ROM of fewer banks sits in the top ones; below it the chip is erased.
    if (cells_.size() < kSpaceBytes)
        cells_.prepend(QByteArray(kSpaceBytes - cells_.size(), char(proto::kFlashErased)));
}

FlashChip::State FlashChip::fromRead(const Cycle& c)
{
    return c.is(kUnlockOffset1, proto::kFlashUnlock1) ? State::Unlocked1 : State::Read;
}

FlashChip::State FlashChip::fromUnlocked1(const Cycle& c)
{
    return c.is(kUnlockOffset2, proto::kFlashUnlock2) ? State::Unlocked2 : State::Read;
}

FlashChip::State FlashChip::fromUnlocked2(const Cycle& c)
{
    if (c.is(kUnlockOffset1, proto::kFlashAutoselect))
        return State::Autoselect;
    return c.is(kUnlockOffset1, proto::kFlashEraseSetup) ? State::EraseSetup : State::Read;
}

FlashChip::State FlashChip::fromAutoselect(const Cycle& c)
{
    // Only the reset, at any address, ends identification.
    return c.command == proto::kFlashReadReset ? State::Read : State::Autoselect;
}

FlashChip::State FlashChip::fromEraseSetup(const Cycle& c)
{
    return c.is(kUnlockOffset1, proto::kFlashUnlock1) ? State::EraseUnlocked1 : State::Read;
}

FlashChip::State FlashChip::fromEraseUnlocked1(const Cycle& c)
{
    return c.is(kUnlockOffset2, proto::kFlashUnlock2) ? State::EraseUnlocked2 : State::Read;
}

FlashChip::State FlashChip::fromEraseUnlocked2(const Cycle& c)
{
    if (!c.is(kUnlockOffset1, proto::kFlashChipErase))
        return State::Read;
    eraseCells();
    busyPolls_ = eraseBusyPolls;
    return State::Erasing;
}

FlashChip::State FlashChip::fromErasing(const Cycle&)
{
    // A busy chip ignores commands until its erase is done.
    return State::Erasing;
}

} // namespace sim
