// The ROM dump worker against the simulated reader, driven without a window.
#include "ReadROMThread.h"
#include "devicelink.h"
#include "disk_faults.h"
#include "file_content.h"
#include "signal_recorder.h"
#include "sim_backend.h"
#include "stepping_clock.h"
#include "worker_checks.h"
#include "worker_end.h"

#include <QtTest>

#include <sys/stat.h>

#include <optional>

namespace {

// What a dump of `romSize` bytes must hold: the top banks of the 16 MB bank
// space as the reader shows them (0xFF below the cartridge's own ROM).
QByteArray expectedImage(const QByteArray& rom, int romSize)
{
    // For an 8-bank ROM and a 2 MB dump, the space is 248 banks of 0xFF followed by the ROM. Its
    // last 32 banks are then 24 of 0xFF and the 8 ROM banks. A dump smaller than the ROM keeps
    // only the ROM's top banks.
    QByteArray space(256 * kBank - rom.size(), '\xFF');
    space += rom;
    return space.right(romSize);
}

// Parts is owned through a unique_ptr handed to freeOnceEnded in the destructor. The reference
// members are declared after parts, so they are bound once Parts exists.
struct DumpRun {
    struct Parts {
        // The reader's drive is F, the letter the HID test also expects every access to use.
        explicit Parts(const std::string& label) : r('F', label) {}
        sim::ReaderOnDrive r;
        SteppingClock clock;  // a dump takes no time unless a test says so
        ReadROMThread worker;
        // Declared after worker, so the worker exists when the recorder connects to its log
        // signal.
        SignalRecorder recorder{&worker, &ReadROMThread::log};
        QTemporaryDir dir;
    };
    std::unique_ptr<Parts> parts;
    sim::ReaderOnDrive& r = parts->r;
    SteppingClock& clock = parts->clock;
    ReadROMThread& worker = parts->worker;
    SignalRecorder& recorder = parts->recorder;
    QTemporaryDir& dir = parts->dir;

    // By default the label and firmware name both begin with WSC, which the discovery accepts.
    DumpRun(int cartridgeBanks, const std::string& label = "WSC_READER",
            const QByteArray& firmware = "WSC_FIRMWARE")
        : parts(std::make_unique<Parts>(label))
    {
        r.reader.setRom(sim::Reader::patternRom(cartridgeBanks));
        r.reader.setFirmwareName(firmware);
    }
    ~DumpRun() { freeOnceEnded(parts, {&worker}); }

    QString path(const QString& name = "game.wsc") const { return dir.filePath(name); }

    // File, size and clock are set anew on each call, so a DumpRun can dump more than once.
    bool dump(int romSize, const QString& file)
    {
        worker.fileName = file;
        worker.romSize = romSize;
        worker.setClock(&clock);
        return runToVerdict(worker, recorder);
    }

    QList<int> banksSelected() const { return romBanksSelected(r.reader); }
};

} // namespace

class TestReadROMThread : public QObject {
    Q_OBJECT
private slots:
    void completeDump_data();
    void completeDump();
    void failingPrecondition_data();
    void failingPrecondition();
    void cancelDuringBank_data();
    void cancelDuringBank();
    void existingFileIsReplaced();
    void failedStep_data();
    void failedStep();
    void secondRunUsesNewSettings();
    void linesComeFromTheWorkersContext();
};

void TestReadROMThread::completeDump_data()
{
    QTest::addColumn<int>("cartridgeBanks");
    QTest::addColumn<int>("romSize");
    QTest::addColumn<QString>("label");
    // The first bank selected is 256 minus the dump's bank count: 248 for 512 KB, 224 for 2 MB, 0
    // for 16 MB.
    QTest::addColumn<int>("firstBank");
    QTest::addColumn<int>("dumpMs");  // on the run's clock
    QTest::addColumn<QString>("timeLine");

    // The time shows in whole seconds, cut short: less than one shows 0.
    const QString noTime = "log:Dump finished, time : 0S";
    // 999 ms is under one second, so the time line shows 0S.
    QTest::newRow("512 KB in 999 ms") << 8 << 524288 << "WSC_READER" << 248 << 999 << noTime;
    // 12900 ms is cut to 12S, not rounded to 13.
    QTest::newRow("16 MB in 12.9 s") << 256 << 16777216 << "WSC_READER" << 0 << 12900
                                     << "log:Dump finished, time : 12S";
    QTest::newRow("512 KB of a 2 MB cartridge") << 32 << 524288 << "WSC_READER" << 248 << 0
                                                << noTime;
    // The cartridge has only 8 banks, so the dump starts at 224 and its lower 24 banks are 0xFF.
    QTest::newRow("2 MB of a 512 KB cartridge") << 8 << 2097152 << "WSC_READER" << 224 << 0
                                                << noTime;
    // The reader is found through a GEN label and a GEN firmware name as well.
    QTest::newRow("reader found under GEN only") << 8 << 524288 << "GEN_READER" << 248 << 0
                                                 << noTime;
}

