/*
 * Builds the WSC page and drives its five worker threads from the GUI thread. Each action button
 * collects a file name and the current settings, copies them into a worker's public fields, and
 * starts it through launch or startWorker; both disable the action buttons and enable Cancel.
 * Workers report back through set_progress, log or show, and error. In this file only print_error
 * and the constructor re-enable the buttons, so a run that never emits error() leaves the tab
 * busy. A close goes through mayClose, which cancels a running cartridge worker and sets
 * closePending; that worker's queued finished signal then reaches closeIfPending, which closes the
 * window again.
 */
#include "TabWSC.h"

#include "Console.h"
#include "SettingWSC.h"
#include "SizeEntry.h"

#include "ReadROMThread.h"
#include "ReadRamThread.h"
#include "UpFWThread.h"
#include "WriteFlashThread.h"
#include "WriteRamThread.h"

#include "devicelink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace {
// A worker whose finished() has arrived is past its last statement; this
// only bounds the wait for the thread itself to wind down.
constexpr unsigned long kWindDownMs = 5000;
}

TabWSC::TabWSC(QWidget* parent)
    : QWidget(parent)
{
    setting = new SettingWSC(this);
    console = new Console(this);
    progress = new QProgressBar(this);

    cancelButton = new QPushButton(tr("Cancel"), this);
    infoButton = new QPushButton(tr("Info"), this);
    dumpButton = new QPushButton(tr("Dump"), this);
    readRamButton = new QPushButton(tr("Read RAM"), this);
    flashButton = new QPushButton(tr("FLASH"), this);
    writeRamButton = new QPushButton(tr("Write RAM"), this);
    updateButton = new QPushButton(QIcon(QStringLiteral(":/src/images/update.png")), tr("Update"), this);

    infoButton->setToolTip(tr("Show cartridge information!"));
    dumpButton->setToolTip(tr("Dump ROM from cartridge!"));
    readRamButton->setToolTip(tr("Read SRAM from cartridge!"));
    flashButton->setToolTip(tr("Flash ROM to a writeable cartridge!"));
    writeRamButton->setToolTip(tr("Write SRAM to cartridge!"));
    updateButton->setToolTip(tr("Update Firmwaree!"));

    buttonLayout = new QVBoxLayout;
    topLayout = new QHBoxLayout;
    consoleLayout = new QVBoxLayout;
    bottomLayout = new QHBoxLayout;
    mainLayout = new QVBoxLayout;

    buttonLayout->addWidget(infoButton);
    buttonLayout->addWidget(dumpButton);
    buttonLayout->addWidget(readRamButton);
    buttonLayout->addWidget(flashButton);
    buttonLayout->addWidget(writeRamButton);
    buttonLayout->addWidget(updateButton);
    consoleLayout->addWidget(console);
    bottomLayout->addWidget(progress);
    bottomLayout->addWidget(cancelButton);
    topLayout->addWidget(setting);
    topLayout->addLayout(buttonLayout);
    mainLayout->addLayout(topLayout);
    mainLayout->addLayout(consoleLayout);
    mainLayout->addLayout(bottomLayout);
    setLayout(mainLayout);

    // String-based SIGNAL/SLOT connections are checked only at run time. A misspelt signature
    // leaves the button unconnected and only prints a warning; it does not stop the build.
    connect(infoButton, SIGNAL(clicked(bool)), this, SLOT(push_info()));
    connect(dumpButton, SIGNAL(clicked(bool)), this, SLOT(push_read_rom()));
    connect(readRamButton, SIGNAL(clicked(bool)), this, SLOT(push_read_ram()));
    connect(flashButton, SIGNAL(clicked(bool)), this, SLOT(push_write_flash()));
    connect(writeRamButton, SIGNAL(clicked(bool)), this, SLOT(push_write_ram()));
    connect(updateButton, SIGNAL(clicked(bool)), this, SLOT(update()));

    // The workers live as long as the program: a running thread must never
    // be destroyed under itself.
    romThread = new ReadROMThread;
    ramThread = new ReadRamThread;
    writeRamThread = new WriteRamThread;
    flashThread = new WriteFlashThread;
    fwThread = new UpFWThread;

    // The workers are created without a parent on the GUI thread and emit from run() on their own
    // thread. These automatic connections are therefore queued, and the slots run on the GUI
    // thread.
    connect(romThread, SIGNAL(set_progress(int, int)), this, SLOT(setProgress(int, int)));
    connect(romThread, SIGNAL(error(int)), this, SLOT(print_error(int)));
    connect(romThread, SIGNAL(log(QString)), this, SLOT(info(QString)));
    // Cancel goes to every cartridge worker at once. canceled() runs on the GUI thread and only
    // stores an atomic flag, so an idle worker is unaffected; ReadROMThread and ReadRamThread
    // clear the flag when a run starts.
    connect(cancelButton, SIGNAL(clicked()), romThread, SLOT(canceled()));
    connect(ramThread, SIGNAL(set_progress(int, int)), this, SLOT(setProgress(int, int)));
    connect(ramThread, SIGNAL(error(int)), this, SLOT(print_error(int)));
    connect(ramThread, SIGNAL(log(QString)), this, SLOT(info(QString)));
    connect(cancelButton, SIGNAL(clicked()), ramThread, SLOT(canceled()));
    connect(writeRamThread, SIGNAL(set_progress(int, int)), this, SLOT(setProgress(int, int)));
    connect(writeRamThread, SIGNAL(error(int)), this, SLOT(print_error(int)));
    connect(writeRamThread, SIGNAL(log(QString)), this, SLOT(info(QString)));
    connect(cancelButton, SIGNAL(clicked()), writeRamThread, SLOT(canceled()));
    connect(flashThread, SIGNAL(set_progress(int, int)), this, SLOT(setProgress(int, int)));
    connect(flashThread, SIGNAL(error(int)), this, SLOT(print_error(int)));
    connect(flashThread, SIGNAL(log(QString)), this, SLOT(info(QString)));
    connect(cancelButton, SIGNAL(clicked()), flashThread, SLOT(canceled()));
    connect(fwThread, SIGNAL(set_progress(int, int)), this, SLOT(setProgress(int, int)));
    connect(fwThread, SIGNAL(error(int)), this, SLOT(print_error(int)));
    // The firmware worker reports through show() instead of log() and is not wired to Cancel, so
    // Cancel does nothing during an update.
    connect(fwThread, SIGNAL(show(QString)), this, SLOT(info(QString)));

    // A close waiting for a cartridge operation goes ahead once it has ended.
    // Queued behind the worker's own last reports, so its verdict is in the
    // log first; and since this runs on the GUI thread after mayClose(), an
    // end that comes while mayClose() runs is not missed.
    for (QThread* worker : cartridgeWorkers())
        connect(worker, &QThread::finished, this, [this, worker] { closeIfPending(worker); },
                Qt::QueuedConnection);

    // An empty 0..1 bar, with the action buttons on and Cancel off, is the idle state; print_error
    // restores the same state after every run.
    progress->setMinimum(0);
    progress->setMaximum(1);
    progress->setValue(0);
    setEnabledButtons(true);
    console->print_line(tr("Zarvo Driver Series for WS/WSC 1.0 started."));
}

