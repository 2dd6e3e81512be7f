// The probe module's command channel and files: everything addressed through
// the drive root that the device probe found ("X:\"), in UTF-16 paths.
#pragma once

#include <cstdint>

// The reader's drive root, "X:\"; empty when no drive root is known (before
// the probe, or after it found the reader over HID).
extern char16_t rootPath[4];

// Stamps `length` / 512 sectors and writes them as the whole of X:\CMD.CMD.
// Bytes written; 0 when the file cannot be created or no drive root is set.
int write_command_file(uint8_t* data, int length);
int send_command(uint8_t* data, int length);
// Read of the answer file; lengths up to 1024 bounce through a buffer of the
// call. 0 when no drive root is set.
int read_response(int offset, void* buffer, int length);

// Uncached read; 0 for a null buffer (without opening) or when the file
// cannot be opened.
int read_file_direct(const char16_t* path, void* buffer, int length, int offset);
// Ordinary cached read of the workers' own files; the same results.
int read_local_file(const char16_t* path, void* buffer, int length, int offset);
// Creates or overwrites `path`; bytes written, 0 when it cannot be created.
int write_local_file(const char16_t* path, const void* buffer, int length);
