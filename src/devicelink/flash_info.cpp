#include "flash_info.h"

#include "cart_commands.h"
#include "protocol.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr FlashCycle kAutoselectEntry[] = {
    {proto::kFlashUnlockAddress1, proto::kFlashUnlock1},
    {proto::kFlashUnlockAddress2, proto::kFlashUnlock2},
    {proto::kFlashUnlockAddress1, proto::kFlashAutoselect},
};

// What a window without a flash chip in ID mode tends to show first: an
// erased or absent ROM.
constexpr uint16_t kEmptyWindowWords[] = {0x0000, 0xFFFF};

template <typename Table, typename Match>
const typename Table::value_type* find_row(const Table& table, Match match)
{
    const auto it = std::find_if(table.begin(), table.end(), match);
    return it == table.end() ? nullptr : &*it;
}

} // namespace

bool send_flash_cycles(const FlashCycle* cycles, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (cart_write_mem(int(cycles[i].address), cycles[i].value) != proto::kSectorSize)
            return false;
    return true;
}

int detect_flash(FlashInfo* info)
{
    if (!info)
        return 0;
    info->valid = false;
    cart_write_port(int(proto::kRomBankAddress), proto::kLastRomBank);
    // A cycle that does not arrive shows in the ID read: nothing to act on.
    send_flash_cycles(kAutoselectEntry, std::size(kAutoselectEntry));
    // A failed read leaves the block zeroed, which never passes for an ID.
    uint8_t block[proto::kFlashIdBlockSize] = {};
    cart_read_rom(int(proto::kFlashIdAddress), block, sizeof block);
    // Leave autoselect mode whatever the read gave: a chip left there would
    // show its ID instead of its contents to every later read.
    cart_write_mem(int(proto::kFlashResetAddress), proto::kFlashReadReset);
    return decode_flash_id(block, sizeof block, info);
}

int decode_flash_id(const uint8_t* block, int length, FlashInfo* info)
{
    if (!info)
        return 0;
    info->valid = false;
    if (!block || length < proto::kFlashIdRepeatOffset + proto::kFlashIdCompareLength)
        return 0;
    if (std::memcmp(block, block + proto::kFlashIdRepeatOffset, proto::kFlashIdCompareLength))
        return 0;
    const uint16_t first = uint16_t(block[0] | block[1] << 8);
    if (std::find(std::begin(kEmptyWindowWords), std::end(kEmptyWindowWords), first)
        != std::end(kEmptyWindowWords))
        return 0;

    const uint8_t maker = block[proto::kFlashIdMakerOffset];
    const uint8_t device = block[proto::kFlashIdDeviceOffset];
    info->valid = true;
    info->size = 0;
    info->speedClass = 0;
    const FlashChipRow* chip = find_row(kFlashChips, [&](const FlashChipRow& row) {
        return row.makerId == maker && row.deviceId == device;
    });
    if (chip) {
        info->size = chip->size;
        info->speedClass = chip->speedClass;
    } else {
        info->makerId = maker;
        info->deviceId = device;
    }
    return 1;
}

int parse_header(const uint8_t* footer, GameInfo* info)
{
    if (!footer || !info)
        return 0;
    const uint8_t romCode = footer[proto::kFooterRomSizeOffset];
    const uint8_t saveCode = footer[proto::kFooterSaveOffset];
    const RomSizeRow* rom =
        find_row(kRomSizes, [&](const RomSizeRow& row) { return row.code == romCode; });
    const SaveCodeRow* save =
        find_row(kSaveCodes, [&](const SaveCodeRow& row) { return row.code == saveCode; });
    info->romSize = rom ? rom->romSize : 0;
    info->ramSize = save ? save->ramSize : 0;
    info->ramType = save ? save->ramType : kSaveNone;
    return 0;
}