TabWSC::~TabWSC() = default;

void TabWSC::push_info()
{
    // Either drive name is accepted for the Info report.
    if (!find_drive("WSC") && !find_drive("GEN")) {
        info(tr("Can not found WSC Driver."));
        return;
    }
    // Only a return of exactly one sector counts as success; a short, zero or negative count is
    // treated as failure.
    if (cart_init() != proto::kSectorSize) {
        info(tr("Initialize device error."));
        return;
    }
    // The flash chip section is printed before the footer is read, so it appears even when the
    // footer read fails.
    reportFlashChip();

    uint8_t block[proto::kFooterBlockSize] = {};
    if (cart_read_rom(int(proto::kFooterBlock), block, proto::kFooterBlockSize) < proto::kFooterBlockSize) {
        // An undelivered block would be decoded as a cartridge it is not.
        info(tr("Can not read cartridge footer."));
    } else {
        const uint8_t* footer = block + proto::kFooterInBlock;
        GameInfo game;
        parse_header(footer, &game);
        // A zero ROM size is treated as an undetected cartridge. The raw byte at the footer's ROM
        // size offset is appended to the message.
        if (game.romSize == 0) {
            info(tr("Can not detect cartridge infomation.") +
                 QString::number(footer[proto::kFooterRomSizeOffset]));
        } else {
            reportGame(game);
            // The settings follow the cartridge only after a successful decode, so a failed Info
            // leaves them untouched.
            followCartridge(game);
        }
    }
    // The separator closes the report on both footer branches. The early returns above print none.
    console->print_separator();
}

