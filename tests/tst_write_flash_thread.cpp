// The flash programming worker against the simulated reader, driven without
// a window and timed by the reader's own clock.
#include "WriteFlashThread.h"
#include "devicelink.h"
#include "file_content.h"
#include "gate.h"
#include "run_clock.h"
#include "signal_recorder.h"
#include "sim_backend.h"
#include "worker_checks.h"
#include "worker_end.h"

#include <QtTest>

#include <atomic>

namespace {

const QString kErasing = "log:Eraseing rewriteable cartridge, please wait.";

// The run's clock is the reader's: time passes only as the reader works and
// as the run pauses.
class ReaderTime : public RunClock {
public:
    explicit ReaderTime(sim::Clock& clock) : clock_(clock) {}
    qint64 nowMs() const override { return clock_.now(); }
    void sleepMs(int ms) const override { clock_.advance(ms); }

private:
    sim::Clock& clock_;
};

// A clock that moves on a second each time the run looks at it: time passes
// although no command reaches the reader. It counts the run's pauses.
class TickingClock : public RunClock {
public:
    qint64 nowMs() const override { return ms_ += 1000; }
    void sleepMs(int ms) const override
    {
        if (ms > 0)
            ++pauses;
    }

    mutable std::atomic<int> pauses{0};

private:
    mutable std::atomic<qint64> ms_{0};
};

// The pause after a poll that failed.
constexpr int kFailedPollPauseMs = 5;

// The busy polls of an erase that the reader answers at once: they all come
// at the run's time 0, which the bar shows once.
const QStringList kBusyAtOnce{"progress:0/80000"};

// An image unlike what the cartridge held, with erased runs among its data.
QByteArray imageOf(int banks)
{
    QByteArray image = sim::Reader::patternRom(banks);
    for (char& c : image)
        c = char(c ^ 0xA5);
    for (int b = 0; b < banks; ++b)
        image.replace(b * kBank + 1000, 3000, QByteArray(3000, '\xFF'));
    return image;
}

QStringList eraseEvents(const QStringList& polls, const QString& seconds = "0")
{
    return QStringList{kErasing, "progress:0/1"} + polls
           + QStringList{"progress:1/1", "log:Eraseing finished, time : " + seconds + "S"};
}

QStringList programEvents(int banks)
{
    return QStringList{"log:Start flashing,please wait", "progress:0/1"}
           + bankProgress(banks, banks * kBank) + QStringList{"log:Flashing finished, time : 0S"};
}

// The check pass up to bank `done` of `banks`.
QStringList checkEvents(int banks, int done)
{
    return QStringList{"log:Start checking,please wait", "progress:0/1"}
           + bankProgress(done, banks * kBank);
}

struct FlashRun {
    struct Parts {
        sim::ReaderOnDrive r;
        sim::Clock clock;
        ReaderTime time{clock};
        WriteFlashThread worker;
        SignalRecorder recorder{&worker, &WriteFlashThread::log};
        QTemporaryDir dir;
    };
    std::unique_ptr<Parts> parts = std::make_unique<Parts>();
    sim::ReaderOnDrive& r = parts->r;
    sim::Clock& clock = parts->clock;
    WriteFlashThread& worker = parts->worker;
    SignalRecorder& recorder = parts->recorder;
    QTemporaryDir& dir = parts->dir;
    QString file;

    // The chip's size is the simulated chip's own; the program knows it
    // only from its table of chips.
    explicit FlashRun(uint8_t maker = 0x20, uint8_t device = 0xED, int busyPolls = 2,
                      int chipBytes = 8 * 1024 * 1024)
    {
        r.reader.setFirmwareName("WSC_FIRMWARE");
        r.reader.setRom(sim::Reader::patternRom(16));  // what the cartridge held
        r.reader.setFlashChip(maker, device, chipBytes);
        r.reader.flashChip()->eraseBusyPolls = busyPolls;
        r.reader.clock = &clock;
        worker.setClock(&parts->time);
        file = dir.filePath("game.wsc");
    }
    ~FlashRun() { freeOnceEnded(parts, {&worker}); }

