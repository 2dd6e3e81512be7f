// File operations on ordinary paths of this system, shared by every backend:
// the reader's files once a drive path has been resolved, and the workers'
// own image and save files.
#pragma once

#include "platform.h"

namespace platform::native {

// What reads past the file cache must be aligned to on one device: file
// offsets and lengths, and the buffer's address. Zero while not yet known.
struct DirectAlignment {
    uint64_t offset = 0;
    size_t memory = 0;
};

// Same contracts as the Backend members of the same names. An uncached read
// learns the alignment from the file it opens; with `alignment` it takes it
// from there once known and leaves what it learned there, so files of one
// device ask the system only once.
int64_t readFile(const std::string& path, uint64_t offset, void* buffer, size_t length,
                 bool uncached, DirectAlignment* alignment = nullptr);
int64_t writeWholeFile(const std::string& path, const void* data, size_t length);
File* createFile(const std::string& path);
int64_t writeFile(File* file, const void* data, size_t length);
void closeFile(File* file);

} // namespace platform::native
