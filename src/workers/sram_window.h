// The cartridge's SRAM as the two save workers reach it: 64 KB banks shown
// in the window at 0x10000, the bank chosen through port 0xC1.
#pragma once

#include "protocol.h"
#include "reporting.h"

#include <QString>

#include <cstdint>

namespace sram {

// A save of `size` bytes can be moved whole: it is smaller than one bank, or
// a whole number of the banks that the bank register reaches.
bool size_fits(int size);

// Each is true only when the step was carried out whole.
bool select_bank(int bank);
bool read_window(uint8_t* buffer, int length);
bool write_window(const uint8_t* data, int length);

enum class Pass { Done, Failed, Canceled };

// One pass over a save of `size` bytes (size_fits): under one bank it is a
// single step of `size` bytes in bank 0, without a progress report or a look
// at the cancel flag; otherwise one step of 64 KB per bank, each followed by
// its progress report and then by a look at the worker's cancel flag.
// `step(bank, length)` moves the bank once it is selected; when it fails it
// leaves its line in `failure`, as the pass does for a bank it cannot select
// (`noBank` followed by the bank's number).
template <class Worker, class Step>
Pass run_pass(Worker* worker, int size, const QString& noBank, QString& failure, Step step)
{
    const bool banked = size >= proto::kBankSize;
    const int banks = banked ? size / proto::kBankSize : 1;
    for (int i = 0; i < banks; ++i) {
        if (!select_bank(i)) {
            failure = noBank + QString::number(i);
            return Pass::Failed;
        }
        if (!step(i, banked ? proto::kBankSize : size))
            return Pass::Failed;
        if (!banked)
            break;
        emit worker->set_progress((i + 1) * proto::kBankSize, size);
        if (worker->isCanceled.load())
            return Pass::Canceled;
    }
    return Pass::Done;
}

// Ends the run after a pass that did not go through: the failed step's line
// (a cancel logs nothing), then the closing reports. False when the pass
// went through and the run goes on.
template <class Worker>
bool stopped(Worker* worker, Pass pass, const QString& failure)
{
    if (pass == Pass::Done)
        return false;
    if (pass == Pass::Failed)
        emit worker->log(failure);
    reporting::finish(worker, 0);
    return true;
}

} // namespace sram