    bool writeImage(const QByteArray& image) { return writeContent(file, image); }

    bool flash(int fileSize, bool verify = true, bool stable = false)
    {
        worker.fileName = file;
        worker.fileSize = fileSize;
        worker.verify = verify;
        worker.stable = stable;
        return runToVerdict(worker, recorder);
    }

    // The top `banks` banks of the cartridge as they stand.
    QByteArray topBanks(int banks) const { return r.reader.rom().right(banks * kBank); }

    QList<int> banksSelected() const { return romBanksSelected(r.reader); }

    // The flash-write batches that reached the reader, by their first sector.
    int flashBatches() const
    {
        int n = 0;
        for (const QByteArray& b : r.reader.batches) {
            const bool flashClass = b.size() > 512 && (b[1] == 0x0A || b[1] == 0x00);
            n += flashClass && (b[2] == 0x0A || b[2] == 0x0B || b[2] == 0x0C);
        }
        return n;
    }
};

} // namespace

class TestWriteFlashThread : public QObject {
    Q_OBJECT
private slots:
    void flashAndVerify_data();
    void flashAndVerify();
    void refusedBeforeTheCartridgeIsTouched_data();
    void refusedBeforeTheCartridgeIsTouched();
    void eraseProgressAndTime_data();
    void eraseProgressAndTime();
    void eraseTimesOut_data();
    void eraseTimesOut();
    void erasePollThatFailsIsNotTheEnd();
    void readerGoneDuringTheErase_data();
    void readerGoneDuringTheErase();
    void imageAgainstTheChipSize_data();
    void imageAgainstTheChipSize();
    void bankWriteLimit_data();
    void bankWriteLimit();
    void cancel_data();
    void cancel();
    void differingBanksFail_data();
    void differingBanksFail();
    void failedStep_data();
    void failedStep();
    void shortBatchFails_data();
    void shortBatchFails();
    void linesComeFromTheWorkersContext();
};

void TestWriteFlashThread::flashAndVerify_data()
{
    QTest::addColumn<int>("maker");
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("chipBytes");
    QTest::addColumn<bool>("stable");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<int>("command");

    const int MB = 1024 * 1024;
    QTest::newRow("FAST, high-speed chip") << 0x20 << 0xED << 8 * MB << false << true << 0x0B;
    QTest::newRow("FAST, fast chip") << 0x01 << 0x7E << 8 * MB << false << true << 0x0C;
    // The image fills the chip: bank 248 reaches its first bank.
    QTest::newRow("FAST, low-speed chip") << 0x04 << 0x0C << MB / 2 << false << true << 0x0A;
    QTest::newRow("FAST, unknown chip") << 0xC2 << 0x4F << MB << false << true << 0x0A;
    QTest::newRow("STABLE, fast chip") << 0x01 << 0x7E << 8 * MB << true << true << 0x0A;
    QTest::newRow("STABLE, high-speed chip, no verify")
        << 0x20 << 0xCA << 4 * MB << true << false << 0x0A;
}

