// One row of a settings table, and the five tables the settings group offers.
// A row's index is also its item index in the combo box that shows the table.
#pragma once

#include "flash_info.h"  // the save-type codes kSave...

#include <array>
#include <cstdint>

struct SizeEntry {
    int32_t index;
    int32_t value;  // bytes, or a type code
    char name[16];  // shown as it stands, never translated
};

extern const std::array<SizeEntry, 6> romSizeTable;
extern const std::array<SizeEntry, 5> sramSizeTable;
extern const std::array<SizeEntry, 3> eepromSizeTable;
extern const std::array<SizeEntry, 3> ramTypeTable;
extern const std::array<SizeEntry, 2> burnTypeTable;

// Burn-type codes, the values of burnTypeTable.
enum BurnType : int32_t { BurnStable = 0, BurnFast = 1 };

// The first row of `table` whose value is `value`, or nullptr.
template <std::size_t N>
const SizeEntry* findByValue(const std::array<SizeEntry, N>& table, int32_t value)
{
    for (const SizeEntry& row : table)
        if (row.value == value)
            return &row;
    return nullptr;
}

// The row at `index`, or nullptr when the index is outside the table.
template <std::size_t N>
const SizeEntry* rowAt(const std::array<SizeEntry, N>& table, int index)
{
    return index >= 0 && std::size_t(index) < N ? &table[std::size_t(index)] : nullptr;
}
