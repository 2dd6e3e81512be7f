// The general cartridge commands (class 0x0A) and the cartridge address
// space as the reader serves it. A caller runs find_drive first.
#pragma once

#include <cstdint>

// Bytes written to CMD.CMD (512 per sector), 0 when it could not be written.
int cart_init();
int cart_write_port(int address, uint16_t value);
int cart_write_mem(int address, uint16_t value);

// The 16-bit word at `address`, low byte first in the answer; kReadWordFailed
// when the read command was not written whole or fewer than 2 answer bytes
// arrived, since the answer file would still hold an earlier command's
// answer. Its low byte is 0xFF like an erased cell's: test for it first.
constexpr int kReadWordFailed = -1;
int cart_read_word(int address);
// One read command of 0..8192 bytes; what the answer read delivered. Larger
// lengths send nothing and give 0: the answer area holds 8192 bytes. A
// command that cannot be written gives 0 and a zeroed buffer.
int cart_read_block(int address, void* buffer, int length);
// Any length, split into read commands of 8192 bytes. Below 8192 bytes the
// result of that one read; otherwise the bytes the pieces' answers
// delivered, `length` when all arrived whole.
int cart_read_mem(int address, void* buffer, int length);
// One batch of memory-write sectors of up to 500 data bytes each; bytes
// written, 0 when nothing could be sent.
int cart_write_sram(int address, const void* data, int length);
// Straight from the memory file, no command.
int cart_read_rom(int address, void* buffer, int length);
