#include "eeprom_link.h"

#include "cart_module.h"
#include "discovery.h"
#include "probe_module.h"

namespace eeprom {

Reach open_reader()
{
    if (!open_device())
        return Reach::NoDevice;
    if (bootMode)
        return Reach::Bootloader;
    if (hidMode) {
        // Found over HID, the probe leaves no drive root, and HID carries no
        // cartridge commands: they go through the reader's drive, found the
        // way every cartridge command finds it.
        if (!find_drive("WSC") && !find_drive("GEN"))
            return Reach::NoDevice;
        if (!set_root_path(drivePath))
            return Reach::NoDevice;
    }
    return Reach::Ready;
}

} // namespace eeprom
