// Starting the operations from the window: the dialogs, what reaches the
// workers, and a ROM dump end to end against the simulated reader.
#include "Console.h"
#include "ReadROMThread.h"
#include "ReadRamThread.h"
#include "SettingWSC.h"
#include "TabWSC.h"
#include "UpFWThread.h"
#include "WriteFlashThread.h"
#include "WriteRamThread.h"
#include "devicelink.h"
#include "file_content.h"
#include "file_dialog.h"
#include "gate.h"
#include "kept_reader.h"
#include "log_view.h"
#include "sim_backend.h"
#include "stepping_clock.h"
#include "window_driving.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QtTest>

#include <mutex>

namespace {

// This is the size of one bank in bytes. The simulated 8-bank cartridge is 8 * kBank = 524288
// bytes.
constexpr int kBank = 65536;

// The button a user would press: the one that shows `caption`; nullptr when
// none or several do.
QPushButton* buttonCaptioned(const TabWSC& t, const QString& caption)
{
    // A second match returns nullptr rather than the first match. A caption shared by two buttons
    // then fails the click instead of pressing one of them at random.
    QPushButton* found = nullptr;
    for (QPushButton* b : t.findChildren<QPushButton*>()) {
        if (b->text() != caption)
            continue;
        if (found)
            return nullptr;
        found = b;
    }
    return found;
}

// The threads on which a widget's signals were emitted, seen through direct
// connections: a slot that changes the widget runs where the signal goes out.
class EmittingThreads {
public:
    template <typename Signal>
    void watch(const typename QtPrivate::FunctionPointer<Signal>::Object* sender, Signal signal)
    {
        // The connection is direct, so the lambda runs on whichever thread emits the signal. That
        // is the thread the note records.
        QObject::connect(sender, signal, sender, [this] { note(); }, Qt::DirectConnection);
    }
    // This returns a copy taken under the lock. The worker may still be adding threads while the
    // test reads the set.
    QSet<QThread*> threads()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

private:
    void note()
    {
        // The lock is needed because note can run on the worker's thread and the GUI thread at the
        // same time as threads() is called.
        std::lock_guard<std::mutex> lock(mutex_);
        threads_.insert(QThread::currentThread());
    }
    std::mutex mutex_;
    QSet<QThread*> threads_;
};

bool makeFile(const QString& path, qint64 size)
{
    QFile f(path);
    // The result is false if the file cannot be opened or cannot be grown to size. This lets sizes
    // beyond 4 GiB be tried in the write tests.
    return f.open(QIODevice::WriteOnly) && f.resize(size);  // sparse: takes no room
}

// The reader with an 8-bank cartridge, and a tab to drive it.
struct Window : KeptReader {
    TabWSC t;
    Window()
    {
        r.reader.setRom(sim::Reader::patternRom(8));
        r.reader.setFirmwareName("WSC_FIRMWARE");
    }
    ~Window()
    {
        // The destructor hands all five worker threads of the tab to freeOnceEnded, together with
        // parts.
        freeOnceEnded(parts, {t.romThread, t.ramThread, t.writeRamThread, t.flashThread, t.fwThread});
    }
    // Clicks the button showing `caption`; false when there is no such one.
    bool click(const QString& caption)
    {
        QPushButton* b = buttonCaptioned(t, caption);
        // The leading :: calls the free click function. Without it, the call would find this
        // member, whose arguments do not match.
        if (b)
            ::click(b);
        return b != nullptr;
    }
};

} // namespace

class TestLaunch : public QObject {
    Q_OBJECT
private slots:
    void dumpEndToEnd();
    void dialogs_data();
    void dialogs();
    void cancelledDialogChangesNothing_data();
    void cancelledDialogChangesNothing();
    void cancelDuringADump();
    void settingsAreCopiedAtTheClick();
    void writeOperationsTakeBurnTypeVerifyAndSize_data();
    void writeOperationsTakeBurnTypeVerifyAndSize();
    void readRamTakesTheSaveSettings();
    void updateNeedsNoDialog();
};

