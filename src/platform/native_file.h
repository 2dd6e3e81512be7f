// File operations on ordinary paths of this system, shared by every backend:
// the reader's files once a drive path has been resolved, and the workers'
// own image and save files.
#pragma once

#include "platform.h"

namespace platform::native {

// Same contracts as the Backend members of the same names.
int64_t readFile(const std::string& path, uint64_t offset, void* buffer, size_t length,
                 bool uncached);
int64_t writeWholeFile(const std::string& path, const void* data, size_t length);
File* createFile(const std::string& path);
int64_t writeFile(File* file, const void* data, size_t length);
void closeFile(File* file);

} // namespace platform::native
