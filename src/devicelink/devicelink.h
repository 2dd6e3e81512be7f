// The device link as its users see it: the reader's command channel and
// files, discovery, the cartridge command set, the flash-chip detection and
// the footer decoding.
#pragma once

#include "cart_commands.h"
#include "cart_module.h"
#include "crc16.h"
#include "discovery.h"
#include "flash_info.h"
#include "probe_module.h"
#include "protocol.h"