void TestWriteFlashThread::flashAndVerify()
{
    QFETCH(int, maker);
    QFETCH(int, device);
    QFETCH(int, chipBytes);
    QFETCH(bool, stable);
    QFETCH(bool, verify);
    QFETCH(int, command);

    FlashRun run{uint8_t(maker), uint8_t(device), 2, chipBytes};
    const QByteArray image = imageOf(8);
    QVERIFY(run.writeImage(image));
    QVERIFY(run.flash(image.size(), verify, stable));

    const QStringList expected = eraseEvents(kBusyAtOnce) + programEvents(8)
                                 + (verify ? checkEvents(8, 8) : QStringList{}) + kSuccessEnd;
    QCOMPARE(run.recorder.events(), expected);
    QVERIFY(run.topBanks(8) == image);
    QCOMPARE(run.r.reader.flashFaults, QStringList{});
    QCOMPARE(run.r.reader.unknownCommands, 0);
    QCOMPARE(run.r.reader.badSectors, 0);

    // Bank 255 for the chip's ID, bank 0 for the erase, then the image's
    // banks for each pass.
    QList<int> banks = QList<int>{255, 0} + bankRange(248, 255);
    if (verify)
        banks += bankRange(248, 255);
    QCOMPARE(run.banksSelected(), banks);

    // The chip's ID cycles and reset, then the six erase cycles.
    QList<QPair<uint32_t, int>> cycles;
    for (const sim::Command& c : run.r.reader.commandsOf(proto::kClassCartridge,
                                                         proto::kCmdWriteWord))
        cycles << qMakePair(c.address, int(c.value));
    QCOMPARE(cycles.mid(4), (QList<QPair<uint32_t, int>>{{0x20AAA, 0xAA}, {0x20555, 0x55},
                                                         {0x20AAA, 0x80}, {0x20AAA, 0xAA},
                                                         {0x20555, 0x55}, {0x20AAA, 0x10}}));

    // Every bank is one batch, all of the chosen write.
    QCOMPARE(run.flashBatches(), 8);
    const int perBank = command == 0x0C ? 137 : 132;
    int sectors = 0;
    for (const sim::Command& c : run.r.reader.commands)
        if (c.cls == 0x0A || c.cls == 0x00)
            if (c.cmd >= 0x0A && c.cmd <= 0x0C) {
                QCOMPARE(int(c.cmd), command);
                ++sectors;
            }
    QCOMPARE(sectors, 8 * perBank);
}

void TestWriteFlashThread::refusedBeforeTheCartridgeIsTouched_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("imageBanks");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<QString>("message");

    const int eight = 8 * kBank;
    QTest::newRow("empty file") << "" << 8 << 0 << "Error file size.";
    QTest::newRow("under 64 KB") << "" << 8 << 30000
                                 << "File size is not a multiple of 64 KB : 30000";
    QTest::newRow("not whole banks") << "" << 8 << eight + 100
                                     << "File size is not a multiple of 64 KB : 524388";
    QTest::newRow("over 16 MB") << "" << 8 << 257 * kBank
                                << "File too large (over 16 MB) : 16842752";
    QTest::newRow("file missing") << "missing" << 8 << eight << "Can not open file : ";
    QTest::newRow("file shorter than its size") << "" << 4 << eight
                                                << "File shorter than expected : ";
    QTest::newRow("reader under GEN only") << "GEN" << 8 << eight << "Can not found WSC Driver.";
    QTest::newRow("no reader") << "no drive" << 8 << eight << "Can not found WSC Driver.";
    QTest::newRow("init command refused") << "refuse" << 8 << eight << "Initialize device error.";
    QTest::newRow("init command torn") << "torn" << 8 << eight << "Initialize device error.";
    QTest::newRow("no flash chip") << "mask ROM" << 8 << eight
                                   << "Can not flash rewriteable wsc cartridge.";
    // The get-ID command cannot be sent: the answer area holds an earlier
    // answer, which must not key the writes.
    QTest::newRow("device ID unreadable") << "no ID" << 8 << eight << "Can not read device ID.";
}

void TestWriteFlashThread::refusedBeforeTheCartridgeIsTouched()
{
    QFETCH(QString, fault);
    QFETCH(int, imageBanks);
    QFETCH(int, fileSize);
    QFETCH(QString, message);

    FlashRun run;
    QVERIFY(run.writeImage(imageOf(imageBanks)));
    if (fault == "missing")
        run.file = run.dir.filePath("missing.wsc");
    if (message.endsWith(" : ") && !message.contains("File size") && !message.contains("16 MB"))
        message += run.file;
    if (fault == "GEN") {
        run.r.drive->label = "GEN_READER";
        run.r.reader.setFirmwareName("GEN_FIRMWARE");
    } else if (fault == "mask ROM") {
        run.r.reader.removeFlashChip();
    } else if (fault == "no ID") {
        run.r.reader.setDeviceName("GEN_READER");  // asked for by command
        run.r.reader.onCommand = [&](const sim::Command& c) {
            if (c.cmd == proto::kCmdWriteWord && c.value == proto::kFlashReadReset)
                run.r.reader.refuseCommandFile = true;
        };
    } else {
        setStartFault(run.r, fault);
    }

    QVERIFY(run.flash(fileSize));

    QCOMPARE(run.recorder.events(), QStringList{"log:" + message} + kFailureEnd);
    QVERIFY(run.r.reader.rom() == sim::Reader::patternRom(16));
    QCOMPARE(run.flashBatches(), 0);
    QVERIFY(!run.banksSelected().contains(0));
}

