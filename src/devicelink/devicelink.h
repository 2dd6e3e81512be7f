// The device link as its users see it: the reader's command channel and
// files, discovery, the cartridge command set, the flash writes and their
// cipher step, the flash-chip detection and the footer decoding.
#pragma once

#include "cart_commands.h"
#include "cart_module.h"
#include "cipher.h"
#include "crc16.h"
#include "discovery.h"
#include "flash_info.h"
#include "flash_write.h"
#include "probe_module.h"
#include "protocol.h"
