// The reader's bootloader commands, over the road the last open_device found:
// HID reports when hidMode is set, else command sectors on the reader's drive.
#pragma once

#include <cstdint>

// HID: 1. Drive: bytes written to CMD.CMD (512), 0 when it cannot be written.
int boot_erase_page(uint32_t address);
// HID: the 32-bit checksum's bit pattern; drive: 0..65535. 0 when no answer
// came, and on the drive also when the request could not be written.
int boot_page_crc(uint32_t address);
// Pieces of 56 bytes (HID, result 1) or one batch of sectors of 256 bytes
// (drive, bytes written). 0 for a negative length, for no data, or for more
// than one batch can carry.
int boot_write(uint32_t address, const uint8_t* data, int length);
// Drive only: bytes written, 512 or 0.
int boot_update_init();
// `mode` 1 restarts into the bootloader, 0 into the application. HID: 1;
// drive: bytes written by the second sector, 512 or 0.
int reboot_device(uint8_t mode);
