// The device link and the ROM dump on the Linux backend, with the reader's
// three files in a real directory, named by ZARVO_DRIVES or mounted in a
// described mount table.
#include "ReadROMThread.h"
#include "devicelink.h"
#include "drive_fixture.h"
#include "file_content.h"
#include "linux_backend.h"
#include "signal_recorder.h"
#include "sim_hid.h"
#include "sim_reader.h"
#include "stdout_capture.h"

#include <QtTest>

#include <memory>

namespace {

QByteArray mountLine(int id, const char* device, const QString& target, const char* fsType,
                     const char* source)
{
    return QByteArray::number(id) + " 21 " + device + " / " + QFile::encodeName(target)
           + " rw,nosuid - " + fsType + " " + source + " rw\n";
}

// A desktop whose root disk is C:, with the Linux backend on it installed
// for the fixture's lifetime.
struct Desktop {
    FixtureSources sources;
    QByteArray mountInfo = "21 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n";
    std::unique_ptr<platform::Backend> backend = platform::makeLinuxBackend(sources);

    Desktop()
    {
        qunsetenv("ZARVO_DRIVES");
        sources.addDevice(8, 2, "sda2", false, "rootfs");
        platform::setBackend(backend.get());
    }
    ~Desktop() { platform::setBackend(nullptr); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    // A file system of device major:minor mounted on `target` from now on.
    void mount(unsigned major, unsigned minor, const QString& target, const char* fsType,
               const char* source)
    {
        const QByteArray device = QByteArray::number(major) + ":" + QByteArray::number(minor);
        mountInfo += mountLine(30 + mountInfo.count('\n'), device, target, fsType, source);
        sources.setDeviceOf(target, major, minor);
    }
    bool publish() { return sources.setMountInfo(mountInfo); }
};

} // namespace

class TestReaderDirectory : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void discoveryAndCommands();
    void dump();
    void directoryRemoved();
    void readerMountedAfterManyImages();
    void twoDrivesLabelledWsc();
    void probePassesOverADisc();
    void readerUnmountedWhileDirectoryStays_data();
    void readerUnmountedWhileDirectoryStays();

private:
    QTemporaryDir* dir_ = nullptr;
    QByteArray memory_;
};

void TestReaderDirectory::init()
{
    dir_ = new QTemporaryDir;
    QVERIFY(dir_->isValid());
    QByteArray answer(0x8400, '\0');
    answer.replace(0x2000, 10, "WSC_READER");
    answer.replace(0x8000, 13, "WSC_DIRECTORY");
    memory_ = sim::Reader::patternRom(16);
    QVERIFY(writeContent(dir_->filePath("Z-DRIVER.DMP"), answer));
    QVERIFY(writeContent(dir_->filePath("DUMP.ROM"), memory_));
    QVERIFY(writeContent(dir_->filePath("CMD.CMD"), QByteArray()));
    qputenv("ZARVO_DRIVES", "C:fixed:WSC_NOT_ME:/;F:removable:WSC_READER:"
                                + dir_->path().toLocal8Bit());
}

void TestReaderDirectory::cleanup()
{
    delete dir_;
    dir_ = nullptr;
    qunsetenv("ZARVO_DRIVES");
}

void TestReaderDirectory::discoveryAndCommands()
{
    bool found = false;
    const QByteArray printed = captureStdout([&] { found = find_drive("WSC"); });
    QVERIFY(found);
    QCOMPARE(QString(drivePath), QString("F:"));
    QCOMPARE(printed, QByteArray("FW:WSC_DIRECTORY\n"));

    QCOMPARE(cart_write_port(int(proto::kRomBankAddress), 0xFF), 512);
    const QByteArray sector = fileContent(dir_->filePath("CMD.CMD"));
    QCOMPARE(sector.size(), 512);
    QCOMPARE(sector.left(11).toHex(), QByteArray("5a0a0902000c000200ff00"));
    const auto* bytes = reinterpret_cast<const uint8_t*>(sector.constData());
    QCOMPARE(int(bytes[510] << 8 | bytes[511]), int(sim::sectorCrc(bytes)));

    QByteArray name(16, '\x55');
    QCOMPARE(read_dmp(proto::kInfoBlockOffset, name.data(), name.size()), 1024);
    QCOMPARE(name, QByteArray("WSC_READER").leftJustified(16, '\0'));
    QByteArray window(65536, '\0');
    QCOMPARE(read_dump_rom(int(proto::kRomWindow), window.data(), window.size()), 65536);
    QVERIFY(window == memory_.mid(int(proto::kRomWindow), 65536));
    // An unaligned read past the end of the file delivers what is there.
    QByteArray tail(3000, '\x55');
    QCOMPARE(read_dump_rom(memory_.size() - 1000, tail.data(), tail.size()), 1000);
    QCOMPARE(tail.left(1000), memory_.right(1000));
}

// The drives are the test's own (ZARVO_DRIVES); no HID device of this
// machine may answer the worker either.
void TestReaderDirectory::dump()
{
    sim::Hid noHid;
    sim::HidInstalled hid(noHid);
    ReadROMThread worker;
    SignalRecorder recorder(&worker, &ReadROMThread::log);
    worker.fileName = dir_->filePath("game.ws");
    worker.romSize = 131072;
    QVERIFY(runToVerdict(worker, recorder));

    QCOMPARE(recorder.events().last(), QString("error:1"));
    // The files do not follow the bank register: each bank shows the window.
    const QByteArray window = memory_.mid(int(proto::kRomWindow), 65536);
    QVERIFY(fileContent(worker.fileName) == window + window);
    const QByteArray lastCommand = fileContent(dir_->filePath("CMD.CMD"));
    QCOMPARE(lastCommand.mid(1, 10).toHex(), QByteArray("0a0902000c000200ff00"));
}

