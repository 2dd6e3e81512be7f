// The HID layer the program runs on: hidapi's hidraw listing, and the
// reports moved on the hidraw node itself.
#pragma once

#include "hid.h"

namespace platform {

Hid& linuxHid();

} // namespace platform
