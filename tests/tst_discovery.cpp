// Finding the reader's drive by label and firmware name, and its device ID.
#include "devicelink.h"
#include "sim_backend.h"
#include "stdout_capture.h"

#include <QtTest>

#include <cstring>
#include <deque>

namespace {

// Drives from a compact description: "L:type:label:firmware;...", where type
// is "removable" or "fixed", a label "!" cannot be read, and firmware "-"
// means a drive without the reader's files.
struct Drives {
    // Simulated drives built from the layout; each access to a drive's files is recorded in
    // backend.accesses, which opened() reads.
    sim::Backend backend;
    // A deque, because each drive keeps a pointer to its reader; emplace_back on a deque leaves
    // earlier elements where they are, while a growing vector could move them and leave those
    // pointers dangling.
    std::deque<sim::Reader> readers;

    explicit Drives(const QString& layout)
    {
        // SkipEmptyParts turns the empty layout into no drives (the "no drives" row). Each entry
        // must have all four fields, because f[1] to f[3] are read without a check.
        for (const QString& entry : layout.split(';', Qt::SkipEmptyParts)) {
            const QStringList f = entry.split(':');
            const char letter = f[0].at(0).toLatin1();
            // Any type other than "fixed" is taken as removable.
            const auto type = f[1] == "fixed" ? platform::DriveType::Fixed
                                              : platform::DriveType::Removable;
            sim::Reader* reader = nullptr;
            // With firmware "-" the reader stays null, so the drive has a label but none of the
            // reader's files.
            if (f[3] != "-") {
                readers.emplace_back();
                reader = &readers.back();
                reader->setFirmwareName(f[3].toLatin1());
            }
            sim::Drive& d = backend.addDrive(letter, type, f[2].toStdString(), reader);
            // The label text "!" still goes to addDrive; only hasLabel marks it as unreadable.
            d.hasLabel = f[2] != "!";
        }
    }
    // Letters of the drives whose files were touched, each once, in order of first access:
    // accesses to E, E and then G give "EG".
    QString opened() const
    {
        QString letters;
        for (const sim::Access& a : backend.accesses)
            if (!letters.contains(QChar(a.drive)))
                letters += QChar(a.drive);
        return letters;
    }
};

} // namespace

class TestDiscovery : public QObject {
    Q_OBJECT
private slots:
    void findDrive_data();
    void findDrive();
    void searchStartsAfresh();
    void readDeviceId_data();
    void readDeviceId();
    void deviceIdNeverStale();
};

