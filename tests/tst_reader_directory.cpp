// The device link and the ROM dump on the Linux backend, with the reader's
// three files in a real directory named by ZARVO_DRIVES.
#include "ReadROMThread.h"
#include "devicelink.h"
#include "signal_recorder.h"
#include "sim_reader.h"
#include "stdout_capture.h"

#include <QtTest>

namespace {

QByteArray fileContent(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeContent(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

class TestReaderDirectory : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void discoveryAndCommands();
    void dump();
    void directoryRemoved();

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

void TestReaderDirectory::dump()
{
    ReadROMThread worker;
    SignalRecorder recorder(&worker, &ReadROMThread::log);
    worker.fileName = dir_->filePath("game.ws");
    worker.romSize = 131072;
    worker.start();
    QVERIFY(recorder.waitForVerdict());
    QVERIFY(worker.wait(60000));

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
    QVERIFY(dir_->remove());
    uint8_t buffer[16];
    QCOMPARE(cart_init(), 0);
    QCOMPARE(read_dmp(0, buffer, sizeof buffer), 0);
    QCOMPARE(read_dump_rom(0, buffer, sizeof buffer), 0);
    captureStdout([] { QVERIFY(!find_drive("WSC")); });
}

QTEST_GUILESS_MAIN(TestReaderDirectory)
#include "tst_reader_directory.moc"