void TestLaunch::dumpEndToEnd()
{
    // The dump's clock sees it take 999 ms, which shows as 0 seconds.
    SteppingClock clock(999);
    Window w;
    // The clock must be set before the click, so the worker times the dump with it.
    w.t.romThread->setClock(&clock);
    // The worker reports from its own thread; the tab must take them on the
    // GUI thread, the only one that may touch widgets.
    EmittingThreads reports;
    reports.watch(w.t.progress, &QProgressBar::valueChanged);
    reports.watch(w.t.console, &QTextEdit::textChanged);
    const QString file = w.path("game.wsc");
    // The answer is queued before the click. The test then checks that the dialog was actually
    // shown.
    auto seen = answerNextFileDialog(file);
    QVERIFY(w.click("Dump"));
    QVERIFY(seen->shown);
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 30000);
    // The set must hold only the GUI thread. A single widget update made from the worker's thread
    // adds a second entry and fails the test.
    QCOMPARE(reports.threads(), QSet<QThread*>{qApp->thread()});

    QCOMPARE(fileContent(file), sim::Reader::patternRom(8));
    QCOMPARE(logLines(w.t.console),
             (QStringList{kStarted, "Reading data from ROM to file:", file, "Start dumping,please wait",
                          "Dump finished, time : 0S"}
              + kLogSuccessEnd));
    // After the dump, the test requires the progress bar at value 0 with a maximum of 1.
    QCOMPARE(w.t.progress->value(), 0);
    QCOMPARE(w.t.progress->maximum(), 1);
}

void TestLaunch::dialogs_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("saving");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("logText");
    QTest::newRow("Dump") << "Dump" << true << "Read ROM to..." << "WS/WSC Rom (*.ws *.wsc)"
                          << "Reading data from ROM to file:";
    QTest::newRow("Read RAM") << "Read RAM" << true << "Read SRAM to..." << "WS/WSC Save (*.sav)"
                              << "Reading save to file:";
    QTest::newRow("FLASH") << "FLASH" << false << "Get ROM File." << "WS/WSC ROM Files (*.ws *.wsc)"
                           << "Writing rom to cartridge from file:";
    QTest::newRow("Write RAM") << "Write RAM" << false << "Get Save File." << "WS/WSC Save Files (*.sav)"
                               << "Writing save to cartridge from file:";
}

void TestLaunch::dialogs()
{
    QFETCH(QString, button);
    QFETCH(QString, logText);
    Window w;
    QFETCH(bool, saving);
    // The write operations open an 8 KB file; the read operations write a
    // new one (an existing one would raise the overwrite question).
    const QString file = w.path("chosen file.sav");
    if (!saving)
        QVERIFY(makeFile(file, 8192));
    // The current directory is changed only around the click, so the dialog's starting directory
    // "." is the temporary one. It is restored before any check, so a failing check cannot leave
    // it changed.
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(w.dir.path()));
    auto seen = answerNextFileDialog(file);
    const bool clicked = w.click(button);
    QDir::setCurrent(started);
    QVERIFY(clicked);

    QVERIFY(seen->shown);
    QCOMPARE(seen->saving, saving);
    QTEST(seen->caption, "caption");
    QTEST(seen->filters.join(";;"), "filter");
    QCOMPARE(QDir(seen->directory), QDir(w.dir.path()));  // "." at the time of the click
    // The entry names the file on the line after the text, before any line
    // of the worker's.
    const QStringList lines = logLines(w.t.console);
    // The size is checked first, so a short log fails here with a plain count rather than a list
    // mismatch.
    QVERIFY(lines.size() >= 3);
    QCOMPARE(lines.mid(0, 3), (QStringList{kStarted, logText, file}));
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 30000);
}

void TestLaunch::cancelledDialogChangesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Dump") << "Dump";
    QTest::newRow("Read RAM") << "Read RAM";
    QTest::newRow("FLASH") << "FLASH";
    QTest::newRow("Write RAM") << "Write RAM";
}