// Per row: the drive layout, the prefix asked for, whether a drive is found, the expected
// drivePath, the exact text printed and the letters opened.
void TestDiscovery::findDrive_data()
{
    QTest::addColumn<QString>("drives");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<QString>("opened");

    // D is fixed and is never opened, even though its label and firmware match; F is the only
    // drive read.
    QTest::newRow("fixed drive passed over")
        << "D:fixed:WSC_DISK:WSC_FW;F:removable:WSC_READER:WSC_FW" << "WSC" << true << "F:"
        << QByteArray("FW:WSC_FW\n") << "F";
    // E matches by label but has no reader files, so it is opened without anything being printed
    // and the search goes on to G.
    QTest::newRow("missing answer file passed over silently")
        << "E:removable:WSC:-;G:removable:WSC:WSC_G" << "WSC" << true << "G:"
        << QByteArray("FW:WSC_G\n") << "EG";
    // The label is compared case by case, so "wsc_reader" is not opened at all.
    QTest::newRow("label in lower case")
        << "F:removable:wsc_reader:WSC_FW" << "WSC" << false << "" << QByteArray() << "";
    // The label matches, so the firmware is read and printed, but its name does not start with
    // WSC, so the drive is not taken.
    QTest::newRow("label WSC, firmware GEN, asked WSC")
        << "F:removable:WSC:GEN_FW" << "WSC" << false << "" << QByteArray("FW:GEN_FW\n") << "F";
    QTest::newRow("label WSC, firmware GEN, asked GEN")
        << "F:removable:WSC:GEN_FW" << "GEN" << false << "" << QByteArray() << "";
    QTest::newRow("GEN reader") << "F:removable:GEN_READER:GEN_FW" << "GEN" << true << "F:"
                                << QByteArray("FW:GEN_FW\n") << "F";
    // A 19-character firmware name is printed as its first 16 characters.
    QTest::newRow("firmware name cut at 16")
        << "F:removable:WSC:WSC_ABCDEFGHIJKLMNOP" << "WSC" << true << "F:"
        << QByteArray("FW:WSC_ABCDEFGHIJKL\n") << "F";
    // Drives are tried in letter order, not in the order they were added: F wins over H, and H is
    // never opened.
    QTest::newRow("first letter wins") << "H:removable:WSC:WSC_H;F:removable:WSC:WSC_F" << "WSC"
                                       << true << "F:" << QByteArray("FW:WSC_F\n") << "F";
    QTest::newRow("unreadable label") << "F:removable:!:WSC_FW" << "WSC" << false << ""
                                      << QByteArray() << "";
    QTest::newRow("label shorter than the prefix")
        << "F:removable:WS:WSC_FW" << "WSC" << false << "" << QByteArray() << "";
    // A firmware name shorter than the prefix is printed but does not match.
    QTest::newRow("firmware name of two characters")
        << "F:removable:WSC:WS" << "WSC" << false << "" << QByteArray("FW:WS\n") << "F";
    QTest::newRow("no drives") << "" << "WSC" << false << "" << QByteArray() << "";
    QTest::newRow("drive Z") << "Z:removable:WSC:WSC_Z" << "WSC" << true << "Z:"
                             << QByteArray("FW:WSC_Z\n") << "Z";
}

void TestDiscovery::findDrive()
{
    QFETCH(QString, drives);
    QFETCH(QString, prefix);
    QFETCH(bool, found);
    QFETCH(QString, drive);
    QFETCH(QByteArray, printed);
    QFETCH(QString, opened);

    Drives d(drives);
    sim::Installed installed(d.backend);
    // A long name left by an earlier read must not show through a short one.
    std::memset(answerBuffer, 'x', sizeof answerBuffer);
    bool result = false;
    // find_drive takes a C string. The lambda sets result through its reference capture, and
    // everything it writes to standard output is returned.
    const QByteArray out = captureStdout([&] { result = find_drive(prefix.toLatin1().constData()); });

    QCOMPARE(result, found);
    // drivePath is checked only on success; the test sets no expectation for it after a failed
    // search.
    if (found)
        QCOMPARE(QString(drivePath), drive);
    QCOMPARE(out, printed);
    QCOMPARE(d.opened(), opened);
    for (const sim::Access& a : d.backend.accesses)
        QVERIFY(!a.write);  // discovery writes nothing to any drive
}

// Each search looks at the drives as they are now: after F goes away the search fails, and once G
// appears with the same reader it is found.
void TestDiscovery::searchStartsAfresh()
{
    Drives d("F:removable:WSC:WSC_FW");
    sim::Installed installed(d.backend);
    captureStdout([] { QVERIFY(find_drive("WSC")); });
    d.backend.drive('F')->present = false;
    captureStdout([] { QVERIFY(!find_drive("WSC")); });
    // G reuses the first reader, the one F had, so only the letter differs.
    d.backend.addDrive('G', platform::DriveType::Removable, "WSC", &d.readers.front());
    captureStdout([] { QVERIFY(find_drive("WSC")); });
    QCOMPARE(QString(drivePath), QString("G:"));
}