void TestReadROMThread::completeDump()
{
    QFETCH(int, cartridgeBanks);
    QFETCH(int, romSize);
    QFETCH(QString, label);
    QFETCH(int, firstBank);
    QFETCH(int, dumpMs);
    QFETCH(QString, timeLine);

    // The firmware name follows the label's first three letters, so discovery finds the row's
    // reader.
    DumpRun run(cartridgeBanks, label.toStdString(), label.left(3).toLatin1() + "_FIRMWARE");
    // The row's dumpMs is set as the clock's step, and the time line must show it.
    run.clock.setStep(dumpMs);
    QList<int> readsBeforeSelect;
    // Records how many reads had happened when each bank select arrived.
    run.r.reader.onCommand = [&](const sim::Command& c) {
        if (c.cmd == proto::kCmdWritePort)
            readsBeforeSelect << run.r.reader.reads.size();
    };
    QVERIFY(run.dump(romSize, run.path()));

    const int banks = romSize / kBank;
    const QStringList events = run.recorder.events();
    // The count is banks + 4: the start line, one line per bank, the time line and the two events
    // of the success end.
    QCOMPARE(events.size(), banks + 4);
    QCOMPARE(events.first(), QString("log:Start dumping,please wait"));
    QCOMPARE(events.mid(1, banks), bankProgress(banks, romSize));
    QCOMPARE(events[banks + 1], timeLine);
    QCOMPARE(events.mid(banks + 2), kSuccessEnd);
    // The dump always ends at bank 255, the top of the space.
    QCOMPARE(run.banksSelected(), bankRange(firstBank, 255));
    // Each bank costs its bank-register write and one uncached 64 KB read of
    // the ROM window, in that order; before them only the init command and
    // the firmware-name read of the discovery.
    QCOMPARE(run.r.reader.commands.size(), 1 + banks);
    QCOMPARE(int(run.r.reader.commands.first().cmd), int(proto::kCmdInit));
    QCOMPARE(run.r.reader.badSectors, 0);
    const QList<sim::ReadRequest>& reads = run.r.reader.reads;
    QCOMPARE(reads.size(), 1 + banks);
    QCOMPARE(reads[0].file, std::string(proto::kAnswerFile));
    for (int i = 0; i < banks; ++i) {
        // Before the select of bank i, exactly 1 + i reads had happened: the firmware name plus
        // one per earlier bank. So each select comes before its own bank's read.
        QCOMPARE(readsBeforeSelect[i], 1 + i);
        QCOMPARE(reads[1 + i].file, std::string(proto::kMemoryFile));
        QCOMPARE(reads[1 + i].offset, uint64_t(proto::kRomWindow));
        QCOMPARE(reads[1 + i].length, size_t(kBank));
    }
    // Every read, the firmware-name read included, must bypass the cache.
    for (const sim::ReadRequest& read : reads)
        QVERIFY(read.uncached);

    const QByteArray image = fileContent(run.path());
    QCOMPARE(image.size(), romSize);
    QVERIFY(image == expectedImage(run.r.reader.patternRom(cartridgeBanks), romSize));
}

void TestReadROMThread::failingPrecondition_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("romSize");
    QTest::addColumn<QString>("message");

    QTest::newRow("no reader") << "no drive" << 524288 << "Can not found WSC Driver.";
    QTest::newRow("label matches, firmware does not")
        << "firmware" << 524288 << "Can not found WSC Driver.";
    QTest::newRow("init command refused") << "refuse" << 524288 << "Initialize device error.";
    // 0 passes no bank count; 100000 is not a multiple of 65536; 33554432 is 512 banks, twice the
    // space.
    QTest::newRow("ROM size 0") << "" << 0 << "ROM size error : 0";
    QTest::newRow("ROM size not whole banks") << "" << 100000 << "ROM size error : 100000";
    QTest::newRow("ROM size above 16 MB") << "" << 33554432 << "ROM size error : 33554432";
}

void TestReadROMThread::failingPrecondition()
{
    QFETCH(QString, fault);
    QFETCH(int, romSize);
    QFETCH(QString, message);

    // Every row uses an 8-bank cartridge, so only the fault or the size can stop the run.
    DumpRun run(8);
    setStartFault(run.r, fault);

    QVERIFY(run.dump(romSize, run.path()));

    QCOMPARE(run.recorder.events(), QStringList{"log:" + message} + kFailureEnd);
    QVERIFY(!QFile::exists(run.path()));
    // No bank is selected when the run fails before dumping.
    QVERIFY(run.banksSelected().isEmpty());
}

