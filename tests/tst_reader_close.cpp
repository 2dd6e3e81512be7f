// On a drive mounted with `flush` the close of every file written takes a
// tenth of a second. The command writers and the workers must not wait for
// those closes, every handle must still be closed in the end, and no more
// than a few closes may run at once. Both the Linux backend, on reader files
// in a real directory, and the simulated reader are run with closes made
// that slow.
#include "ReadROMThread.h"
#include "WriteFlashThread.h"
#include "closer.h"
#include "devicelink.h"
#include "file_content.h"
#include "gate.h"
#include "reader_close.h"
#include "signal_recorder.h"
#include "sim_backend.h"
#include "stdout_capture.h"
#include "worker_end.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kCloseMs = 100;
constexpr std::chrono::milliseconds kDrainLimit(10000);
constexpr int kBank = proto::kBankSize;

// Every close of a file written on the reader's drive takes `ms` longer
// while the object lives.
struct SlowCloses {
    explicit SlowCloses(int ms = kCloseMs)
    {
        platform::setReaderCloseDelay(std::chrono::milliseconds(ms));
    }
    ~SlowCloses() { platform::setReaderCloseDelay(std::chrono::milliseconds(0)); }
};

// The file descriptors this process holds (the listing's own among them,
// the same each time).
int openDescriptors()
{
    DIR* d = opendir("/proc/self/fd");
    if (!d)
        return -1;
    int n = 0;
    while (readdir(d))
        ++n;
    closedir(d);
    return n;
}

// A sector whose command byte tells the writes apart.
QByteArray commandSector(int n)
{
    QByteArray sector(proto::kSectorSize, '\0');
    sector[proto::kOffClass] = char(proto::kClassCartridge);
    sector[proto::kOffCommand] = char(proto::kCmdWritePort);
    sector[3] = char(n);
    return sector;
}

int writeCommand(QByteArray& sector)
{
    return write_command_batch(reinterpret_cast<uint8_t*>(sector.data()), sector.size());
}

// The reader's drive as the device link finds it, on the Linux backend or
// the simulated one.
class ReaderDrive {
public:
    virtual ~ReaderDrive() = default;
    // Handles held: the process's descriptors, and for the simulated
    // reader the files written on it and not yet closed.
    virtual int handles() const = 0;
    virtual QByteArray commandFile() const = 0;
    // Commands the reader took, or the fewest the run must have sent.
    virtual int commands(int atLeast) const = 0;
};

// A template for a temporary directory on a memory file system where there
// is one, so that an fsync there costs nothing, whatever the disk is doing.
QString onMemory(const char* name)
{
    const QString folder = QFile::exists("/dev/shm") ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return folder + '/' + name + QStringLiteral("-XXXXXX");
}

// The reader's three files in a directory named by ZARVO_DRIVES, on a
// memory file system where there is one.
class DirectoryDrive : public ReaderDrive {
public:
    DirectoryDrive()
    {
        QByteArray answer(0x8400, '\0');
        answer.replace(0x8000, 12, "WSC_FIRMWARE");
        valid_ = dir_.isValid() && writeContent(dir_.filePath("Z-DRIVER.DMP"), answer)
                 && writeContent(dir_.filePath("DUMP.ROM"), sim::Reader::patternRom(16))
                 && writeContent(dir_.filePath("CMD.CMD"), QByteArray());
        qputenv("ZARVO_DRIVES", "F:removable:WSC_READER:" + QFile::encodeName(dir_.path()));
    }
    ~DirectoryDrive() override { qunsetenv("ZARVO_DRIVES"); }

    bool valid() const { return valid_; }
    int handles() const override { return openDescriptors(); }
    QByteArray commandFile() const override { return fileContent(dir_.filePath("CMD.CMD")); }
    int commands(int atLeast) const override { return atLeast; }

private:
    QTemporaryDir dir_{onMemory("reader")};
    bool valid_ = false;
    // No HID device of this machine may answer the workers.
    sim::Hid noHid_;
    sim::HidInstalled hid_{noHid_};
};

// A fast flash cartridge in the simulated reader.
class SimulatedDrive : public ReaderDrive {
public:
    SimulatedDrive()
    {
        r_.reader.setFirmwareName("WSC_FIRMWARE");
        r_.reader.setRom(sim::Reader::patternRom(16));
        r_.reader.setFlashChip(0x20, 0xED);
        r_.reader.flashChip()->eraseBusyPolls = 2;
    }

    int handles() const override { return openDescriptors() + r_.backend.openFiles(); }
    QByteArray commandFile() const override
    {
        return r_.reader.batches.value(r_.reader.batches.size() - 1);
    }
    int commands(int) const override { return r_.reader.batches.size(); }

private:
    sim::ReaderOnDrive r_;
};

