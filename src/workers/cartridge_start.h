// The start that every operation on the reader's drive shares: find the
// reader by its volume label and firmware name ("WSC", else "GEN"), then
// initialise the cartridge.
#pragma once

#include "cart_commands.h"
#include "cart_module.h"
#include "discovery.h"
#include "protocol.h"
#include "reporting.h"

#include <QString>

namespace reporting {

// False once the run has ended with the worker's own line for the step that
// failed: `noReader` or `noInit`.
template <class Worker>
bool start_cartridge(Worker* worker, const QString& noReader, const QString& noInit)
{
    if (!find_drive("WSC") && !find_drive("GEN")) {
        fail(worker, noReader);
        return false;
    }
    // A sector that reached the reader only in part is no init command.
    if (cart_init() != proto::kSectorSize) {
        fail(worker, noInit);
        return false;
    }
    return true;
}

// The file that a read operation fills, created or emptied; null once the
// run has ended with `cannotCreate` followed by the name.
template <class Worker>
platform::File* create_output(Worker* worker, const QString& fileName, const QString& cannotCreate)
{
    platform::File* file = create_file(fileName.toLocal8Bit().constData());
    if (!file)
        fail(worker, cannotCreate + fileName);
    return file;
}

} // namespace reporting
