// Reads a mount table in mountinfo form through libmount.
#pragma once

#include "drive_sources.h"

namespace platform {

// `path` is /proc/self/mountinfo or a file of the same form. Lines libmount
// cannot read are skipped. False when the file cannot be read.
bool readMountTable(const std::string& path, std::vector<Mount>& out);

} // namespace platform