void TestLaunch::cancelledDialogChangesNothing()
{
    QFETCH(QString, button);
    Window w;
    // Old file names and a new ROM size are set first. A cancelled dialog must leave the names as
    // they are, and romSize must stay 0 even though box 3 was chosen.
    w.t.romThread->fileName = "earlier.wsc";
    w.t.ramThread->fileName = "earlier.sav";
    w.t.flashThread->fileName = "earlier.wsc";
    w.t.writeRamThread->fileName = "earlier.sav";
    choose(w.t.setting->romSizeBox, 3);

    auto seen = answerNextFileDialog(QString());
    QVERIFY(w.click(button));
    QVERIFY(seen->shown);
    // The log may hold nothing after kStarted, and no command may have reached the reader.
    QCOMPARE(logLines(w.t.console), QStringList{kStarted});
    QVERIFY(idle(w.t));
    QCOMPARE(w.t.romThread->fileName, QString("earlier.wsc"));
    QCOMPARE(w.t.romThread->romSize, 0);
    QCOMPARE(w.t.ramThread->fileName, QString("earlier.sav"));
    QCOMPARE(w.t.flashThread->fileName, QString("earlier.wsc"));
    QCOMPARE(w.t.writeRamThread->fileName, QString("earlier.sav"));
    QVERIFY(w.r.reader.commands.isEmpty());
}

void TestLaunch::cancelDuringADump()
{
    Window w;
    Gate secondBank;
    int banks = 0;
    // This runs on the worker's thread. The second bank select holds the worker at the gate, so
    // the cancel click lands while the dump is partway through.
    w.r.reader.onCommand = [&](const sim::Command& c) {
        if (c.cmd == proto::kCmdWritePort && c.address == proto::kRomBankAddress && ++banks == 2)
            secondBank.pass();
    };
    const QString file = w.path("game.wsc");
    answerNextFileDialog(file);
    QVERIFY(w.click("Dump"));
    QVERIFY(secondBank.waitReached());
    QVERIFY(w.t.cancelButton->isEnabled());
    click(w.t.cancelButton);
    secondBank.open();
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 30000);

    const QStringList lines = logLines(w.t.console);
    // The last four lines must be the failure ending. Neither the file nor the bank count may
    // reach the full 8 banks.
    QCOMPARE(lines.mid(lines.size() - 4), kLogFailureEnd);
    QVERIFY(lines.filter("Dump finished").isEmpty());
    QVERIFY(fileContent(file).size() < 8 * kBank);
    QVERIFY(banks < 8);
}

void TestLaunch::settingsAreCopiedAtTheClick()
{
    Window w;
    Gate firstBank;
    // Every bank select passes the gate, but the test waits only for the first one. The box is
    // changed while the worker is held there.
    w.r.reader.onCommand = [&](const sim::Command& c) {
        if (c.cmd == proto::kCmdWritePort && c.address == proto::kRomBankAddress)
            firstBank.pass();
    };
    choose(w.t.setting->romSizeBox, 0);  // 4 Mb: the whole 8-bank cartridge
    const QString first = w.path("first.wsc");
    answerNextFileDialog(first);
    QVERIFY(w.click("Dump"));
    QVERIFY(firstBank.waitReached());
    choose(w.t.setting->romSizeBox, 5);  // 128 Mb, while the dump runs
    firstBank.open();
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 30000);
    // The first file still holds the 8 banks chosen at the click, not the 128 Mb chosen during the
    // run.
    QCOMPARE(fileContent(first).size(), 8 * kBank);

    // The next start takes the new value.
    w.r.reader.onCommand = nullptr;
    const QString second = w.path("second.wsc");
    answerNextFileDialog(second);
    QVERIFY(w.click("Dump"));
    // romSize is checked right after the click: 128 Mb is 16777216 bytes, which is 256 banks. The
    // file then takes that size, and the timeout is longer for the larger dump.
    QCOMPARE(w.t.romThread->romSize, 16777216);
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 60000);
    QCOMPARE(fileContent(second).size(), 256 * kBank);
}

