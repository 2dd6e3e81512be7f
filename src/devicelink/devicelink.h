// The device link as its users see it: the reader's command channel and
// files, discovery, and the cartridge command set.
#pragma once

#include "cart_commands.h"
#include "cart_module.h"
#include "crc16.h"
#include "discovery.h"
#include "probe_module.h"
#include "protocol.h"