void TabWSC::reportFlashChip()
{
    FlashInfo chip;
    // A zero result leaves out the whole flash section.
    if (detect_flash(&chip) == 0)
        return;
    info(tr("\r\n--Flash cart information--"));
    if (chip.size == 0) {
        // Maker and device ids are printed in decimal, joined by a dot.
        info(tr("Unknow FLASH SIZE: ") + QString::number(chip.makerId) + tr(".") +
             QString::number(chip.deviceId));
        return;
    }
    // The size is in bytes and truncated to whole KB, for example 524288 prints as 512KB.
    info(tr("FLASH SIZE: ") + QString::number(chip.size / 1024) + tr("KB"));
    switch (chip.speedClass) {
    case kFlashSpeedLow:
        info(tr("FLASH TYPE: LOW SPEED"));
        break;
    case kFlashSpeedHigh:
        info(tr("FLASH TYPE: HIGH SPEED"));
        break;
    case kFlashSpeedFast:
        info(tr("FLASH TYPE: FAST SPEED"));
        break;
    // An unknown speed class prints no type line.
    default:
        break;
    }
}

void TabWSC::reportGame(const GameInfo& game)
{
    info(tr("\r\n--Game information--"));
    info(tr("ROM SIZE: ") + QString::number(game.romSize / 1024) + tr("KB"));
    // Unlike the ROM size, the save size is printed in plain bytes.
    info(tr("RAM SIZE: ") + QString::number(game.ramSize) + tr("B"));
    // The settings' own names of the save types, untranslated.
    const SizeEntry* type = rowAt(ramTypeTable, game.ramType);
    info(tr("RAM TYPE: ") + QString::fromLatin1((type ? type : &ramTypeTable[kSaveNone])->name));
}

void TabWSC::followCartridge(const GameInfo& game)
{
    // Moving a combo box in code runs no setter, so the fields are written
    // here. The ROM size moves only to a size the settings offer.
    if (const SizeEntry* row = findByValue(romSizeTable, game.romSize)) {
        setting->romSize = row->value;
        setting->romSizeBox->setCurrentIndex(row->index);
    }
    // The type is stored before setting->ramType is read below, so the size table chosen next
    // matches the new type. The type box's index is taken to be the type value itself.
    setting->setRamType(game.ramType);
    setting->ramTypeBox->setCurrentIndex(game.ramType);
    const SizeEntry* size = nullptr;
    // Only SRAM and EEPROM have size tables. For any other type, or a size missing from its table,
    // the size field and its box keep their current values.
    if (setting->ramType == kSaveSram)
        size = findByValue(sramSizeTable, game.ramSize);
    else if (setting->ramType == kSaveEeprom)
        size = findByValue(eepromSizeTable, game.ramSize);
    if (size) {
        setting->ramSize = size->value;
        setting->ramSizeBox->setCurrentIndex(size->index);
    }
}

void TabWSC::push_read_rom()
{
    const QString name = QFileDialog::getSaveFileName(this, tr("Read ROM to..."), QStringLiteral("."),
                                                      tr("WS/WSC Rom (*.ws *.wsc)"));
    // An empty name means the dialog was dismissed, and nothing starts.
    if (name.isEmpty())
        return;
    romThread->fileName = name;
    // The worker reads these fields on its own thread. They are written only here, before start(),
    // and the disabled buttons prevent any rewrite while it runs.
    romThread->romSize = setting->romSize;
    launch(romThread, tr("Reading data from ROM to file:"), name);
}

void TabWSC::push_read_ram()
{
    const QString name = QFileDialog::getSaveFileName(this, tr("Read SRAM to..."), QStringLiteral("."),
                                                      tr("WS/WSC Save (*.sav)"));
    if (name.isEmpty())
        return;
    ramThread->fileName = name;
    ramThread->ramSize = setting->ramSize;
    ramThread->ramType = setting->ramType;
    launch(ramThread, tr("Reading save to file:"), name);
}

void TabWSC::push_write_flash()
{
    const QString name = QFileDialog::getOpenFileName(this, tr("Get ROM File."), QStringLiteral("."),
                                                      tr("WS/WSC ROM Files (*.ws *.wsc)"));
    if (name.isEmpty())
        return;
    int size = 0;
    if (!narrowFileSize(name, &size))
        return;
    flashThread->fileName = name;
    // Only the BurnStable setting counts as stable. A partially checked verify box counts as off.
    flashThread->stable = setting->flaType == BurnStable;
    flashThread->verify = setting->verifyBox->checkState() == Qt::Checked;
    flashThread->fileSize = size;
    launch(flashThread, tr("Writing rom to cartridge from file:"), name);
}

void TabWSC::push_write_ram()
{
    const QString name = QFileDialog::getOpenFileName(this, tr("Get Save File."), QStringLiteral("."),
                                                      tr("WS/WSC Save Files (*.sav)"));
    if (name.isEmpty())
        return;
    int size = 0;
    if (!narrowFileSize(name, &size))
        return;
    writeRamThread->fileName = name;
    writeRamThread->verify = setting->verifyBox->checkState() == Qt::Checked;
    writeRamThread->fileSize = size;
    launch(writeRamThread, tr("Writing save to cartridge from file:"), name);
}