void TestWriteFlashThread::eraseProgressAndTime_data()
{
    QTest::addColumn<int>("busyPolls");
    QTest::addColumn<int>("batchMs");
    QTest::addColumn<QString>("seconds");

    QTest::newRow("already done at the first poll") << 0 << 1000 << "8";
    QTest::newRow("20 polls of 1 s") << 20 << 1000 << "28";
    // 28 × 999 ms: whole seconds, truncated.
    QTest::newRow("27.972 s shows 27") << 20 << 999 << "27";
    QTest::newRow("under a second") << 20 << 10 << "0";
    QTest::newRow("20 polls in the same millisecond show once") << 20 << 0 << "0";
}

void TestWriteFlashThread::eraseProgressAndTime()
{
    QFETCH(int, busyPolls);
    QFETCH(int, batchMs);
    QFETCH(QString, seconds);

    FlashRun run(0x20, 0xED, busyPolls);
    run.r.reader.batchMs = batchMs;
    QVERIFY(run.writeImage(imageOf(1)));
    QVERIFY(run.flash(kBank, false));

    // The erase's time runs from before its bank select: that and the six
    // cycles come before the first poll.
    QStringList polls;
    for (int k = 1; k <= busyPolls; ++k) {
        const QString poll = QString("progress:%1/80000").arg((7 + k) * batchMs);
        if (polls.isEmpty() || polls.last() != poll)
            polls << poll;
    }
    const QStringList events = run.recorder.events();
    QCOMPARE(events.mid(0, polls.size() + 4), eraseEvents(polls, seconds));
    QCOMPARE(events.mid(events.size() - 2), kSuccessEnd);
}

void TestWriteFlashThread::eraseTimesOut_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("firstPollMs");

    // The bank select and the six cycles take their second each first.
    QTest::newRow("the erase never ends") << "never ends" << 8000;
    // The answer area holds 0xFF from the device ID's answer all along.
    QTest::newRow("no poll reaches the reader") << "polls refused" << 1000;
}

void TestWriteFlashThread::eraseTimesOut()
{
    QFETCH(QString, fault);
    QFETCH(int, firstPollMs);

    FlashRun run;
    TickingClock ticking;
    if (fault == "never ends") {
        run.r.reader.flashChip()->eraseNeverEnds = true;
        run.r.reader.batchMs = 1000;
    } else {
        run.worker.setClock(&ticking);
        run.r.reader.setDeviceName("GEN_READER");  // the ID is asked for by command
        run.r.reader.setDeviceId(QByteArray::fromHex("FFFF2233445566778899AABBCCDDEEFF"));
        run.r.reader.onCommand = [&](const sim::Command& c) {
            if (c.cmd == proto::kCmdWriteWord && c.value == proto::kFlashChipErase)
                run.r.reader.refuseCommandFile = true;
        };
    }
    QVERIFY(run.writeImage(imageOf(8)));
    QVERIFY(run.flash(8 * kBank));

    QStringList polls;
    for (int ms = firstPollMs; ms <= 80000; ms += 1000)
        polls << QString("progress:%1/80000").arg(ms);
    QCOMPARE(run.recorder.events(),
             (QStringList{kErasing, "progress:0/1"} + polls
              + QStringList{"log:Time out. connection is not good."} + kFailureEnd));
    QCOMPARE(run.flashBatches(), 0);
    // Every failed poll but the one that met the limit was followed by a
    // pause, not by the next poll at once.
    if (fault == "polls refused")
        QCOMPARE(ticking.pauses.load(), polls.size() - 1);
}

