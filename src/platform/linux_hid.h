// The HID layer the program runs on: hidapi's hidraw listing, and the
// reports moved on the hidraw node itself.
#pragma once

#include "hid.h"

#include <memory>
#include <vector>

namespace platform {

// A device's vendor and product id.
struct HidIds {
    int vendorId = 0;
    int productId = 0;
};

// What the Linux HID layer asks the system: the listing, and which device an
// opened node belongs to. The program asks hidapi and the hidraw driver;
// tests hand in fixtures, as a build machine has no hidraw nodes and a test
// must never reach a reader that happens to be plugged in.
class HidSources {
public:
    virtual ~HidSources() = default;
    // Every present HID device; empty when the listing cannot be had.
    virtual std::vector<HidDevice> list() = 0;
    // The ids of the device behind the open node `fd`; false when the node
    // does not tell them.
    virtual bool identify(int fd, HidIds& out) = 0;
};

// This system's own: hidapi's listing, HIDIOCGRAWINFO on the node.
HidSources& systemHidSources();

// The program's HID layer, on this system's own sources.
Hid& linuxHid();

// A layer of its own on `sources` (not owned; must outlive it).
std::unique_ptr<Hid> makeLinuxHid(HidSources& sources);

} // namespace platform
