// Reaching the reader for the EEPROM transfers, whose sectors go through the
// probe module's command channel.
#pragma once

#include "eeprom_sector.h"
#include "probe_module.h"
#include "protocol.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace eeprom {

enum class Reach {
    Ready,       // the probe module's command channel names the reader's drive
    NoDevice,    // no reader, or no drive to send its commands through
    Bootloader,  // the reader runs its bootloader
};

Reach open_reader();

// What a worker logs, in its own words, while it starts a transfer.
struct StartLines {
    QString noDevice;
    QString bootloader;
    QString starting;  // the reader is there and the transfer begins
    QString noInit;    // the init sector could not be sent
};

// Reaches the reader and sends it the init sector, logging as it goes.
// False after the line of the step that failed.
template <class Worker>
bool start(Worker* worker, const StartLines& lines)
{
    switch (open_reader()) {
    case Reach::NoDevice:
        emit worker->log(lines.noDevice);
        return false;
    case Reach::Bootloader:
        emit worker->log(lines.bootloader);
        return false;
    case Reach::Ready:
        break;
    }
    emit worker->log(lines.starting);
    uint8_t sector[proto::kSectorSize];
    build_init(sector);
    if (send_command(sector, proto::kSectorSize) == proto::kSectorSize)
        return true;
    emit worker->log(lines.noInit);
    return false;
}

} // namespace eeprom
