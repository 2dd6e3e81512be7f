// The device probe: the HID road before the drive road, and the state it
// leaves for the bootloader commands and the save transfers.
#include "devicelink.h"
#include "sim_backend.h"

#include <QtTest>

namespace {

// The device name the probe left, read from its UTF-16 buffer up to the first NUL.
QString name()
{
    return QString::fromUtf16(deviceName);
}

// The drive root the probe chose, such as "G:\\" on the drive road; it is empty on the HID road.
QString root()
{
    return QString::fromUtf16(rootPath);
}

} // namespace

class TestProbe : public QObject {
    Q_OBJECT
private slots:
    void hidRoad_data();
    void hidRoad();
    void hidSecondTry_data();
    void hidSecondTry();
    void driveRoad_data();
    void driveRoad();
    void driveRoadFails_data();
    void driveRoadFails();
};

// 11, then 63 zero bytes.
QByteArray nameRequest()
{
    return QByteArray::fromHex("11").leftJustified(64, '\0');
}

// The "64 bytes without NUL" row keeps 63 bytes, so a name is cut at 63 characters. "BOOT and 60
// more" is cut the same way and stays a bootloader because the kept text still starts with BOOT.
// In "no answer" the HID road is still taken, but the name stays empty and boot mode is off.
void TestProbe::hidRoad_data()
{
    QTest::addColumn<QByteArray>("reported");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<bool>("expectedBoot");

    QTest::newRow("application") << QByteArray("WSC_PCB02_FW303") << true << "WSC_PCB02_FW303"
                                 << false;
    QTest::newRow("bootloader") << QByteArray("BOOT_WSC_V2_V002") << true << "BOOT_WSC_V2_V002"
                                << true;
    QTest::newRow("64 bytes without NUL")
        << QByteArray(64, 'B') << true << QString(63, 'B') << false;
    QTest::newRow("BOOT and 60 more") << QByteArray("BOOT") + QByteArray(60, 'x') << true
                                      << "BOOT" + QString(59, 'x') << true;
    QTest::newRow("no answer") << QByteArray("BOOT_WSC_V2_400") << false << "" << false;
}

// The HID road wins over a reader drive that is there as well.
void TestProbe::hidRoad()
{
    QFETCH(QByteArray, reported);
    QFETCH(bool, answers);
    QFETCH(QString, expectedName);
    QFETCH(bool, expectedBoot);

    sim::ReaderOnDrive f;
    f.reader.setDeviceName(reported);
    sim::HidDevice& device = f.hid.addDevice(&f.reader);
    device.dropAnswers = !answers;
    // Boot mode starts as the opposite of the expected value, so each row shows that the probe
    // sets it and does not leave an earlier value.
    bootMode = !expectedBoot;

    QVERIFY(open_device());
    QCOMPARE(hidMode, true);
    QCOMPARE(bootMode, expectedBoot);
    QCOMPARE(name(), expectedName);
    QCOMPARE(root(), QString());
    // One name request goes to the reader, and the empty backend access list shows the drive road
    // was never tried.
    QCOMPARE(f.reader.hidRequests, QList<QByteArray>{nameRequest()});
    QVERIFY(f.backend.accesses.isEmpty());
}

void TestProbe::hidSecondTry_data()
{
    QTest::addColumn<int>("absentLooks");
    QTest::addColumn<bool>("expectedHid");

    QTest::newRow("there at once") << 0 << true;
    QTest::newRow("there at the second try") << 1 << true;
    QTest::newRow("missed twice: the drive") << 2 << false;
}

void TestProbe::hidSecondTry()
{
    QFETCH(int, absentLooks);
    QFETCH(bool, expectedHid);

    sim::ReaderOnDrive f;
    f.hid.addDevice(&f.reader);
    // The reader is missing from the first `absentLooks` HID listings.
    f.reader.absentPolls = absentLooks;

    QVERIFY(open_device());
    QCOMPARE(hidMode, expectedHid);
    // The probe lists HID devices at most twice. A reader missed twice makes it fall back to the
    // drive, on the fixture's default letter F.
    QCOMPARE(f.hid.enumerations, absentLooks ? 2 : 1);
    QCOMPARE(root(), expectedHid ? QString() : QString("F:\\"));
}

void TestProbe::driveRoad_data()
{
    QTest::addColumn<QByteArray>("infoName");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<bool>("expectedBoot");

    QTest::newRow("application") << QByteArray("WSC_PCB02_FW303") << "WSC_PCB02_FW303" << false;
    QTest::newRow("bootloader") << QByteArray("BOOT_WSC_V2_400") << "BOOT_WSC_V2_400" << true;
    // The boot prefix must be all four letters; a shorter name that only starts it does not count.
    QTest::newRow("BOO is not BOOT") << QByteArray("BOO") << "BOO" << false;
    QTest::newRow("100 characters cut at 63")
        << QByteArray(100, 'N') << QString(63, 'N') << false;
}

void TestProbe::driveRoad()
{
    QFETCH(QByteArray, infoName);
    QFETCH(QString, expectedName);
    QFETCH(bool, expectedBoot);

    // A fixed drive C sits before the reader on G, and the probe passes over it to reach the
    // removable G.
    sim::ReaderOnDrive f('G');
    f.backend.addDrive('C', platform::DriveType::Fixed, "SYSTEM");
    f.reader.setDeviceName(infoName);

    QVERIFY(open_device());
    QCOMPARE(hidMode, false);
    QCOMPARE(bootMode, expectedBoot);
    QCOMPARE(name(), expectedName);
    QCOMPARE(root(), QString("G:\\"));
}

void TestProbe::driveRoadFails_data()
{
    // Each entry reads "LETTER:KIND", with the letter at index 0 and the kind at index 2.
    QTest::addColumn<QString>("layout");  // letters: r reader, e empty removable, f fixed, s short answer file

    QTest::newRow("no drives") << "";
    QTest::newRow("fixed drives only") << "C:f D:f";
    // The probe stops at the first removable drive E. It never reaches the reader on F, as the
    // empty read list at the end shows.
    QTest::newRow("first removable is not the reader") << "C:f E:e F:r";
    QTest::newRow("information block cut short") << "E:s";
}

// A failed probe names no drive and no device, so no later command goes to
// a drive that is not the reader.
void TestProbe::driveRoadFails()
{
    QFETCH(QString, layout);

    sim::Reader reader;
    sim::Backend backend;
    sim::Installed installed(backend);
    for (const QString& entry : layout.split(' ', Qt::SkipEmptyParts)) {
        const char letter = entry.at(0).toLatin1();
        const QChar kind = entry.at(2);
        const auto type = kind == 'f' ? platform::DriveType::Fixed : platform::DriveType::Removable;
        sim::Drive& d = backend.addDrive(letter, type, "WSC_READER", kind == 'r' ? &reader : nullptr);
        // The answer file ends 1000 bytes past the information block's offset, cutting the block
        // short.
        if (kind == 's')
            d.files[proto::kAnswerFile] = QByteArray(proto::kInfoBlockOffset + 1000, 'W');
    }
    // A leftover name "X" is put in place so the test shows that a failed probe clears it.
    deviceName[0] = u'X';
    deviceName[1] = 0;

    QVERIFY(!open_device());
    QCOMPARE(name(), QString());
    QCOMPARE(root(), QString());
    QVERIFY(reader.reads.isEmpty());
}

QTEST_GUILESS_MAIN(TestProbe)
#include "tst_probe.moc"
