#include "WriteFlashThread.h"

#include "cart_commands.h"
#include "cart_module.h"
#include "cipher.h"
#include "discovery.h"
#include "flash_info.h"
#include "flash_write.h"
#include "protocol.h"
#include "reporting.h"
#include "run_clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct WriteForSpeed {
    int32_t speedClass;
    const FlashWriteMode* mode;
};

// The faster writes for the chips that keep up with them; every other chip,
// an unknown one included, takes the stable write.
constexpr WriteForSpeed kWritesBySpeed[] = {
    {kFlashSpeedHigh, &kFlashWriteHigh},
    {kFlashSpeedFast, &kFlashWriteFast},
};

constexpr qint64 kEraseLimitMs = 80000;
// After a poll that failed: a drive that fails at once would otherwise be
// asked again and again at full speed for the whole time limit.
constexpr int kFailedPollPauseMs = 5;
constexpr qint64 kBankWriteLimitMs = 5000;
constexpr qint64 kMsPerSecond = 1000;
constexpr uint16_t kEraseBank = 0;
// The current file bank, then the same bank read back from the cartridge.
constexpr int kWorkBufferSize = 2 * proto::kBankSize;

const FlashWriteMode& chooseWrite(bool stable, int32_t speedClass)
{
    if (stable)
        return kFlashWriteStable;
    const auto* row = std::find_if(std::begin(kWritesBySpeed), std::end(kWritesBySpeed),
                                   [&](const WriteForSpeed& r) { return r.speedClass == speedClass; });
    return row == std::end(kWritesBySpeed) ? kFlashWriteStable : *row->mode;
}

// One run of the worker. Every step returns false once it has ended the run
// with its reports.
class FlashRun {
    Q_DECLARE_TR_FUNCTIONS(WriteFlashThread)

public:
    FlashRun(WriteFlashThread& worker, const RunClock& clock) : w_(worker), clock_(clock) {}

    void run()
    {
        FlashInfo chip{};
        if (!imageUsable() || !cartridgeReady(chip) || !imageFitsChip(chip) || !keyCipher()
            || !erase())
            return;
        if (!program(chooseWrite(w_.stable, chip.speedClass)))
            return;
        bool matches = true;
        if (w_.verify && !verify(matches))
            return;
        // A cartridge that does not hold the image must not pass for one.
        reporting::finish(&w_, matches ? 1 : 0);
    }

private:
    bool fail(const QString& message)
    {
        reporting::fail(&w_, message);
        return false;
    }

    bool cancelled()
    {
        if (!w_.isCanceled.load())
            return false;
        reporting::finish(&w_, 0);
        return true;
    }

    // Refused while the cartridge is untouched: an image whose every bank
    // cannot be programmed would leave it erased or cut short, yet end as
    // a success.
    bool imageUsable()
    {
        const int size = w_.fileSize;
        if (size <= 0)
            return fail(tr("Error file size."));
        if (size % proto::kBankSize != 0)
            return fail(tr("File size is not a multiple of 64 KB : ") + QString::number(size));
        bankCount_ = size / proto::kBankSize;
        if (bankCount_ > proto::kBankCount)
            return fail(tr("File too large (over 16 MB) : ") + QString::number(size));
        firstBank_ = proto::kBankCount - bankCount_;
        uint8_t probe = 0;
        if (read_file_at(path(), &probe, sizeof probe, 0) != int(sizeof probe))
            return fail(tr("Can not open file : ") + w_.fileName);
        if (read_file_at(path(), &probe, sizeof probe, size - 1) != int(sizeof probe))
            return fail(tr("File shorter than expected : ") + w_.fileName);
        return true;
    }

    bool cartridgeReady(FlashInfo& chip)
    {
        if (!find_drive("WSC"))
            return fail(tr("Can not found WSC Driver."));
        if (cart_init() != proto::kSectorSize)
            return fail(tr("Initialize device error."));
        if (detect_flash(&chip) == 0)
            return fail(tr("Can not flash rewriteable wsc cartridge."));
        return true;
    }

    // The bank lines above a known chip's size are not wired: the banks
    // beyond it would land on banks already programmed. The size of a chip
    // that the table does not hold (0) is not known, so nothing is refused.
    bool imageFitsChip(const FlashInfo& chip)
    {
        if (chip.size == 0 || w_.fileSize <= chip.size)
            return true;
        return fail(tr("File too large for the flash chip : ") + QString::number(w_.fileSize)
                    + tr(", chip size : ") + QString::number(chip.size));
    }

    // Before the erase: a reader whose key cannot be had leaves the
    // cartridge as it was, instead of erased and then written wrongly.
    bool keyCipher()
    {
        buffer_.reset(new (std::nothrow) uint8_t[kWorkBufferSize]);
        if (!buffer_)
            return fail(tr("Not enough memory."));
        if (read_device_id(buffer_.get()) == 0)
            return fail(tr("Can not read device ID."));
        blowfish_init(buffer_.get());
        return true;
    }