void TestReadROMThread::cancelDuringBank_data()
{
    QTest::addColumn<int>("bank");
    QTest::addColumn<QString>("fault");  // a last call on the image that fails
    QTest::newRow("first bank") << 0 << "";
    QTest::newRow("bank 3") << 3 << "";
    QTest::newRow("last bank") << 7 << "";
    // The move fails on the truncated image, so the earlier file must survive.
    QTest::newRow("bank 3, image not moved over the name") << 3 << "move";
}

// A cancelled dump replaces the earlier image with the banks read so far,
// when they reach the disk.
void TestReadROMThread::cancelDuringBank()
{
    QFETCH(int, bank);
    QFETCH(QString, fault);

    DumpRun run(8);
    const QByteArray earlier(100000, 'o');
    QVERIFY(writeContent(run.path(), earlier));
    // Cancel is pressed while bank `bank` is being read: the moment the
    // reader has it selected.
    run.r.reader.onCommand = [&](const sim::Command& c) {
        // A 512 KB dump begins at bank 248, so the nth bank read is 248 + n.
        if (c.cmd == proto::kCmdWritePort && c.value == 248 + bank) {
            run.worker.canceled();
            run.worker.canceled();  // a second click acts like one
        }
    };
    // An empty fault name gives the cancel with no failing call.
    const FailingOutputCall disk(fault);
    QVERIFY(run.dump(524288, run.path()));

    QStringList expected = QStringList{"log:Start dumping,please wait"}
                           + bankProgress(bank + 1, 524288);
    // A failed move adds its write error after the reported banks.
    if (!fault.isEmpty())
        expected << "log:Write error to file : " + run.path();
    QCOMPARE(run.recorder.events(), expected + kFailureEnd);
    const QByteArray image = fileContent(run.path());
    if (fault.isEmpty()) {
        // For example, cancelling at bank 3 leaves 4 * 65536 bytes, the first four banks of the
        // expected image.
        QCOMPARE(image.size(), (bank + 1) * kBank);
        QVERIFY(image == expectedImage(run.r.reader.patternRom(8), 524288).left(image.size()));
    } else {
        QCOMPARE(image, earlier);
    }
    // Whether the move succeeds or fails, no working file is left beside the image.
    QCOMPARE(namesIn(run.dir.path()), QStringList{"game.wsc"});
}

void TestReadROMThread::existingFileIsReplaced()
{
    DumpRun run(8);
    // The earlier image is three times the dump, so any leftover tail would fail the content
    // check.
    QVERIFY(writeContent(run.path(), QByteArray(3 * 524288, 'x')));
    QVERIFY(run.dump(524288, run.path()));
    // With 8 banks dumped from an 8-bank cartridge, the image is exactly the ROM.
    QVERIFY(fileContent(run.path()) == run.r.reader.patternRom(8));
    QCOMPARE(namesIn(run.dir.path()), QStringList{"game.wsc"});
}

void TestReadROMThread::failedStep_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("banksDone");
    QTest::addColumn<QString>("message");  // %1: the image's name

    const QString writeError = "Write error to file : %1";
    QTest::newRow("image cannot be created") << "no dir" << 0 << "Can not create file : %1";
    // A FIFO at the chosen name must not be opened as the image.
    QTest::newRow("chosen name is a FIFO") << "fifo" << 0 << "Can not create file : %1";
    // The very first bank, 248, already comes back short, so no bank is reported.
    QTest::newRow("bank read short") << "short" << 0 << "Read error at ROM bank : 248";
    // Banks 248 and 249 are read before the drive goes away at the select of 250.
    QTest::newRow("reader vanishes mid-dump") << "vanish" << 2 << "Read error at ROM bank : 250";
    // The refusal starts at 249's select, which itself goes through along with its read, so the
    // select of 250 is refused.
    QTest::newRow("bank select refused") << "refuse" << 2 << "Can not select ROM bank : 250";
    // The limit holds two banks plus 100 bytes, so the third bank's write fails.
    QTest::newRow("disk full at bank 2") << "full" << 2 << writeError;
    // All 8 banks are read before the sync, close or move fails.
    QTest::newRow("image not synced") << "sync" << 8 << writeError;
    QTest::newRow("image not closed") << "close" << 8 << writeError;
    QTest::newRow("image not moved over the name") << "move" << 8 << writeError;
}