void TabWSC::update()
{
    // Unlike launch, no leading line is logged here; the firmware worker announces itself.
    setEnabledButtons(false);
    startWorker(fwThread);
}

bool TabWSC::narrowFileSize(const QString& name, int* size)
{
    // The workers take the size as a signed 32-bit count: a larger file
    // would reach them as a small or negative size.
    const qint64 bytes = QFileInfo(name).size();
    // For example, a file of 2147483648 bytes is refused, while one of 2147483647 bytes passes.
    if (bytes > std::numeric_limits<int>::max()) {
        info(tr("File too large (2 GB or more) : ") + name);
        return false;
    }
    *size = int(bytes);
    return true;
}

void TabWSC::launch(QThread* worker, const QString& what, const QString& fileName)
{
    // The buttons go off before the start, so no second click can reconfigure a worker that is
    // already running.
    setEnabledButtons(false);
    startWorker(worker);
    // The worker's reports are queued behind this slot, so this line
    // always comes first.
    info(what + QStringLiteral("\n") + fileName);
}

void TabWSC::startWorker(QThread* worker)
{
    // The verdict that re-enabled the buttons is the run's last report, but
    // its thread may not have returned yet; start() on a thread that still
    // runs does nothing, and the tab would wait for a verdict that never
    // comes.
    worker->wait(kWindDownMs);
    worker->start(QThread::NormalPriority);
}

void TabWSC::info(QString text)
{
    console->print_line(text);
}

void TabWSC::setProgress(int ile, int max)
{
    progress->setMinimum(0);
    // A maximum of 0 together with the minimum of 0 makes QProgressBar show a busy indicator
    // instead of a fraction.
    progress->setMaximum(max);
    progress->setValue(ile);
}

void TabWSC::setActionButtons(bool enabled)
{
    infoButton->setEnabled(enabled);
    dumpButton->setEnabled(enabled);
    readRamButton->setEnabled(enabled);
    flashButton->setEnabled(enabled);
    writeRamButton->setEnabled(enabled);
    updateButton->setEnabled(enabled);
}

void TabWSC::setEnabledButtons(bool stan)
{
    setActionButtons(stan);
    // Cancel is enabled exactly when the action buttons are disabled.
    cancelButton->setEnabled(!stan);
}

void TabWSC::print_error(int err)
{
    // Any value other than 0 or 1 prints no verdict, but the bar is still reset and the buttons
    // re-enabled.
    if (err == 0)
        console->print_line(tr(">Operation failure."));
    else if (err == 1)
        console->print_line(tr(">Success!"));
    console->print_separator();
    setProgress(0, 1);
    setEnabledButtons(true);
}

std::array<QThread*, 4> TabWSC::cartridgeWorkers() const
{
    // The firmware worker is left out because mayClose handles it separately and it cannot be
    // cancelled.
    return {romThread, ramThread, writeRamThread, flashThread};
}

QThread* TabWSC::runningCartridgeWorker() const
{
    // The first running worker wins, in the order ROM read, save read, save write, flash. Because
    // launch disables the buttons, normally only one of them runs at a time.
    for (QThread* worker : cartridgeWorkers())
        if (worker->isRunning())
            return worker;
    return nullptr;
}

bool TabWSC::mayClose()
{
    // A running update blocks the close before any cartridge worker is considered, and nothing is
    // cancelled.
    if (fwThread->isRunning()) {
        info(tr("The firmware update must finish before the program can close."));
        return false;
    }
    QThread* worker = runningCartridgeWorker();
    if (!worker)
        return true;
    // A direct invocation stores the cancel flag at once on the GUI thread. The cancel is sent
    // again on every close attempt, but the message below is logged only once.
    QMetaObject::invokeMethod(worker, "canceled", Qt::DirectConnection);
    if (!closePending) {
        closePending = true;
        info(tr("Stopping the running operation. The program closes when it has stopped."));
    }
    return false;
}

// Every cartridge run ends here. Without a pending close, an ordinary run ending does nothing.
void TabWSC::closeIfPending(QThread* worker)
{
    if (!closePending)
        return;
    // The flag is cleared before closing, so the next mayClose() can set it again if a worker is
    // still running then.
    closePending = false;
    // finished() may arrive while isRunning() is still true. Without this wait, the next
    // mayClose() could wait for a finished signal that has already been delivered.
    worker->wait(kWindDownMs);
    if (QWidget* w = window())
        w->close();  // asks mayClose() again
}