// The poll that ended the last run's erase left 0xFF in the answer area; a
// poll of this run that gets no answer of its own must not take that for the
// end of this erase.
void TestWriteFlashThread::erasePollThatFailsIsNotTheEnd()
{
    FlashRun run;
    QVERIFY(run.writeImage(imageOf(1)));
    QVERIFY(run.flash(kBank, false));
    QCOMPARE(run.recorder.events().mid(run.recorder.events().size() - 2), kSuccessEnd);
    run.recorder.clear();
    char answer[2] = {};
    QCOMPARE(run.r.reader.readFile(proto::kAnswerFile, 0, answer, sizeof answer), 2);
    QCOMPARE(QByteArray(answer, 2), QByteArray("\xFF\xFF", 2));

    const QByteArray image = imageOf(2);
    QVERIFY(run.writeImage(image));
    // The first poll's command cannot be written.
    run.r.reader.onCommand = [&](const sim::Command& c) {
        if (c.cmd == proto::kCmdWriteWord && c.value == proto::kFlashChipErase)
            run.r.reader.refuseNextCommandFiles = 1;
    };
    run.worker.fileName = run.file;
    run.worker.fileSize = image.size();
    QVERIFY(runToVerdict(run.worker, run.recorder, 2));

    // The failed poll, a pause, then the chip's two busy polls, which come
    // at the same time.
    const QStringList polls{"progress:0/80000",
                            QString("progress:%1/80000").arg(kFailedPollPauseMs)};
    QCOMPARE(run.recorder.events(), eraseEvents(polls) + programEvents(2) + kSuccessEnd);
    QVERIFY(run.topBanks(2) == image);
    QCOMPARE(run.r.reader.flashFaults, QStringList{});
}

void TestWriteFlashThread::readerGoneDuringTheErase_data()
{
    QTest::addColumn<QString>("goes");
    QTest::addColumn<int>("polls");  // that reached the reader
    QTest::addColumn<QStringList>("progress");

    // Each command takes the reader 10 ms: the bank select and the six
    // erase cycles 70 ms, then 10 ms each poll.
    QTest::newRow("with the erase command: the first poll is not sent")
        << "erase" << 0 << QStringList{};
    QTest::newRow("after two busy polls: the third gets no answer")
        << "third poll" << 3 << QStringList{"progress:80/80000", "progress:90/80000"};
}

// The drive goes and the erase can no longer be followed: the run ends at
// the first poll that fails, instead of polling a missing drive until the
// time limit.
void TestWriteFlashThread::readerGoneDuringTheErase()
{
    QFETCH(QString, goes);
    QFETCH(int, polls);
    QFETCH(QStringList, progress);

    FlashRun run(0x20, 0xED, 10);
    run.r.reader.batchMs = 10;
    QVERIFY(run.writeImage(imageOf(8)));
    int pollsSeen = 0;
    run.r.reader.onCommand = [&](const sim::Command& c) {
        const bool erase = c.cmd == proto::kCmdWriteWord && c.value == proto::kFlashChipErase;
        const bool third = c.cmd == proto::kCmdReadWord && ++pollsSeen == 3;
        if ((goes == "erase" && erase) || (goes == "third poll" && third))
            run.r.drive->present = false;
    };
    QVERIFY(run.flash(8 * kBank));

    QCOMPARE(run.recorder.events(), (QStringList{kErasing, "progress:0/1"} + progress
                                     + QStringList{"log:Can not found WSC Driver."}
                                     + kFailureEnd));
    QCOMPARE(run.r.reader.commandsOf(proto::kClassCartridge, proto::kCmdReadWord).size(), polls);
    QCOMPARE(run.flashBatches(), 0);
}

void TestWriteFlashThread::imageAgainstTheChipSize_data()
{
    QTest::addColumn<int>("maker");
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("banks");
    QTest::addColumn<QString>("refusal");

    // Every simulated chip here holds 512 KB, 8 banks; the program knows
    // 04 0C as a 512 KB chip.
    QTest::newRow("known chip, image of its size") << 0x04 << 0x0C << 8 << "";
    QTest::newRow("known chip, a bank more")
        << 0x04 << 0x0C << 9 << "File too large for the flash chip : 589824, chip size : 524288";
    // Its size unknown, the image is programmed as it is; without the check
    // pass nothing tells that its first banks were overwritten.
    QTest::newRow("unknown chip, twice its size") << 0xC2 << 0x4F << 16 << "";
}

