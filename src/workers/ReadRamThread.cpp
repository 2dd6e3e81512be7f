#include "ReadRamThread.h"

#include "cart_module.h"
#include "cartridge_start.h"
#include "eeprom_link.h"
#include "eeprom_sector.h"
#include "probe_module.h"
#include "protocol.h"
#include "reporting.h"
#include "sram_window.h"

#include <QElapsedTimer>

#include <cstring>

namespace {
constexpr int kSaveSram = 1;
}

ReadRamThread::ReadRamThread() = default;

void ReadRamThread::canceled()
{
    isCanceled.store(1);
}

void ReadRamThread::run()
{
    isCanceled.store(0);

    if (ramSize <= 0) {
        reporting::fail(this, tr("Error save size."));
        return;
    }
    if (ramType != kSaveSram) {
        reporting::finish(this, read_eeprom());
        return;
    }
    read_sram();
}

void ReadRamThread::read_sram()
{
    // Only whole banks are read: any other size would leave the file short
    // of what was asked, yet end as a success.
    if (!sram::size_fits(ramSize)) {
        reporting::fail(this, tr("Save size not supported : ") + QString::number(ramSize));
        return;
    }
    if (!reporting::start_cartridge(this, tr("Can not found WSC Driver."),
                                    tr("Initialize device error.")))
        return;
    const auto bank = reporting::allocate(this, proto::kBankSize, tr("Not enough memory."));
    if (!bank)
        return;
    emit log(tr("Start reading,please wait"));

    QElapsedTimer stopwatch;
    stopwatch.start();
    platform::OutputFile* save =
        reporting::create_output(this, fileName, tr("Can not create file : "));
    if (!save)
        return;
    const QString writeError = tr("Write error to file : ") + fileName;
    QString failure;
    const sram::Pass pass = sram::run_pass(
        this, ramSize, tr("Can not select SRAM bank : "), failure, [&](int i, int length) {
            if (!sram::read_window(bank.get(), length)) {
                failure = tr("Read error at SRAM bank : ") + QString::number(i);
                return false;
            }
            if (write_to_file(save, bank.get(), length) != length) {
                failure = writeError;
                return false;
            }
            return true;
        });
    // A failed read leaves a file of the chosen name as it was; a cancelled
    // one keeps the banks read so far.
    if (pass == sram::Pass::Failed) {
        discard_file(save);
    } else if (!reporting::keep_output(this, save, writeError)) {
        reporting::finish(this, 0);
        return;
    }
    if (sram::stopped(this, pass, failure))
        return;

    emit log(tr("Read finished, time : ") + QString::number(stopwatch.elapsed()) + tr("ms"));
    reporting::finish(this, 1);
}

int ReadRamThread::read_eeprom()
{
    // The answer area ends at 8192 bytes: a larger save cannot come whole.
    uint8_t save[proto::kAnswerAreaSize];
    if (ramSize > int(sizeof save)) {
        emit log(tr("Save size not supported : ") + QString::number(ramSize));
        return 0;
    }
    if (!eeprom::start(this, {tr("Can not open device."), tr("Device in bootloader mode."),
                              tr("Start reading,please wait..."), tr("Initialize device error.")}))
        return 0;
    emit set_progress(1, ramSize);

    // The command sector, then for a save under 1 KB the whole 1024-byte
    // answer block it is cut from.
    uint8_t work[proto::kBounceSize];
    eeprom::build_read(work, ramSize);
    // Whatever the answer did not deliver must not reach the file.
    bool whole = send_command(work, proto::kSectorSize) == proto::kSectorSize;
    if (whole && ramSize < proto::kBounceSize) {
        whole = read_response(proto::kAnswerOffset, work, proto::kBounceSize) >= ramSize;
        if (whole)
            std::memcpy(save, work, size_t(ramSize));
    } else if (whole) {
        whole = read_response(proto::kAnswerOffset, save, ramSize) >= ramSize;
    }
    if (!whole) {
        emit log(tr("EEPROM read error."));
        return 0;
    }
    emit set_progress(1, 1);
    emit log(tr("Read finished."));

    // The name goes to the file call whole, however long it is.
    const auto* path = reinterpret_cast<const char16_t*>(fileName.utf16());
    if (write_local_file(path, save, ramSize) != ramSize) {
        emit log(tr("Write error to file : ") + fileName);
        return 0;
    }
    return 1;
}
