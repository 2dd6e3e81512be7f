// The probe module's command channel and files: everything addressed through
// the drive root that the device probe found ("X:\"), in UTF-16 paths.
#pragma once

#include <cstdint>

// The reader's drive root, "X:\"; empty when no drive root is known (before
// the probe, or after it found the reader over HID).
extern char16_t rootPath[4];

// Points the command channel at drive "X:" (the form find_drive leaves in
// drivePath): rootPath becomes "X:\". Anything else empties rootPath and
// gives false.
bool set_root_path(const char* drive);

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
// Writes `length` bytes as a file that takes the place of `path` only once
// they are all on the disk (see output_file.h): `length` then, else 0, and a
// file of that name keeps its contents.
int write_local_file(const char16_t* path, const void* buffer, int length);

// ---- the device probe ------------------------------------------------------

// The name that the reader reports, at most 63 characters, NUL-terminated;
// empty after a failed probe.
extern char16_t deviceName[64];
// The reported name begins with the four bytes "BOOT": the bootloader runs.
extern bool bootMode;
// True: the last probe found the reader over HID (rootPath is then empty);
// false: as a drive.
extern bool hidMode;

// Looks for the reader over HID first, then as the first removable drive,
// and fills the state above. False when neither road found one; rootPath is
// then empty too.
bool open_device();

// ---- the HID transport -----------------------------------------------------

// Closes the devices opened before, then opens up to `maxDevices` present
// HID devices that match; a filter of 0 or less matches every device. Each
// device is opened once however many usages it lists. The number opened.
int hid_open(int maxDevices, int vendorId, int productId, int usagePage, int usage);
// One input report of device `deviceIndex`: its payload, at most `length`
// bytes, into `buffer`. Payload bytes copied; 0 after `timeoutMs` without a
// report (`buffer` untouched); -1 on an error (a failure of the system is
// printed by print_last_error).
int hid_recv(int deviceIndex, void* buffer, int length, int timeoutMs);
// `length` bytes of `buffer` as the payload of one output report. Payload
// bytes written, or -1 on an error. The system bounds a write itself (on
// Linux about 5 s), so `timeoutMs` does not shorten it.
int hid_send(int deviceIndex, const void* buffer, int length, int timeoutMs);
// Prints "err <code>: <text>" for this thread's last failed HID transfer.
void print_last_error();
