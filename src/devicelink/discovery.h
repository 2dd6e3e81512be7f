#pragma once

#include <cstdint>

// Finds the first removable drive, in letter order, whose volume label and
// firmware name both begin with the three bytes of `prefix`; drivePath then
// names it. Prints "FW:<name>" for every firmware name read on a drive whose
// label matched.
bool find_drive(const char* prefix);

// Fills `id` (16 bytes) with the reader's device ID: from the information
// block when the reader's name begins "WSC_" (result 1), else through the
// get-ID command (result: what the answer read delivered). 0, with `id` all
// zero, when the block read stopped before the ID's end, the command cannot
// be sent or the answer holds no whole ID.
int read_device_id(uint8_t* id);

// False once the drive that find_drive found no longer holds the reader
// (unplugged, or its drive unmounted); a transfer that failed on a drive
// still there leaves it true.
bool reader_drive_present();
