#include "WriteRamThread.h"

#include "cart_module.h"
#include "cartridge_start.h"
#include "eeprom_link.h"
#include "eeprom_sector.h"
#include "probe_module.h"
#include "protocol.h"
#include "reporting.h"
#include "sram_window.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

WriteRamThread::WriteRamThread() = default;

void WriteRamThread::canceled()
{
    isCanceled.store(1);
}

void WriteRamThread::run()
{
    isCanceled.store(0);

    if (fileSize <= 0) {
        reporting::fail(this, tr("Error file size."));
        return;
    }
    if (fileSize <= proto::kEepromLargestSave) {
        reporting::finish(this, write_eeprom());
        return;
    }
    write_sram();
}

void WriteRamThread::write_sram()
{
    // Only whole banks are written: the rest of any other size would be left
    // out while the cartridge's save is already overwritten.
    if (!sram::size_fits(fileSize)) {
        reporting::fail(this, tr("File size not supported : ") + QString::number(fileSize));
        return;
    }
    if (!reporting::start_cartridge(this, tr("Can not found WSC Driver."),
                                    tr("Initialize device error.")))
        return;
    // The first half carries a bank to or from the cartridge, the second the
    // file's bank for the check.
    const auto buffer = reporting::allocate(this, 2 * proto::kBankSize, tr("Not enough memory."));
    if (!buffer)
        return;
    uint8_t* const cartridge = buffer.get();
    uint8_t* const fromFile = buffer.get() + proto::kBankSize;
    emit log(tr("Start writing,please wait"));
    emit set_progress(0, 1);
    QElapsedTimer stopwatch;
    stopwatch.start();

    // Every byte sent or compared must have come from the file.
    QString failure;
    const auto readFile = [&](int bank, uint8_t* into, int length) {
        const QByteArray path = fileName.toLocal8Bit();
        if (read_file_at(path.constData(), into, proto::kBankSize, bank * proto::kBankSize) >= length)
            return true;
        failure = tr("Can not read file : ") + fileName;
        return false;
    };
    const QString noBank = tr("Can not select SRAM bank : ");
    sram::Pass pass = sram::run_pass(this, fileSize, noBank, failure, [&](int i, int length) {
        if (!readFile(i, cartridge, length))
            return false;
        if (sram::write_window(cartridge, length))
            return true;
        failure = tr("Write error at SRAM bank : ") + QString::number(i);
        return false;
    });
    if (sram::stopped(this, pass, failure))
        return;
    emit log(tr("Writing finished, time : ") + QString::number(stopwatch.elapsed()) + tr("ms"));

    emit set_progress(0, 1);
    emit log(tr("Start checking,please wait"));
    bool same = true;
    if (verify) {
        // A save under one bank is taken from its file before the cartridge
        // is read back; a banked pass reads each bank back first.
        const bool banked = fileSize >= proto::kBankSize;
        pass = sram::run_pass(this, fileSize, noBank, failure, [&](int i, int length) {
            if (!banked && !readFile(i, fromFile, length))
                return false;
            if (!sram::read_window(cartridge, length)) {
                failure = tr("Read error at SRAM bank : ") + QString::number(i);
                return false;
            }
            if (banked && !readFile(i, fromFile, length))
                return false;
            if (std::memcmp(cartridge, fromFile, size_t(length)) != 0) {
                emit log(tr("Check error, bolock  :") + QString::number(i * proto::kBankSize));
                same = false;
            }
            return true;
        });
        if (sram::stopped(this, pass, failure))
            return;
    }
    // A save that does not match its file is no success.
    reporting::finish(this, same ? 1 : 0);
}

int WriteRamThread::write_eeprom()
{
    if (!eeprom::start(this, {tr("Can not open device."), tr("Device in bootloader mode."),
                              tr("Start writing,please wait..."), tr("Initialize device error.")}))
        return 0;

    // The name goes to the file call whole, however long it is; the
    // cartridge gets nothing that did not come from the file.
    const auto* path = reinterpret_cast<const char16_t*>(fileName.utf16());
    uint8_t file[proto::kEepromLargestSave];  // run() sends no larger file this way
    if (fileSize > int(sizeof file) || read_local_file(path, file, fileSize, 0) != fileSize) {
        emit log(tr("Can not read file : ") + fileName);
        return 0;
    }
    emit set_progress(1, fileSize);

    uint8_t sector[proto::kSectorSize];
    const int chunk = eeprom::chunk_size(fileSize);
    const int chunks = (fileSize + chunk - 1) / chunk;
    for (int offset = 0; offset < fileSize; offset += chunk) {
        eeprom::build_write(sector, fileSize, offset, file + offset,
                            std::min(chunk, fileSize - offset));
        if (send_command(sector, proto::kSectorSize) != proto::kSectorSize) {
            emit log(tr("EEPROM write error at offset : ") + QString::number(offset));
            return 0;
        }
        emit set_progress(offset / chunk + 1, chunks);
    }
    emit set_progress(1, 1);
    emit log(tr("Write finished."));
    return 1;
}