void TestDiscovery::readDeviceId_data()
{
    QTest::addColumn<QByteArray>("deviceName");
    QTest::addColumn<bool>("refuseCommand");
    QTest::addColumn<int>("answerReadLimit");  // bytes a read of Z-DRIVER.DMP delivers; -1 all
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("getIdCommands");

    // A device named WSC_READER gives its ID through the information block: result 1, with no
    // get-ID command sent.
    QTest::newRow("ID in the information block") << QByteArray("WSC_READER") << false << -1 << 1
                                                 << 0;
    // A read limit of 528 bytes just reaches the ID's last byte and succeeds; 527 leaves one byte
    // unread and gives 0.
    QTest::newRow("information block read up to the ID's end")
        << QByteArray("WSC_READER") << false << 528 << 1 << 0;
    // The rest of the block stays as it was cleared: zeros would key the
    // flash writes.
    QTest::newRow("information block read a byte short of the ID's end")
        << QByteArray("WSC_READER") << false << 527 << 0 << 0;
    QTest::newRow("information block read up to the name only")
        << QByteArray("WSC_READER") << false << 4 << 0 << 0;
    // Any other name, including the lower-case form, gets its ID through one get-ID command, and
    // read_device_id returns 1024.
    QTest::newRow("ID by command") << QByteArray("GEN_READER") << false << -1 << 1024 << 1;
    QTest::newRow("lower-case name asks by command") << QByteArray("wsc_reader") << false << -1
                                                     << 1024 << 1;
    // The answer area would still hold an earlier answer.
    QTest::newRow("command file refused: no ID")
        << QByteArray("GEN_READER") << true << -1 << 0 << 0;
}

void TestDiscovery::readDeviceId()
{
    QFETCH(QByteArray, deviceName);
    QFETCH(bool, refuseCommand);
    QFETCH(int, answerReadLimit);
    QFETCH(int, result);
    QFETCH(int, getIdCommands);

    sim::ReaderOnDrive r;
    const QByteArray id = QByteArray::fromHex("0123456789ABCDEFFEDCBA9876543210");
    r.reader.setDeviceName(deviceName);
    r.reader.setDeviceId(id);
    r.reader.refuseCommandFile = refuseCommand;
    r.reader.answerReadLimit = answerReadLimit;
    // drivePath is set directly to what find_drive would have left there.
    std::strcpy(drivePath, "F:");

    uint8_t got[16];
    // got is prefilled with 0x55, so the check for 16 zero bytes shows that a failed read clears
    // the buffer.
    std::memset(got, 0x55, sizeof got);
    QCOMPARE(read_device_id(got), result);
    QCOMPARE(r.reader.commandsOf(proto::kClassReader, proto::kCmdGetId).size(), getIdCommands);
    QCOMPARE(r.reader.badSectors, 0);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(got), 16), result == 0 ? QByteArray(16, '\0') : id);
    // A sent command goes out as one 512-byte batch. With no command and no refusal, nothing may
    // be written at all; a refused command file leaves the batches unchecked.
    if (getIdCommands)
        QCOMPARE(r.reader.batches[0].size(), 512);
    else if (!refuseCommand)
        QVERIFY(r.reader.batches.isEmpty());
}

// answerBuffer is filled with 0xAB so that an earlier answer would show if it were returned. The
// reader disappears right after the command, so no answer ever arrives, and got must come back as
// zeros with result 0.
void TestDiscovery::deviceIdNeverStale()
{
    sim::ReaderOnDrive r;
    r.reader.setDeviceName("GEN_READER");
    std::strcpy(drivePath, "F:");
    std::memset(answerBuffer, 0xAB, sizeof answerBuffer);
    // The reader goes away as soon as it has the get-ID command.
    r.reader.onCommand = [&](const sim::Command&) { r.drive->present = false; };

    uint8_t got[16];
    std::memset(got, 0x55, sizeof got);
    QCOMPARE(read_device_id(got), 0);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(got), 16), QByteArray(16, '\0'));
}

// Each private slot runs as a test, and the _data slots feed their rows to the slot of the same
// name.
QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