void TestReaderDirectory::directoryRemoved()
{
    captureStdout([] { QVERIFY(find_drive("WSC")); });
    QVERIFY(reader_drive_present());
    QVERIFY(dir_->remove());
    QVERIFY(!reader_drive_present());
    uint8_t buffer[16];
    QCOMPARE(cart_init(), 0);
    QCOMPARE(read_dmp(0, buffer, sizeof buffer), 0);
    QCOMPARE(read_dump_rom(0, buffer, sizeof buffer), 0);
    captureStdout([] { QVERIFY(!find_drive("WSC")); });
}

// Snap packages mount their squashfs images at boot, before the user plugs
// the reader in; the images must not use up the letters.
void TestReaderDirectory::readerMountedAfterManyImages()
{
    Desktop desktop;
    for (unsigned n = 0; n < 24; ++n) {
        const QByteArray source = "/dev/loop" + QByteArray::number(n);
        desktop.mount(7, n, QStringLiteral("/snap/app%1/1").arg(n), "squashfs", source);
        desktop.sources.addDevice(7, n, source.mid(5).toStdString(), false);
    }
    desktop.mount(8, 17, dir_->path(), "vfat", "/dev/sdb1");
    desktop.sources.addDevice(8, 17, "sdb1", true, "WSC");
    QVERIFY(desktop.publish());

    bool found = false;
    captureStdout([&] { found = find_drive("WSC"); });
    QVERIFY(found);
    QCOMPARE(QString(drivePath), QString("D:"));
    QCOMPARE(platform::backend().logicalDrives(), (1u << ('C' - 'A')) | (1u << ('D' - 'A')));
}

// udev keeps one by-label link per label, but each drive has its own label:
// a stick labelled like the reader is passed over, the reader found.
void TestReaderDirectory::twoDrivesLabelledWsc()
{
    QTemporaryDir stick;
    QVERIFY(stick.isValid());
    Desktop desktop;
    desktop.mount(8, 17, stick.path(), "vfat", "/dev/sdb1");
    desktop.sources.addDevice(8, 17, "sdb1", true, "WSC");
    desktop.mount(8, 33, dir_->path(), "vfat", "/dev/sdc1");
    desktop.sources.addDevice(8, 33, "sdc1", true, "WSC");
    QVERIFY(desktop.publish());

    bool found = false;
    const QByteArray printed = captureStdout([&] { found = find_drive("WSC"); });
    QVERIFY(found);
    QCOMPARE(QString(drivePath), QString("E:"));
    QCOMPARE(printed, QByteArray("FW:WSC_DIRECTORY\n"));
}

// The kernel calls every optical drive removable; a disc mounted before the
// reader was plugged in must not be the drive the probe takes.
void TestReaderDirectory::probePassesOverADisc()
{
    QTemporaryDir disc;
    QVERIFY(disc.isValid());
    Desktop desktop;
    desktop.mount(11, 0, disc.path(), "iso9660", "/dev/sr0");
    desktop.sources.addDevice(11, 0, "sr0", true, "HOLIDAY");
    desktop.mount(8, 17, dir_->path(), "vfat", "/dev/sdb1");
    desktop.sources.addDevice(8, 17, "sdb1", true, "WSC");
    QVERIFY(desktop.publish());
    sim::Hid noHid;
    sim::HidInstalled installed(noHid);

    QVERIFY(open_device());
    QCOMPARE(hidMode, false);
    QCOMPARE(QString::fromUtf16(rootPath), QString("E:\\"));
    QCOMPARE(QString::fromUtf16(deviceName), QString("WSC_READER"));
}

void TestReaderDirectory::readerUnmountedWhileDirectoryStays_data()
{
    QTest::addColumn<bool>("fromVariable");
    QTest::newRow("reader from the mount table") << false;
    QTest::newRow("reader from ZARVO_DRIVES") << true;
}

// The mount point of an fstab entry stays when the reader is unplugged; it
// then shows the computer's own disk. No command may land there as a
// success, and no stale file there may pass for the reader's answer.
void TestReaderDirectory::readerUnmountedWhileDirectoryStays()
{
    QFETCH(bool, fromVariable);
    Desktop desktop;
    desktop.mount(8, 17, dir_->path(), "vfat", "/dev/sdb1");
    desktop.sources.addDevice(8, 17, "sdb1", true, "WSC_READER");
    QVERIFY(desktop.publish());
    if (fromVariable)
        qputenv("ZARVO_DRIVES", "F:removable:WSC_READER:" + QFile::encodeName(dir_->path()));
    captureStdout([] { QVERIFY(find_drive("WSC")); });
    QCOMPARE(cart_init(), 512);
    QVERIFY(reader_drive_present());

    QVERIFY(QFile::remove(dir_->filePath("CMD.CMD")));
    QVERIFY(desktop.sources.setDeviceOf(dir_->path(), 8, 2));
    QVERIFY(!reader_drive_present());

    uint8_t sector[512] = {};
    QCOMPARE(write_command_batch(sector, sizeof sector), 0);
    QCOMPARE(cart_init(), 0);
    uint8_t buffer[16];
    QCOMPARE(read_dmp(0, buffer, sizeof buffer), 0);
    QCOMPARE(read_dump_rom(0, buffer, sizeof buffer), 0);
    QVERIFY(!QFile::exists(dir_->filePath("CMD.CMD")));
}

QTEST_GUILESS_MAIN(TestReaderDirectory)
#include "tst_reader_directory.moc"