void TestWriteFlashThread::imageAgainstTheChipSize()
{
    QFETCH(int, maker);
    QFETCH(int, device);
    QFETCH(int, banks);
    QFETCH(QString, refusal);

    constexpr int kChipBytes = 512 * 1024;
    FlashRun run{uint8_t(maker), uint8_t(device), 2, kChipBytes};
    const QByteArray image = imageOf(banks);
    QVERIFY(run.writeImage(image));
    QVERIFY(run.flash(image.size(), false));

    const QStringList events = run.recorder.events();
    if (!refusal.isEmpty()) {
        // Refused before the erase: the cartridge keeps what it held.
        QCOMPARE(events, QStringList{"log:" + refusal} + kFailureEnd);
        QVERIFY(run.r.reader.rom() == sim::Reader::patternRom(16));
        QVERIFY(!run.banksSelected().contains(0));
        return;
    }
    QCOMPARE(events.mid(events.size() - 2), kSuccessEnd);
    QCOMPARE(run.flashBatches(), banks);
    const bool fits = image.size() <= kChipBytes;
    QCOMPARE(run.r.reader.rom() == image.right(kChipBytes), fits);
    QCOMPARE(run.r.reader.flashFaults.isEmpty(), fits);
}

void TestWriteFlashThread::bankWriteLimit_data()
{
    QTest::addColumn<int>("flashBatchMs");
    QTest::addColumn<bool>("stable");
    QTest::addColumn<bool>("timesOut");

    QTest::newRow("exactly 5000 ms passes") << 5000 << false << false;
    QTest::newRow("5001 ms times out") << 5001 << false << true;
    QTest::newRow("in the stable write too") << 5001 << true << true;
}

void TestWriteFlashThread::bankWriteLimit()
{
    QFETCH(int, flashBatchMs);
    QFETCH(bool, stable);
    QFETCH(bool, timesOut);

    FlashRun run;
    run.r.reader.flashBatchMs = flashBatchMs;
    QVERIFY(run.writeImage(imageOf(4)));
    QVERIFY(run.flash(4 * kBank, false, stable));

    const QStringList events = run.recorder.events();
    if (!timesOut) {
        QCOMPARE(events.mid(events.size() - 2), kSuccessEnd);
        QVERIFY(run.topBanks(4) == imageOf(4));
        return;
    }
    // The slow bank is not reported done, and no bank follows it.
    QCOMPARE(events.mid(events.size() - 5),
             (QStringList{"log:Start flashing,please wait", "progress:0/1",
                          "log:Time out! Please try stable burn/flash mode!"}
              + kFailureEnd));
    QCOMPARE(run.flashBatches(), 1);
}

void TestWriteFlashThread::cancel_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<int>("bank");
    QTest::addColumn<QStringList>("passes");

    QTest::newRow("during the erase: after the first bank")
        << "erase" << 0
        << QStringList{"log:Start flashing,please wait", "progress:0/1"} + bankProgress(1, 8 * kBank);
    QTest::newRow("during program bank 3")
        << "program" << 3
        << QStringList{"log:Start flashing,please wait", "progress:0/1"} + bankProgress(4, 8 * kBank);
    QTest::newRow("during the last program bank")
        << "program" << 7
        << QStringList{"log:Start flashing,please wait", "progress:0/1"} + bankProgress(8, 8 * kBank);
    QTest::newRow("during verify bank 2")
        << "verify" << 2 << programEvents(8) + checkEvents(8, 3);
}

