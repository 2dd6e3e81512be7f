#include "ReadROMThread.h"

#include "cart_commands.h"
#include "cart_module.h"
#include "cartridge_start.h"
#include "protocol.h"
#include "reporting.h"
#include "run_clock.h"

ReadROMThread::ReadROMThread() = default;

void ReadROMThread::setClock(const RunClock* clock)
{
    clock_ = clock;
}

void ReadROMThread::canceled()
{
    isCanceled.store(1);
}

void ReadROMThread::run()
{
    isCanceled.store(0);

    // The bank register reaches 256 banks of 64 KB: any other size would give
    // an empty image or wrap around the bank numbers, yet end as a success.
    const int banks = romSize / proto::kBankSize;
    if (romSize % proto::kBankSize != 0 || banks < 1 || banks > proto::kBankCount) {
        reporting::fail(this, tr("ROM size error : ") + QString::number(romSize));
        return;
    }
    if (!reporting::start_cartridge(this, tr("Can not found WSC Driver."),
                                    tr("Initialize device error.")))
        return;

    const auto bank = reporting::allocate(this, proto::kBankSize, tr("Not enough memory."));
    if (!bank)
        return;
    emit log(tr("Start dumping,please wait"));

    const Stopwatch stopwatch(clock_ ? *clock_ : monotonicClock());
    platform::OutputFile* image =
        reporting::create_output(this, fileName, tr("Can not create file : "));
    if (!image)
        return;

    // A failed step removes the image before its line and verdict go out:
    // a file of the chosen name keeps what it held.
    const QString writeError = tr("Write error to file : ") + fileName;
    const auto failBank = [&](const QString& message) {
        discard_file(image);
        reporting::fail(this, message);
    };
    const int firstBank = proto::kBankCount - banks;
    for (int i = 0; i < banks; ++i) {
        // Every bank must arrive whole and from the bank asked for: an image
        // with a gap or a repeated bank would pass for a good dump.
        const int number = firstBank + i;
        if (cart_write_port(int(proto::kRomBankAddress), uint16_t(number))
            != proto::kSectorSize)
            return failBank(tr("Can not select ROM bank : ") + QString::number(number));
        if (read_dump_rom(int(proto::kRomWindow), bank.get(), proto::kBankSize)
            != proto::kBankSize)
            return failBank(tr("Read error at ROM bank : ") + QString::number(number));
        if (write_to_file(image, bank.get(), proto::kBankSize) != proto::kBankSize)
            return failBank(writeError);
        emit set_progress((i + 1) * proto::kBankSize, romSize);
        if (isCanceled.load()) {
            // A cancelled dump keeps the banks read so far.
            reporting::keep_output(this, image, writeError);
            reporting::finish(this, 0);
            return;
        }
    }
    if (!reporting::keep_output(this, image, writeError)) {
        reporting::finish(this, 0);
        return;
    }

    const qint64 seconds = stopwatch.elapsed() / 1000;
    emit log(tr("Dump finished, time : ") + QString::number(seconds) + tr("S"));
    reporting::finish(this, 1);
}
