// The checksums the reader's bootloader reports for a page of its flash, and
// that a firmware image's pages are checked against.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16/XMODEM over all `length` bytes (the drive road's answer):
// 1024 bytes of 0xFF give 0xC084.
uint16_t page_crc16(const uint8_t* data, size_t length);
// CRC-32, reflected polynomial 0xEDB88320, initial value and final XOR
// 0xFFFFFFFF (the HID road's answer).
uint32_t page_crc32(const uint8_t* data, size_t length);
