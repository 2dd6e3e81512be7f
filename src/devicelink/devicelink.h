// The device link as its users see it: the reader's command channel and
// files, discovery, the HID transport and device probe, the bootloader and
// cartridge command sets, the flash writes and their cipher step, the
// flash-chip detection and the footer decoding.
#pragma once

#include "boot_commands.h"
#include "cart_commands.h"
#include "cart_module.h"
#include "cipher.h"
#include "crc16.h"
#include "discovery.h"
#include "flash_info.h"
#include "page_crc.h"
#include "flash_write.h"
#include "probe_module.h"
#include "boot_protocol.h"
#include "protocol.h"