std::unique_ptr<ReaderDrive> makeDrive(const QString& kind)
{
    if (kind == "simulated")
        return std::make_unique<SimulatedDrive>();
    auto drive = std::make_unique<DirectoryDrive>();
    return drive->valid() ? std::move(drive) : nullptr;
}

bool foundReader()
{
    bool found = false;
    captureStdout([&] { found = find_drive("WSC"); });
    return found;
}

// A close that hangs until its gate opens. The gate and the flag are
// shared with the close, which may outlive the closer and the test; the
// gate opens when the object goes, so that the close ends.
struct HangingClose {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);

    ~HangingClose() { gate->open(); }
    std::function<void()> close() const
    {
        return [gate = gate, finished = finished] {
            gate->pass();
            finished->store(true);
        };
    }
};

// Opens `gate` and joins `thread` on every way out of a test.
struct Joined {
    std::thread& thread;
    Gate& gate;
    ~Joined()
    {
        gate.open();
        thread.join();
    }
};

// Whether the thread `tid` of this process sleeps, as one waiting on a lock
// or a condition does; true when the system does not tell.
bool sleeping(pid_t tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int after = line.lastIndexOf(") ");  // the name in parentheses may hold anything
    return after < 0 || line.mid(after + 2, 1) == "S";
}

// Runs the worker to its end; true when its verdict is success.
template <class Worker>
bool succeeds(Worker& worker)
{
    SignalRecorder recorder(&worker, &Worker::log);
    worker.start();
    const bool ended = recorder.waitForVerdict();
    return workerEnded(&worker) && ended && recorder.events().last() == "error:1";
}

} // namespace

class TestReaderClose : public QObject {
    Q_OBJECT
private slots:
    void init();
    void commandWrite_data();
    void commandWrite();
    void workerRun_data();
    void workerRun();
    void boundReached();
    void ownFilesCloseAtOnce();
    void drainIsBounded();
    void endWaitsForCloses();
    void closesRunSideBySide();
    void endGivesUpOnAHangingClose();
    void endReleasesAHandOverWaitingForASlot();
    void endIsNotHeldUpByNewHandOvers();
    void handOverWhileTheProgramEnds();
};

// What an earlier test handed over is closed before this one counts.
void TestReaderClose::init()
{
    QVERIFY(platform::drainReaderCloses(kDrainLimit));
}

void TestReaderClose::commandWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("Linux backend, reader files in a directory") << "directory";
    QTest::newRow("simulated reader") << "simulated";
}

// The second write opens the command file while the first one's close still
// runs, and does not wait for it either.
void TestReaderClose::commandWrite()
{
    QFETCH(QString, kind);
    const std::unique_ptr<ReaderDrive> drive = makeDrive(kind);
    QVERIFY(drive);
    QVERIFY(foundReader());
    const int before = drive->handles();
    SlowCloses slow;

    QByteArray first = commandSector(1);
    QByteArray second = commandSector(2);
    QElapsedTimer t;
    t.start();
    QCOMPARE(writeCommand(first), proto::kSectorSize);
    QVERIFY2(t.elapsed() < kCloseMs, qPrintable(QString::number(t.elapsed()) + " ms"));
    QCOMPARE(writeCommand(second), proto::kSectorSize);
    QVERIFY2(t.elapsed() < kCloseMs, qPrintable(QString::number(t.elapsed()) + " ms"));
    QCOMPARE(drive->commandFile(), second);

    QVERIFY(platform::drainReaderCloses(kDrainLimit));
    QCOMPARE(drive->handles(), before);
}

void TestReaderClose::workerRun_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("operation");
    QTest::newRow("8-bank dump, Linux backend") << "directory" << "dump";
    QTest::newRow("8-bank dump, simulated reader") << "simulated" << "dump";
    QTest::newRow("2-bank flash with verify, simulated reader") << "simulated" << "flash";
}

