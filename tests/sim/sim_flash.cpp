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

} // namespace

const FlashChip::StepRow FlashChip::kSteps[] = {
    {State::Read, &FlashChip::fromRead},
    {State::Unlocked1, &FlashChip::fromUnlocked1},
    {State::Unlocked2, &FlashChip::fromUnlocked2},
    {State::Autoselect, &FlashChip::fromAutoselect},
};

bool FlashChip::Cycle::is(uint32_t address, uint16_t value) const
{
    return offset == address && command == value;
}

uint8_t FlashChip::idByte(uint32_t offset) const
{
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
    return c.is(kUnlockOffset1, proto::kFlashAutoselect) ? State::Autoselect : State::Read;
}

FlashChip::State FlashChip::fromAutoselect(const Cycle& c)
{
    // Only the reset, at any address, ends identification.
    return c.command == proto::kFlashReadReset ? State::Read : State::Autoselect;
}

} // namespace sim