void TestWriteFlashThread::cancel()
{
    QFETCH(QString, when);
    QFETCH(int, bank);
    QFETCH(QStringList, passes);

    FlashRun run;
    QVERIFY(run.writeImage(imageOf(8)));
    Gate erasing;
    run.r.reader.onCommand = [&](const sim::Command& c) {
        if (when == "erase" && c.cmd == proto::kCmdReadWord) {
            erasing.pass();
            return;
        }
        if (c.cmd != proto::kCmdWritePort || c.value != 248 + bank)
            return;
        // The bank's select in the pass named: the program pass selects it
        // before its write, the check pass after all of them.
        const int written = run.flashBatches();
        if ((when == "program" && written == bank) || (when == "verify" && written == 8)) {
            run.worker.canceled();
            run.worker.canceled();  // a second click acts like one
        }
    };
    run.worker.fileName = run.file;
    run.worker.fileSize = 8 * kBank;
    run.worker.verify = true;
    run.worker.stable = false;
    run.worker.start();
    if (when == "erase") {
        QVERIFY(erasing.waitReached());
        run.worker.canceled();
        erasing.open();
    }
    QVERIFY(run.recorder.waitForVerdict());
    QVERIFY(run.worker.wait(60000));

    QCOMPARE(run.recorder.events(),
             eraseEvents(kBusyAtOnce) + passes + kFailureEnd);
    const int programmed = when == "verify" ? 8 : bank + 1;
    QCOMPARE(run.flashBatches(), programmed);
    QVERIFY(run.topBanks(8).left(programmed * kBank) == imageOf(8).left(programmed * kBank));
}

void TestWriteFlashThread::differingBanksFail_data()
{
    QTest::addColumn<QList<int>>("changedBanks");
    QTest::addColumn<int>("changedBytes");

    QTest::newRow("one byte of one bank") << QList<int>{0} << 1;
    QTest::newRow("several banks") << QList<int>{1, 3, 7} << 1;
    QTest::newRow("a bank with many differing bytes gives one line") << QList<int>{2} << 40000;
}

void TestWriteFlashThread::differingBanksFail()
{
    QFETCH(QList<int>, changedBanks);
    QFETCH(int, changedBytes);

    FlashRun run;
    QByteArray image = imageOf(8);
    QVERIFY(run.writeImage(image));
    // The file changes between the passes, so the cartridge no longer holds
    // what the check reads from it.
    run.r.reader.onCommand = [&](const sim::Command& c) {
        if (c.cmd != proto::kCmdWritePort || c.value != 248 || run.flashBatches() != 8)
            return;
        QByteArray changed = image;
        for (int b : changedBanks)
            for (int i = 0; i < changedBytes; ++i)
                changed[b * kBank + 20000 + i] = char(~changed[b * kBank + 20000 + i]);
        run.writeImage(changed);
    };
    QVERIFY(run.flash(8 * kBank));

    QStringList checks{"log:Start checking,please wait", "progress:0/1"};
    for (int i = 0; i < 8; ++i) {
        if (changedBanks.contains(i))
            checks << QString("log:Check error, bolock  :%1").arg(i * kBank);
        checks << QString("progress:%1/%2").arg((i + 1) * kBank).arg(8 * kBank);
    }
    QCOMPARE(run.recorder.events(),
             (eraseEvents(kBusyAtOnce) + programEvents(8) + checks
              + kFailureEnd));
}

void TestWriteFlashThread::failedStep_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("flashBatches");
    QTest::addColumn<QString>("message");

    QTest::newRow("bank select refused") << "select" << 2 << "Can not select ROM bank : 250";
    QTest::newRow("flash write refused") << "write" << 2 << "Flash write error at ROM bank : 250";
    QTest::newRow("file read short") << "file" << 2 << "File read error at offset : 131072";
    QTest::newRow("reader vanishes mid-bank") << "vanish" << 3
                                              << "Flash write error at ROM bank : 250";
    QTest::newRow("read-back short") << "read back" << 8 << "Read error at ROM bank : 248";
}

