#include "sim_flash.h"

#include "protocol.h"

#include <cstring>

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
// The chip's address whose reads show the status while it erases.
constexpr uint32_t kStatusAddress = 0;

} // namespace

FlashChip::FlashChip(uint8_t maker, uint8_t device, QByteArray& cells, int size)
    : maker_(maker), device_(device), cells_(cells), size_(size)
{
    Q_ASSERT(size >= proto::kBankSize && size <= kBankSpaceBytes && (size & (size - 1)) == 0);
}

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

uint32_t FlashChip::chipAddress(int bank, uint32_t offset) const
{
    return (uint32_t(bank) * proto::kBankSize + offset) % uint32_t(size_);
}

uint8_t FlashChip::cell(uint32_t address) const
{
    // Until the chip is erased or programmed, the ROM the test gave sits at
    // its top and the cells below it read erased.
    const int64_t at = int64_t(address) - (size_ - cells_.size());
    return at < 0 ? proto::kFlashErased : uint8_t(cells_[int(at)]);
}

uint8_t FlashChip::shownByte(uint32_t address) const
{
    if (state_ == State::Erasing) {
        if (address != kStatusAddress)
            return cell(address);
        return uint8_t(kStatusEraseBegun | ((busyPolls_ & 1) ? kStatusToggle : 0));
    }
    if (address & 1)
        return 0;
    switch ((address % kIdPatternBytes) / 2) {
    case kIdMakerWord:
        return maker_;
    case kIdDeviceWord:
        return device_;
    default:
        return 0;
    }
}

uint8_t FlashChip::read(int bank, uint32_t offset) const
{
    const uint32_t address = chipAddress(bank, offset);
    return showsCells() ? cell(address) : shownByte(address);
}

void FlashChip::read(int bank, uint32_t offset, uint8_t* out, size_t length) const
{
    // A whole bank of cells is the common case (every bank read back): copy
    // it in one go.
    const int64_t at = int64_t(chipAddress(bank, offset)) - (size_ - cells_.size());
    if (showsCells() && at >= 0 && at + int64_t(length) <= cells_.size()) {
        std::memcpy(out, cells_.constData() + at, length);
        return;
    }
    for (size_t i = 0; i < length; ++i)
        out[i] = read(bank, offset + uint32_t(i));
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
    const uint32_t address = romOffset % uint32_t(size_);
    if (!showsCells() || length < 0 || address + uint32_t(length) > uint32_t(size_))
        return false;
    coverWholeChip();
    auto* cell = reinterpret_cast<uint8_t*>(cells_.data()) + address;
    bool clearedOnly = true;
    for (int i = 0; i < length; ++i) {
        clearedOnly = clearedOnly && (data[i] & ~cell[i]) == 0;
        cell[i] &= data[i];
    }
    return clearedOnly;
}

void FlashChip::eraseCells()
{
    cells_.fill(char(proto::kFlashErased), size_);
}

void FlashChip::coverWholeChip()
{
    // A ROM of fewer bytes sits at the chip's top, erased cells below it; of
    // a larger one the chip holds the top.
    if (cells_.size() < size_)
        cells_.prepend(QByteArray(size_ - cells_.size(), char(proto::kFlashErased)));
    else if (cells_.size() > size_)
        cells_ = cells_.right(size_);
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
