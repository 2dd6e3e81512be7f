// The cartridge module's command channel and files: everything addressed
// through the drive that find_drive found last ("X:"), in 8-bit paths.
#pragma once

#include "output_file.h"
#include "platform.h"

#include <cstdint>

// Drive letter and colon of the reader's drive, set by find_drive.
extern char drivePath[3];
// Bounce buffer of read_dmp and read_dump_rom; find_drive leaves the
// firmware name in it and read_device_id the ID answer.
extern uint8_t answerBuffer[1024];

// Stamps `length` / 512 sectors and writes them as the whole of X:\CMD.CMD.
// Bytes written, 0 when the file cannot be created (or length is 0).
int write_command_batch(uint8_t* buffer, int length);
// Reads of the answer file and of the memory file (offset = cartridge
// address); lengths below 1024 bounce through answerBuffer.
int read_dmp(int offset, void* buffer, int length);
int read_dump_rom(int offset, void* buffer, int length);

// Uncached read of a file; bytes read, 0 when it cannot be opened.
int read_file_at(const char* path, void* buffer, int length, int offset);
// Creates or overwrites `path` with `length` bytes; bytes written, 0 when
// the file cannot be created.
int write_file_all(const char* path, const void* buffer, int length);

// The workers' own output files, written beside the file of the chosen name
// and put in its place only by close_file (see output_file.h).
platform::OutputFile* create_file(const char* path);
int write_to_file(platform::OutputFile* handle, const void* buffer, int length);
// Puts the file in the place of the chosen one: 1 once it is on the disk
// under that name, 0 when it is not (a file of that name then keeps its
// contents).
int close_file(platform::OutputFile* handle);
// Removes what was written; a file of the chosen name keeps its contents.
void discard_file(platform::OutputFile* handle);

namespace cart_module {
// "X:\NAME" on the reader's drive.
std::string reader_file(const char* name);
}
