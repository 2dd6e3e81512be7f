// The closing reports that every cartridge worker's run ends with. The five
// worker classes share no base class, so these are written once as templates
// over the class's own signals.
#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace reporting {

// The last two reports of a run: a full bar, then the verdict.
template <class Worker>
void finish(Worker* worker, int verdict)
{
    emit worker->set_progress(1, 1);
    emit worker->error(verdict);
}

// A step failed: one log line that says what, then the closing reports.
template <class Worker>
void fail(Worker* worker, const QString& message)
{
    emit worker->log(message);
    finish(worker, 0);
}

// A run's buffer of `size` bytes; null once the run has ended with
// `noMemory` when it cannot be had.
template <class Worker>
std::unique_ptr<uint8_t[]> allocate(Worker* worker, size_t size, const QString& noMemory)
{
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer)
        fail(worker, noMemory);
    return buffer;
}

} // namespace reporting