void TestWriteFlashThread::failedStep()
{
    QFETCH(QString, fault);
    QFETCH(int, flashBatches);
    QFETCH(QString, message);

    FlashRun run;
    QVERIFY(run.writeImage(imageOf(8)));
    run.r.reader.onCommand = [&](const sim::Command& c) {
        // A fault set here takes effect from the next command file on.
        const bool select = c.cmd == proto::kCmdWritePort && c.address == proto::kRomBankAddress;
        const bool write = c.cmd == proto::kCmdFlashWriteHigh;
        if (fault == "select" && write && run.r.reader.romBank() == 249)
            run.r.reader.refuseCommandFile = true;
        if (fault == "write" && select && c.value == 250)
            run.r.reader.refuseCommandFile = true;
        if (fault == "file" && select && c.value == 249)
            QFile::resize(run.file, 2 * kBank + 100);
        // The drive goes while bank 250's batch is stored: 66 sectors and a
        // part of the 67th reach the reader, and the write says so.
        if (fault == "vanish" && select && c.value == 250)
            run.r.reader.commandFileLimit = 66 * 512 + 100;
        if (fault == "vanish" && write && c.address == 0x20000 + 65 * 500
            && run.r.reader.romBank() == 250)
            run.r.drive->present = false;
        if (fault == "read back" && select && run.flashBatches() == 8)
            run.r.reader.memoryReadLimit = kBank - 1;
    };
    QVERIFY(run.flash(8 * kBank));

    verifyFailureEnd(run.recorder.events(), message);
    QCOMPARE(run.flashBatches(), flashBatches);
    QVERIFY(run.recorder.events().filter("Flashing finished").isEmpty() || fault == "read back");
}

void TestWriteFlashThread::shortBatchFails_data()
{
    QTest::addColumn<int>("maker");
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("stored");  // bytes of a command file that reach the reader

    QTest::newRow("high-speed write, a sector short") << 0x20 << 0xED << 131 * 512;
    QTest::newRow("high-speed write, torn in its last sector") << 0x20 << 0xED << 132 * 512 - 1;
    QTest::newRow("fast write, cut where a 500-byte batch ends") << 0x01 << 0x7E << 132 * 512;
}

// The reader stays; only bank 250's batch falls short, and the bank is not
// taken for programmed.
void TestWriteFlashThread::shortBatchFails()
{
    QFETCH(int, maker);
    QFETCH(int, device);
    QFETCH(int, stored);

    FlashRun run{uint8_t(maker), uint8_t(device)};
    const QByteArray image = imageOf(8);
    QVERIFY(run.writeImage(image));
    run.r.reader.onCommand = [&](const sim::Command& c) {
        if (c.cmd == proto::kCmdWritePort && c.address == proto::kRomBankAddress)
            run.r.reader.commandFileLimit = c.value == 250 ? stored : -1;
    };
    QVERIFY(run.flash(8 * kBank));

    QCOMPARE(run.recorder.events(),
             (eraseEvents(kBusyAtOnce)
              + QStringList{"log:Start flashing,please wait", "progress:0/1"}
              + bankProgress(2, 8 * kBank)
              + QStringList{"log:Flash write error at ROM bank : 250"} + kFailureEnd));
    QCOMPARE(run.r.reader.batches.last().size(), stored);
    QVERIFY(run.topBanks(8).left(2 * kBank) == image.left(2 * kBank));
}

void TestWriteFlashThread::linesComeFromTheWorkersContext()
{
    ContextMarker marker;
    QCoreApplication::installTranslator(&marker);
    FlashRun run;
    const bool written = run.writeImage(imageOf(1));
    const bool ran = written && run.flash(kBank);
    QCoreApplication::removeTranslator(&marker);
    QVERIFY(ran);

    const QStringList lines = run.recorder.events().filter(QRegularExpression("^log:"));
    QCOMPARE(lines, (QStringList{
                        "log:[WriteFlashThread]Eraseing rewriteable cartridge, please wait.",
                        "log:[WriteFlashThread]Eraseing finished, time : 0[WriteFlashThread]S",
                        "log:[WriteFlashThread]Start flashing,please wait",
                        "log:[WriteFlashThread]Flashing finished, time : 0[WriteFlashThread]S",
                        "log:[WriteFlashThread]Start checking,please wait"}));
}

QTEST_GUILESS_MAIN(TestWriteFlashThread)
#include "tst_write_flash_thread.moc"
