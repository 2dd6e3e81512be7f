/*
 * Holds the HID layer a test installed and hands it out, else the Linux one.
 */
#include "hid.h"

#include "linux_hid.h"

#include <atomic>

namespace platform {

namespace {
// Atomic, so hid() and setHid() may run on different threads without a data race.
std::atomic<Hid*> installed{nullptr};
}

Hid& hid()
{
    Hid* h = installed.load();
    return h ? *h : linuxHid();
}

void setHid(Hid* h)
{
    installed.store(h);
}

} // namespace platform