// The user chose to replace an earlier image: whatever step fails, that
// image stays whole and nothing else is left beside it.
void TestReadROMThread::failedStep()
{
    QFETCH(QString, fault);
    QFETCH(int, banksDone);
    QFETCH(QString, message);

    DumpRun run(8);
    QString file = run.path();
    const QByteArray earlier(100000, 'o');
    if (fault == "no dir")
        file = run.dir.filePath("missing/game.wsc");
    else if (fault == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
    else
        QVERIFY(writeContent(file, earlier));
    if (fault == "short") {
        // Each bank read comes back one byte short of 65536.
        run.r.reader.memoryReadLimit = 65535;
    } else {
        run.r.reader.onCommand = [&](const sim::Command& c) {
            // Only bank selects switch faults on.
            if (c.cmd != proto::kCmdWritePort)
                return;
            if (fault == "vanish" && c.value == 250)
                run.r.drive->present = false;
            if (fault == "refuse" && c.value == 249)
                run.r.reader.refuseCommandFile = true;
        };
    }
    std::optional<FileSizeLimit> full;
    if (fault == "full") {
        // Two banks plus 100 bytes: bank 248 and bank 249 fit, and the third crosses the limit.
        full.emplace(2 * kBank + 100);
        QVERIFY(full->set());
    }
    const FailingOutputCall disk(fault);

    QVERIFY(run.dump(524288, file));
    // The limit is lifted before the checks read the files and the directory.
    full.reset();

    const QStringList events = run.recorder.events();
    QCOMPARE(events.first(), QString("log:Start dumping,please wait"));
    verifyFailureEnd(events, QString(message).replace("%1", file));
    QVERIFY(events.filter("Dump finished").isEmpty());
    // The last three events are the failure message and the failure end, so what lies between them
    // and the start line is the bank progress.
    QCOMPARE(events.mid(1, events.size() - 4), bankProgress(banksDone, 524288));
    if (fault == "fifo") {
        // lstat does not follow the name, so the check confirms it is still a FIFO and was not
        // replaced by a regular file.
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    } else if (fault != "no dir") {
        QCOMPARE(fileContent(file), earlier);
    }
    // With "no dir" neither the missing directory nor any file appears.
    QCOMPARE(namesIn(run.dir.path()),
             fault == "no dir" ? QStringList() : QStringList{"game.wsc"});
}

void TestReadROMThread::secondRunUsesNewSettings()
{
    // A 16-bank cartridge lets the second run dump the whole ROM as 1 MB.
    DumpRun run(16);
    // The first run is cancelled at its second bank ...
    run.r.reader.onCommand = [&](const sim::Command& c) {
        if (c.cmd == proto::kCmdWritePort && c.value == 249)
            run.worker.canceled();
    };
    QVERIFY(run.dump(524288, run.path("first.wsc")));
    // Cancelling at 249 leaves banks 248 and 249, that is 2 * 65536 bytes.
    QCOMPARE(fileContent(run.path("first.wsc")).size(), 2 * kBank);

    // ... the second, with another size and file, runs to its end: the
    // earlier cancel does not reach it.
    run.r.reader.onCommand = nullptr;
    // The old events are cleared so the checks see the second run alone.
    run.recorder.clear();
    run.worker.fileName = run.path("second.wsc");
    // 1 MB is 16 banks, the whole cartridge, so the file must equal the pattern ROM.
    run.worker.romSize = 1048576;
    QVERIFY(runToVerdict(run.worker, run.recorder, 2));

    const QStringList events = run.recorder.events();
    QCOMPARE(events.mid(events.size() - 2), kSuccessEnd);
    QVERIFY(fileContent(run.path("second.wsc")) == run.r.reader.patternRom(16));
}

void TestReadROMThread::linesComeFromTheWorkersContext()
{
    // The marker translator tags each string it is asked for with its context, so the expected
    // lines show that both pieces of the time line are translated in the ReadROMThread context.
    ContextMarker marker;
    QCoreApplication::installTranslator(&marker);
    DumpRun run(8);
    const bool ran = run.dump(524288, run.path());
    // The translator is removed before QVERIFY, so a failed run does not leave it installed for
    // later tests.
    QCoreApplication::removeTranslator(&marker);
    QVERIFY(ran);

    // Only the log lines are compared. Progress and end events carry no translated text.
    const QStringList lines = run.recorder.events().filter(QRegularExpression("^log:"));
    QCOMPARE(lines, (QStringList{"log:[ReadROMThread]Start dumping,please wait",
                                 "log:[ReadROMThread]Dump finished, time : 0[ReadROMThread]S"}));
}

QTEST_GUILESS_MAIN(TestReadROMThread)
#include "tst_read_rom_thread.moc"
