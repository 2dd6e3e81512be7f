// The reader firmware update against the simulated reader, on the drive road
// and over HID, with a clock that lets the 20-second wait pass at once.
#include "UpFWThread.h"
#include "devicelink.h"
#include "firmware_data.h"
#include "signal_recorder.h"
#include "sim_backend.h"
#include "test_clock.h"

#include <QtTest>

namespace {

const QString kStart = "log:Start Update firmware.";
const QStringList kSuccessEnd{"progress:1/1", "error:1"};
const QStringList kFailureEnd{"progress:1/1", "error:0"};

QByteArray storedImage()
{
    QFile f(ZARVO_TEST_FIRMWARE_IMAGE);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray imageNow()
{
    return QByteArray(reinterpret_cast<const char*>(firmwareImage), fw::kImageSize);
}

// One update worker and the reader it meets; the test clock is in place for
// as long as the worker may run.
struct Update {
    TestClock clock;
    sim::ReaderOnDrive r;
    UpFWThread worker;
    SignalRecorder recorder{&worker, &UpFWThread::show};
    int runs = 0;

    ~Update() { worker.wait(60000); }

    // The signals of one more run.
    QStringList run()
    {
        recorder.clear();
        worker.start();
        const bool ended = recorder.waitForVerdict(++runs);
        return worker.wait(60000) && ended ? recorder.events() : QStringList{"no verdict"};
    }
};

} // namespace

class TestUpdateFirmware : public QObject {
    Q_OBJECT
private slots:
    void noReader();
    void endsWithoutRestart_data();
    void endsWithoutRestart();
    void delayMsBusyWaits_data();
    void delayMsBusyWaits();
};

void TestUpdateFirmware::noReader()
{
    Update u;
    u.r.drive->present = false;
    QCOMPARE(u.run(), (QStringList{kStart, "log:Can not found dump device."} + kFailureEnd));
    QVERIFY(u.r.reader.commands.isEmpty());
    QCOMPARE(imageNow(), storedImage());
}

void TestUpdateFirmware::endsWithoutRestart_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("message");

    const QString current = "Do not need update firmware: ";
    const QString unsupported = "Not support your device: ";
    QTest::newRow("FW304, the one we bring") << QByteArray("WSC_PCB02_FW304") << current;
    QTest::newRow("FW3040, compared as a number") << QByteArray("WSC_PCB02_FW3040") << current;
    QTest::newRow("FW305") << QByteArray("WSC_PCB02_FW305") << current;
    QTest::newRow("a version past the int range")
        << QByteArray("WSC_PCB02_FW39999999999999999999") << current;
    QTest::newRow("FW300 of another board") << QByteArray("WSC_PCB01_FW300") << unsupported;
    QTest::newRow("12 characters of the prefix") << QByteArray("WSC_PCB02_FW") << unsupported;
    QTest::newRow("lower case") << QByteArray("wsc_pcb02_fw303") << unsupported;
    QTest::newRow("empty name") << QByteArray() << unsupported;
}

void TestUpdateFirmware::endsWithoutRestart()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, message);
    Update u;
    u.r.reader.setDeviceName(name);

    const QString shown = QString::fromLatin1(name);
    QCOMPARE(u.run(), (QStringList{kStart, "log:Device: " + shown, "log:" + message + shown}
                       + kSuccessEnd));
    QVERIFY(u.r.reader.commands.isEmpty());  // no restart
    QVERIFY(u.clock.sleeps().isEmpty());
}

void TestUpdateFirmware::delayMsBusyWaits_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("readings");  // the test clock moves 1 ms a reading
    QTest::newRow("100 ms") << 100 << 101;
    QTest::newRow("1 ms") << 1 << 2;
    QTest::newRow("0 ms: one reading after the start") << 0 << 2;
    QTest::newRow("negative: one reading after the start") << -5 << 2;
}

void TestUpdateFirmware::delayMsBusyWaits()
{
    QFETCH(int, ms);
    TestClock clock;
    delay_ms(ms);
    QTEST(int(clock.time()), "readings");
    QVERIFY(clock.sleeps().isEmpty());
}

QTEST_GUILESS_MAIN(TestUpdateFirmware)
#include "tst_update_firmware.moc"