// A close's wait for each command would make the run take at least as long
// as all those waits together.
void TestReaderClose::workerRun()
{
    QFETCH(QString, kind);
    QFETCH(QString, operation);
    const std::unique_ptr<ReaderDrive> drive = makeDrive(kind);
    QVERIFY(drive);
    // The user's file is synced too: on a busy disk that alone could take
    // longer than the closes the run must not wait for.
    QTemporaryDir files(onMemory("files"));
    QVERIFY(files.isValid());
    const QString image = files.filePath("game.wsc");
    const int banks = operation == "dump" ? 8 : 2;
    if (operation == "flash")
        QVERIFY(writeContent(image, QByteArray(banks * kBank, '\x5A')));
    const int before = drive->handles();
    SlowCloses slow;

    QElapsedTimer t;
    t.start();
    if (operation == "dump") {
        ReadROMThread worker;
        worker.fileName = image;
        worker.romSize = banks * kBank;
        QVERIFY(succeeds(worker));
    } else {
        WriteFlashThread worker;
        worker.fileName = image;
        worker.fileSize = banks * kBank;
        worker.verify = true;
        QVERIFY(succeeds(worker));
    }
    const qint64 ms = t.elapsed();
    // Every bank is selected with a command of its own.
    const int commands = drive->commands(banks);
    QVERIFY2(ms < commands * kCloseMs,
             qPrintable(QString("%1 commands took %2 ms").arg(commands).arg(ms)));

    QVERIFY(platform::drainReaderCloses(kDrainLimit));
    QCOMPARE(drive->handles(), before);
}

// With as many closes running as may, the next command's write waits until
// the first of them has ended, and then every one of them ends.
void TestReaderClose::boundReached()
{
    DirectoryDrive drive;
    QVERIFY(drive.valid());
    QVERIFY(foundReader());
    const int before = drive.handles();
    // Long enough that no close ends while the test counts the handles,
    // however late this thread gets to run.
    constexpr int kLongCloseMs = 1000;
    SlowCloses slow(kLongCloseMs);

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < platform::kReaderClosesAtOnce; ++i) {
        QByteArray sector = commandSector(i);
        QCOMPARE(writeCommand(sector), proto::kSectorSize);
    }
    QVERIFY2(t.elapsed() < kLongCloseMs, qPrintable(QString::number(t.elapsed()) + " ms"));
    QCOMPARE(drive.handles(), before + platform::kReaderClosesAtOnce);
    QByteArray last = commandSector(0xEE);
    QCOMPARE(writeCommand(last), proto::kSectorSize);
    QVERIFY2(t.elapsed() >= kLongCloseMs, qPrintable(QString::number(t.elapsed()) + " ms"));
    QCOMPARE(drive.commandFile(), last);

    QVERIFY(platform::drainReaderCloses(kDrainLimit));
    QCOMPARE(drive.handles(), before);
}

// The user's ROM and save files are not on the reader's drive: their close
// is the caller's, however slow the reader's are.
void TestReaderClose::ownFilesCloseAtOnce()
{
    DirectoryDrive drive;
    QVERIFY(drive.valid());
    QTemporaryDir files;
    QVERIFY(files.isValid());
    const int before = drive.handles();
    SlowCloses slow;

    const QString save = files.filePath("game.sav");
    const QByteArray data(1024, '\x33');
    QCOMPARE(write_local_file(reinterpret_cast<const char16_t*>(save.utf16()), data.constData(),
                              data.size()),
             data.size());
    QCOMPARE(drive.handles(), before);
    QCOMPARE(fileContent(save), data);

    const QByteArray rom = files.filePath("game.wsc").toLocal8Bit();
    platform::OutputFile* f = create_file(rom.constData());
    QVERIFY(f);
    QCOMPARE(write_to_file(f, data.constData(), data.size()), data.size());
    QCOMPARE(close_file(f), 1);
    QCOMPARE(drive.handles(), before);
}

// The program's exit waits for a close that hangs only so long.
void TestReaderClose::drainIsBounded()
{
    Gate gate;  // outlives the closer, whose thread may still be inside it
    platform::Closer closer(1);
    closer.hand([&gate] { gate.pass(); });
    QVERIFY(gate.waitReached());
    QVERIFY(!closer.drain(std::chrono::milliseconds(10)));
    gate.open();
    QVERIFY(closer.drain(kDrainLimit));
}

// The end of the closer, as at the program's exit, waits for the closes
// still running; one handed over after that runs in the caller.
void TestReaderClose::endWaitsForCloses()
{
    std::atomic<int> closed{0};
    {
        platform::Closer closer(2);
        for (int i = 0; i < 2; ++i)
            closer.hand([&closed] {
                std::this_thread::sleep_for(std::chrono::milliseconds(kCloseMs));
                ++closed;
            });
    }
    QCOMPARE(closed.load(), 2);
}

