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

// The file that a read operation fills, new and empty beside the chosen
// one; null once the run has ended with `cannotCreate` followed by the name.
template <class Worker>
platform::OutputFile* create_output(Worker* worker, const QString& fileName,
                                    const QString& cannotCreate)
{
    platform::OutputFile* file = create_file(fileName.toLocal8Bit().constData());
    if (!file)
        fail(worker, cannotCreate + fileName);
    return file;
}

// Puts what a read operation wrote in the place of the chosen file. False
// once `writeError` has been logged: the file did not reach the disk under
// its name, and a file of that name keeps its contents.
template <class Worker>
bool keep_output(Worker* worker, platform::OutputFile* file, const QString& writeError)
{
    if (close_file(file))
        return true;
    emit worker->log(writeError);
    return false;
}

} // namespace reporting
