/*
 * The settings tables; each row's index equals its position. Size values are in bytes while the
 * names count bits: 0x80000 bytes is 4 Mbit, and 128 bytes is 1 Kbit.
 */
#include "SizeEntry.h"

const std::array<SizeEntry, 6> romSizeTable = {{
    {0, 0x80000, "4 Mb"},
    {1, 0x100000, "8 Mb"},
    {2, 0x200000, "16 Mb"},
    {3, 0x400000, "32 Mb"},
    {4, 0x800000, "64 Mb"},
    {5, 0x1000000, "128 Mb"},
}};

const std::array<SizeEntry, 5> sramSizeTable = {{
    {0, 0x2000, "64 Kbit"},
    {1, 0x8000, "256 Kbit"},
    {2, 0x20000, "1 Mbit"},
    {3, 0x40000, "2 Mbit"},
    {4, 0x80000, "4 Mbit"},
}};

const std::array<SizeEntry, 3> eepromSizeTable = {{
    {0, 128, "1 Kbit"},
    {1, 1024, "8 Kbit"},
    {2, 2048, "16 Kbit"},
}};

const std::array<SizeEntry, 3> ramTypeTable = {{
    {0, kSaveNone, "NONE"},
    {1, kSaveSram, "SRAM"},
    {2, kSaveEeprom, "EEP"},
}};

const std::array<SizeEntry, 2> burnTypeTable = {{
    {0, BurnStable, "STABLE"},
    {1, BurnFast, "FAST"},
}};