// Eight closes run at once, none waiting for another to end: each is held
// until all eight have begun, or until a deadline that only a closer running
// fewer at once reaches.
void TestReaderClose::closesRunSideBySide()
{
    constexpr int kAtOnce = 8;
    struct Meeting {
        std::mutex mutex;
        std::condition_variable begun;
        int started = 0;
        int sawAll = 0;
    };
    // Shared with the closes, whatever becomes of this test.
    const auto meeting = std::make_shared<Meeting>();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; i < kAtOnce; ++i)
        platform::closeOnReaderDrive(
            [meeting, deadline] {
                Meeting& m = *meeting;
                std::unique_lock<std::mutex> lock(m.mutex);
                ++m.started;
                m.begun.notify_all();
                if (m.begun.wait_until(lock, deadline, [&m] { return m.started == kAtOnce; }))
                    ++m.sawAll;
            },
            true);
    QVERIFY(platform::drainReaderCloses(kDrainLimit));
    std::lock_guard<std::mutex> lock(meeting->mutex);
    QCOMPARE(meeting->sawAll, kAtOnce);
}

// The end of a closer waits for a close that hangs only so long, and the
// close keeps its thread; a close handed over after the end runs in the
// caller.
void TestReaderClose::endGivesUpOnAHangingClose()
{
    constexpr std::chrono::milliseconds kEndWait(200);
    const HangingClose hanging;
    platform::Closer closer(1, kEndWait);
    closer.hand(hanging.close());
    QVERIFY(hanging.gate->waitReached());

    QElapsedTimer t;
    t.start();
    closer.end();
    const qint64 ms = t.elapsed();
    QVERIFY2(ms >= kEndWait.count() - 5 && ms < 10 * kEndWait.count(),
             qPrintable(QString::number(ms) + " ms"));
    QVERIFY(!hanging.finished->load());

    std::thread::id closedOn;
    closer.hand([&closedOn] { closedOn = std::this_thread::get_id(); });
    QCOMPARE(closedOn, std::this_thread::get_id());
}

// A hand-over that waits for a slot when the closer ends does not wait on:
// it closes in its caller.
void TestReaderClose::endReleasesAHandOverWaitingForASlot()
{
    const HangingClose hanging;
    platform::Closer closer(1, std::chrono::milliseconds(200));
    closer.hand(hanging.close());
    QVERIFY(hanging.gate->waitReached());

    std::atomic<pid_t> waiter{0};
    std::atomic<bool> handed{false};
    std::thread::id closedOn;
    std::thread second([&] {
        waiter.store(::gettid());
        closer.hand([&closedOn] { closedOn = std::this_thread::get_id(); });
        handed.store(true);
    });
    const std::thread::id secondId = second.get_id();
    const Joined joined{second, *hanging.gate};
    QTRY_VERIFY(waiter.load() != 0 && sleeping(waiter.load()));
    QVERIFY(!handed.load());

    closer.end();
    QTRY_VERIFY_WITH_TIMEOUT(handed.load(), 5000);
    QCOMPARE(closedOn, secondId);
}

// Hand-overs that keep coming while the closer ends cannot hold its end up:
// from its start they close in their callers, and the end waits only for
// the closes it has.
void TestReaderClose::endIsNotHeldUpByNewHandOvers()
{
    constexpr std::chrono::milliseconds kEndWait(5000);
    constexpr int kHanding = 16;  // more than may close at once
    platform::Closer closer(8, kEndWait);
    const auto closed = std::make_shared<std::atomic<int>>(0);
    // Stopped and joined on every way out, before the closer goes.
    struct Handing {
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        void joinAll()
        {
            stop.store(true);
            for (std::thread& t : threads)
                t.join();
            threads.clear();
        }
        ~Handing() { joinAll(); }
    } handing;
    for (int i = 0; i < kHanding; ++i)
        handing.threads.emplace_back([&closer, &handing, closed] {
            while (!handing.stop.load())
                closer.hand([closed] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    closed->fetch_add(1);
                });
        });
    QTRY_VERIFY_WITH_TIMEOUT(closed->load() >= kHanding, 20000);

    QElapsedTimer t;
    t.start();
    closer.end();
    const qint64 ms = t.elapsed();
    handing.joinAll();
    QVERIFY2(ms < kEndWait.count() / 2, qPrintable(QString::number(ms) + " ms"));
}

// A program whose threads hand closes over as fast as they can while it
// ends: its exit must end the program's closer under them without hanging,
// and, under AddressSanitizer, without touching freed memory.
void TestReaderClose::handOverWhileTheProgramEnds()
{
    for (int run = 0; run < 3; ++run) {
        QProcess program;
        program.start(QStringLiteral(ZARVO_CLOSER_AT_EXIT), QStringList());
        QVERIFY2(program.waitForFinished(60000), "the program did not end");
        // A sanitizer's report may race the exit's own status: it is the
        // report that counts.
        const QByteArray errors = program.readAllStandardError();
        QVERIFY2(errors.isEmpty(), errors.left(4000).constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(program.readAllStandardOutput(), QByteArray("ended\n"));
    }
}

QTEST_GUILESS_MAIN(TestReaderClose)
#include "tst_reader_close.moc"
