#include "UpFWThread.h"

#include "boot_commands.h"
#include "boot_protocol.h"
#include "firmware_data.h"
#include "probe_module.h"
#include "reporting.h"
#include "transfer_transform.h"
#include "wait_clock.h"

#include <limits>

namespace {

// The firmware that this program brings; its version is the one to reach.
constexpr char latestFirmwareName[] = "WSC_PCB02_FW304";
// The readers that take it: their firmware names begin with its first 13
// characters, and the version number starts at the last of them.
constexpr int kFirmwareNamePrefixLength = 13;
constexpr int kVersionPosition = kFirmwareNamePrefixLength - 1;

// The bootloaders that can write it, told apart by the road they answer on.
constexpr char kHidBootloaderName[] = "BOOT_WSC_V2_V002";
constexpr int kHidBootloaderPrefixLength = 15;
constexpr char kDriveBootloaderName[] = "BOOT_WSC_V2_400";
constexpr int kDriveBootloaderPrefixLength = 13;

constexpr int kRestartWaitSteps = 20;
constexpr int kRestartWaitStepMs = 1000;
constexpr int kFirstErasePauseMs = 100;
constexpr int kEraseSettleMs = 100;
constexpr int kWriteSettleMs = 100;

constexpr int kDoneProgress = 100;

uint32_t pageAddress(int k)
{
    return boot::kFlashBase + uint32_t(k) * fw::kPageSize;
}

// The decimal number from the version position up to the first non-digit;
// more digits than an int holds give the largest int.
int firmwareVersion(const QByteArray& name)
{
    qint64 version = 0;
    for (int i = kVersionPosition; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        version = version * 10 + (name[i] - '0');
        if (version > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }
    return int(version);
}

// Whether `checksum` is what page k reports once it holds its part of the
// image: 32 bits over HID, 16 over the drive.
bool holdsPage(int checksum, int k)
{
    const uint32_t expected = hidMode ? pageCrc32[k] : uint32_t(pageCrc16[k]);
    return uint32_t(checksum) == expected;
}

// Holds the image in its transfer form for as long as it lives, so that
// every way out of the page loop leaves the stored form behind.
class TransferForm {
public:
    TransferForm() { transfer_transform(firmwareImage, transferKey, transferOffsets); }
    ~TransferForm() { transfer_transform(firmwareImage, transferKey, transferOffsets); }
    TransferForm(const TransferForm&) = delete;
    TransferForm& operator=(const TransferForm&) = delete;
};

} // namespace

void delay_ms(int ms)
{
    const int64_t start = wait_clock::now();
    while (wait_clock::now() - start < ms) {
    }
}

UpFWThread::UpFWThread() = default;

void UpFWThread::canceled()
{
    isCanceled.store(1);
}

// No cancel: a reader left between its pages would hold no working firmware.
void UpFWThread::run()
{
    if (!firmwareImage) {
        stop(tr("This build carries no reader firmware, so it cannot update the reader."), 0);
        return;
    }
    emit show(tr("Start Update firmware."));
    if (!open_device()) {
        stop(tr("Can not found dump device."), 0);
        return;
    }
    const QString name = QString::fromUtf16(deviceName);
    emit show(tr("Device: ") + name);
    if (!bootMode) {
        if (!needsUpdate(name))
            return;
        restartIntoBootloader();
    }

    if (!open_device()) {
        stop(tr("Can not found dump device."), 0);
        return;
    }
    if (!bootMode) {
        stop(tr("Please try again."), 0);
        return;
    }
    if (!bootloaderSupported()) {
        stop(tr("Bootloader not support."), 0);
        return;
    }
    emit show(tr("Start update firmware."));
    // A bootloader that refused to start the update must not be sent pages.
    if (!hidMode && boot_update_init() == 0) {
        stop(tr("Update init error."), 0);
        return;
    }
    if (!writeFirmware()) {
        stop(tr("Upgrade firmware failed!"), 0);
        return;
    }
    emit show(tr("Update firmware successful."));
    emit set_progress(kDoneProgress, kDoneProgress);
    emit error(1);
}

// Ends the run unless the reader runs a firmware of ours that is older than
// the one we bring; an unsupported or current reader is no failure.
bool UpFWThread::needsUpdate(const QString& name)
{
    const QByteArray local = name.toLocal8Bit();
    if (!local.startsWith(QByteArray(latestFirmwareName, kFirmwareNamePrefixLength))) {
        stop(tr("Not support your device: ") + name, 1);
        return false;
    }
    if (firmwareVersion(local) >= firmwareVersion(latestFirmwareName)) {
        stop(tr("Do not need update firmware: ") + name, 1);
        return false;
    }
    return true;
}

// The reader is not probed while it restarts: it is gone for a while.
void UpFWThread::restartIntoBootloader()
{
    emit show(tr("Reboot to bootloader mode, please wait..."));
    reboot_device(boot::kModeBootloader);
    emit set_progress(0, kRestartWaitSteps);
    for (int s = 1; s <= kRestartWaitSteps; ++s) {
        emit set_progress(s, kRestartWaitSteps);
        wait_clock::sleep(kRestartWaitStepMs);
    }
}

bool UpFWThread::bootloaderSupported() const
{
    const QByteArray local = QString::fromUtf16(deviceName).toLocal8Bit();
    const QByteArray prefix = hidMode
        ? QByteArray(kHidBootloaderName, kHidBootloaderPrefixLength)
        : QByteArray(kDriveBootloaderName, kDriveBootloaderPrefixLength);
    return local.startsWith(prefix);
}

// Page 0 is erased first and written last: until every other page holds its
// part, the reader has no firmware to start and stays in its bootloader.
bool UpFWThread::writeFirmware()
{
    const TransferForm transfer;
    emit show(tr("Updating..."));
    boot_erase_page(pageAddress(0));
    wait_clock::sleep(kFirstErasePauseMs);
    for (int k = fw::kPageCount - 1; k >= 0; --k) {
        if (!writePage(k))
            return false;
        emit set_progress(fw::kPageCount - k, fw::kPageCount);
    }
    reboot_device(boot::kModeApplication);
    return true;
}

// Each page's checksum is asked for first, on either road. Over HID a page
// that already holds its part is left alone: its 32-bit checksum tells. The
// drive's 16-bit one is too short: an older page may share it with the new
// page, so there every page is written. A page written is erased first,
// whatever its checksum: a checksum that looks blank is no proof of erased
// cells, and flash programmed over cells not erased only clears bits. The
// checksum read back is the only sign that a write took.
bool UpFWThread::writePage(int k)
{
    const uint32_t address = pageAddress(k);
    const int checksum = boot_page_crc(address);
    if (hidMode && holdsPage(checksum, k))
        return true;
    boot_erase_page(address);
    delay_ms(kEraseSettleMs);
    boot_write(address, firmwareImage + k * fw::kPageSize, fw::kPageSize);
    delay_ms(kWriteSettleMs);
    if (!holdsPage(boot_page_crc(address), k)) {
        emit show(tr("Error Write Firmware: ") + QString::number(k));
        return false;
    }
    emit show(tr("Update success for bank: ") + QString::number(k));
    return true;
}

void UpFWThread::stop(const QString& message, int verdict)
{
    emit show(message);
    reporting::finish(this, verdict);
}