    bool erase()
    {
        emit w_.log(tr("Eraseing rewriteable cartridge, please wait."));
        Stopwatch operation(clock_);
        if (!selectBank(kEraseBank))
            return false;
        if (!send_flash_cycles(kChipEraseCycles.data(), kChipEraseCycles.size()))
            return fail(tr("Can not send erase command."));
        emit w_.set_progress(0, 1);
        qint64 shownMs = -1;
        for (ErasePoll poll = pollErase(); poll != ErasePoll::Erased; poll = pollErase()) {
            if (poll == ErasePoll::Failed && !reader_drive_present())
                return fail(tr("Can not found WSC Driver."));
            const qint64 ms = operation.elapsed();
            // Polls come far faster than a window takes reports: the bar
            // moves only when the time it shows does.
            if (ms != shownMs) {
                emit w_.set_progress(int(ms), int(kEraseLimitMs));
                shownMs = ms;
            }
            if (ms >= kEraseLimitMs)
                return fail(tr("Time out. connection is not good."));
            if (poll == ErasePoll::Failed)
                clock_.sleepMs(kFailedPollPauseMs);
        }
        emit w_.set_progress(1, 1);
        logTime(tr("Eraseing finished, time : "), operation);
        return true;
    }

    // The chip answers with status bytes until the erase is done; its erased
    // cells read 0xFF. A poll that failed says nothing of the chip, which may
    // be erasing still: while the reader's drive is there, the erase goes on
    // until a poll answers or the time limit ends it, so a moment's trouble
    // on the drive does not end a run that would have gone through.
    enum class ErasePoll { Erased, Busy, Failed };

    static ErasePoll pollErase()
    {
        const int word = cart_read_word(int(proto::kFlashStatusAddress));
        if (word == kReadWordFailed)
            return ErasePoll::Failed;
        return (word & 0xFF) == proto::kFlashErased ? ErasePoll::Erased : ErasePoll::Busy;
    }

    bool program(const FlashWriteMode& mode)
    {
        // A batch that reached the reader only in part has dropped the tail
        // of its bank.
        const int wholeBatch = proto::batchBytes(proto::kBankSize, mode.chunkSize);
        emit w_.log(tr("Start flashing,please wait"));
        emit w_.set_progress(0, 1);
        Stopwatch operation(clock_);
        Stopwatch bankWrite(clock_);
        for (int i = 0; i < bankCount_; ++i) {
            const int bank = firstBank_ + i;
            if (!readFileBank(i) || !selectBank(bank))
                return false;
            bankWrite.restart();
            if (mode.write(int(proto::kRomWindow), buffer_.get(), proto::kBankSize) != wholeBatch)
                return fail(tr("Flash write error at ROM bank : ") + QString::number(bank));
            if (bankWrite.elapsed() > kBankWriteLimitMs)
                return fail(tr("Time out! Please try stable burn/flash mode!"));
            emit w_.set_progress((i + 1) * proto::kBankSize, w_.fileSize);
            if (cancelled())
                return false;
        }
        logTime(tr("Flashing finished, time : "), operation);
        return true;
    }

    // Compares every bank the cartridge holds with the file's; `matches`
    // turns false at the first bank that differs.
    bool verify(bool& matches)
    {
        emit w_.log(tr("Start checking,please wait"));
        emit w_.set_progress(0, 1);
        uint8_t* readBack = buffer_.get() + proto::kBankSize;
        for (int i = 0; i < bankCount_; ++i) {
            const int bank = firstBank_ + i;
            if (!selectBank(bank) || !readFileBank(i))
                return false;
            if (cart_read_rom(int(proto::kRomWindow), readBack, proto::kBankSize)
                != proto::kBankSize)
                return fail(tr("Read error at ROM bank : ") + QString::number(bank));
            if (std::memcmp(buffer_.get(), readBack, proto::kBankSize) != 0) {
                emit w_.log(tr("Check error, bolock  :") + QString::number(fileOffset(i)));
                matches = false;
            }
            emit w_.set_progress((i + 1) * proto::kBankSize, w_.fileSize);
            if (cancelled())
                return false;
        }
        return true;
    }

    bool selectBank(int bank)
    {
        if (cart_write_port(int(proto::kRomBankAddress), uint16_t(bank)) != proto::kSectorSize)
            return fail(tr("Can not select ROM bank : ") + QString::number(bank));
        return true;
    }

    // File bank i into the buffer's first half, read anew each time: the
    // flash writes leave it enciphered.
    bool readFileBank(int i)
    {
        if (read_file_at(path(), buffer_.get(), proto::kBankSize, fileOffset(i))
            != proto::kBankSize)
            return fail(tr("File read error at offset : ") + QString::number(fileOffset(i)));
        return true;
    }

    void logTime(const QString& text, const Stopwatch& watch)
    {
        emit w_.log(text + QString::number(watch.elapsed() / kMsPerSecond) + tr("S"));
    }

    static int fileOffset(int i) { return i * proto::kBankSize; }

    // The device link takes the name in the local 8-bit encoding, converted
    // anew for each read.
    const char* path()
    {
        path_ = w_.fileName.toLocal8Bit();
        return path_.constData();
    }

    WriteFlashThread& w_;
    const RunClock& clock_;
    int bankCount_ = 0;
    int firstBank_ = 0;
    QByteArray path_;
    std::unique_ptr<uint8_t[]> buffer_;
};

} // namespace

WriteFlashThread::WriteFlashThread() = default;

void WriteFlashThread::setClock(const RunClock* clock)
{
    clock_ = clock;
}

void WriteFlashThread::canceled()
{
    isCanceled.store(1);
}

void WriteFlashThread::run()
{
    isCanceled.store(0);
    FlashRun(*this, clock_ ? *clock_ : monotonicClock()).run();
}