void TestLaunch::writeOperationsTakeBurnTypeVerifyAndSize_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("burnType");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("starts");

    // As the row names show, burnType 1 is FAST and 0 is STABLE. The thread's stable flag must be
    // true only for 0.
    QTest::newRow("FLASH, FAST, verify") << "FLASH" << 1 << true << qint64(4 * kBank) << true;
    QTest::newRow("FLASH, STABLE, no verify") << "FLASH" << 0 << false << qint64(4 * kBank) << true;
    QTest::newRow("FLASH, empty file") << "FLASH" << 0 << true << qint64(0) << true;
    // 0x7FFFFFFF is the largest size accepted, and 0x80000000 is refused. 0x100000005 must also be
    // refused: cut to its low 32 bits it would read as 5.
    QTest::newRow("FLASH, largest 32-bit size") << "FLASH" << 1 << false << qint64(0x7FFFFFFF) << true;
    QTest::newRow("FLASH, 2 GiB refused") << "FLASH" << 1 << false << qint64(0x80000000) << false;
    QTest::newRow("FLASH, 4 GiB + 5 refused, not taken as 5") << "FLASH" << 1 << false
                                                              << qint64(0x100000005) << false;
    QTest::newRow("Write RAM, verify") << "Write RAM" << 1 << true << qint64(32768) << true;
    QTest::newRow("Write RAM, no verify") << "Write RAM" << 0 << false << qint64(1024) << true;
    QTest::newRow("Write RAM, 2 GiB refused") << "Write RAM" << 0 << true << qint64(0x80000000) << false;
}

void TestLaunch::writeOperationsTakeBurnTypeVerifyAndSize()
{
    QFETCH(QString, button);
    QFETCH(int, burnType);
    QFETCH(bool, verify);
    QFETCH(qint64, size);
    QFETCH(bool, starts);

    Window w;
    const QString file = w.path("image.bin");
    QVERIFY(makeFile(file, size));
    choose(w.t.setting->burnTypeBox, burnType);
    w.t.setting->verifyBox->setChecked(verify);
    // The chained assignment sets both names to "earlier". The test can then check that the
    // operation not clicked kept its name.
    w.t.flashThread->fileName = w.t.writeRamThread->fileName = "earlier";

    answerNextFileDialog(file);
    QVERIFY(w.click(button));
    const QStringList lines = logLines(w.t.console);
    // A refused file must log exactly two lines and start nothing. Neither worker's file name may
    // change.
    if (!starts) {
        QCOMPARE(lines, (QStringList{kStarted, "File too large (2 GB or more) : " + file}));
        QVERIFY(idle(w.t));
        QCOMPARE(w.t.flashThread->fileName, QString("earlier"));
        QCOMPARE(w.t.writeRamThread->fileName, QString("earlier"));
        return;
    }
    // A started operation logs at least kStarted and the entry line. The fields are checked only
    // once the worker is idle.
    QCOMPARE(lines.size() >= 2, true);
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 30000);
    if (button == "FLASH") {
        QCOMPARE(w.t.flashThread->fileName, file);
        QCOMPARE(w.t.flashThread->stable, burnType == 0);
        QCOMPARE(w.t.flashThread->verify, verify);
        QCOMPARE(qint64(w.t.flashThread->fileSize), size);
        QCOMPARE(w.t.writeRamThread->fileName, QString("earlier"));
    } else {
        QCOMPARE(w.t.writeRamThread->fileName, file);
        QCOMPARE(w.t.writeRamThread->verify, verify);
        QCOMPARE(qint64(w.t.writeRamThread->fileSize), size);
        QCOMPARE(w.t.flashThread->fileName, QString("earlier"));
    }
}

void TestLaunch::readRamTakesTheSaveSettings()
{
    Window w;
    // Box index 2 must give ramType 2, and size index 1 must give 1024 bytes. Both are read right
    // after the click, while the worker may still be running.
    choose(w.t.setting->ramTypeBox, 2);
    choose(w.t.setting->ramSizeBox, 1);
    const QString file = w.path("game.sav");
    answerNextFileDialog(file);
    QVERIFY(w.click("Read RAM"));
    QCOMPARE(w.t.ramThread->fileName, file);
    QCOMPARE(w.t.ramThread->ramType, 2);
    QCOMPARE(w.t.ramThread->ramSize, 1024);
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 30000);
}

void TestLaunch::updateNeedsNoDialog()
{
    Window w;
    // No dialog is queued for this click. Dump must turn disabled and Cancel enabled at once,
    // before the run ends.
    QVERIFY(w.click("Update"));
    QVERIFY(!w.t.dumpButton->isEnabled());
    QVERIFY(w.t.cancelButton->isEnabled());
    QCOMPARE(logLines(w.t.console), QStringList{kStarted});  // the slot logs nothing
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 30000);
}

QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
