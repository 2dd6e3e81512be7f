// The backend the program runs on: drives from ZARVO_DRIVES or the mount
// table, files through platform::native.
#pragma once

#include "drive_sources.h"
#include "platform.h"

#include <memory>

namespace platform {

// The program's backend, on this system's own drive sources.
Backend& linuxBackend();

// A backend of its own on `sources` (not owned; must outlive it).
std::unique_ptr<Backend> makeLinuxBackend(DriveSources& sources);

} // namespace platform
