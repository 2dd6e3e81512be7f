// The backend the program runs on: drives from ZARVO_DRIVES or the mount
// table, files through platform::native.
#pragma once

#include "platform.h"

namespace platform {

Backend& linuxBackend();

} // namespace platform
