// The device probe: the HID road before the drive road, and the state it
// leaves for the bootloader commands and the save transfers.
#include "devicelink.h"
#include "sim_backend.h"

#include <QtTest>

namespace {

QString name()
{
    return QString::fromUtf16(deviceName);
}

QString root()
{
    return QString::fromUtf16(rootPath);
}

} // namespace

class TestProbe : public QObject {
    Q_OBJECT
private slots:
    void driveRoad_data();
    void driveRoad();
};

void TestProbe::driveRoad_data()
{
    QTest::addColumn<QByteArray>("infoName");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<bool>("expectedBoot");

    QTest::newRow("application") << QByteArray("WSC_PCB02_FW303") << "WSC_PCB02_FW303" << false;
    QTest::newRow("bootloader") << QByteArray("BOOT_WSC_V2_400") << "BOOT_WSC_V2_400" << true;
    QTest::newRow("BOO is not BOOT") << QByteArray("BOO") << "BOO" << false;
    QTest::newRow("100 characters cut at 63")
        << QByteArray(100, 'N') << QString(63, 'N') << false;
}

void TestProbe::driveRoad()
{
    QFETCH(QByteArray, infoName);
    QFETCH(QString, expectedName);
    QFETCH(bool, expectedBoot);

    sim::ReaderOnDrive f('G');
    f.backend.addDrive('C', platform::DriveType::Fixed, "SYSTEM");
    f.reader.setDeviceName(infoName);

    QVERIFY(open_device());
    QCOMPARE(hidMode, false);
    QCOMPARE(bootMode, expectedBoot);
    QCOMPARE(name(), expectedName);
    QCOMPARE(root(), QString("G:\\"));
}

QTEST_GUILESS_MAIN(TestProbe)
#include "tst_probe.moc"
