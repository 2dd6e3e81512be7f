// The save read against the simulated reader: SRAM banks through port 0xC1,
// the EEPROM through its read sector, and every way it can fail.
#include "ReadRamThread.h"
#include "devicelink.h"
#include "disk_faults.h"
#include "worker_run.h"

#include <QtTest>

#include <optional>

namespace {

// Value put in the worker's ramType for the SRAM road; the "NONE" row uses 0, which is neither
// road and is refused before the reader is touched.
constexpr int kSram = 1;
constexpr int kEeprom = 2;

using ReadRun = WorkerRun<ReadRamThread>;

// Events of a successful EEPROM read: the start line with its trailing dots, one "progress:1/size"
// step, a "1/1" step, the finish line and the shared success end. For example, 1024 bytes gives
// "progress:1/1024". These lines carry no time, so callers compare them without withTimeAsT.
QStringList eepromSuccess(int size)
{
    return QStringList{"log:Start reading,please wait...", QString("progress:1/%1").arg(size),
                       "progress:1/1", "log:Read finished."}
           + kSuccessEnd;
}

// The cartridge holds `save` in its SRAM and in its EEPROM alike, so that
// either road reads it.
void holdInBoth(ReadRun& run, const QByteArray& save)
{
    // Both memories get the same bytes, so one row can pick either type and the file check stays
    // the same.
    run.r.reader.setSram(save);
    run.r.reader.setEeprom(save);
}

} // namespace

// Each slot named with _data fills the rows that the slot of the same name fetches with QFETCH.
class TestReadRamThread : public QObject {
    Q_OBJECT
private slots:
    void sramRead_data();
    void sramRead();
    void eepromRead_data();
    void eepromRead();
    void refusedBeforeTheReader_data();
    void refusedBeforeTheReader();
    void failedStep_data();
    void failedStep();
    void cancelDuringBank_data();
    void cancelDuringBank();
    void cancelWithoutCancelPoint_data();
    void cancelWithoutCancelPoint();
    void readerOverHid_data();
    void readerOverHid();
    void fileNames_data();
    void fileNames();
    void cartridgeRefusesWhatDoesNotFit_data();
    void cartridgeRefusesWhatDoesNotFit();
};

// 65536 bytes is one SRAM bank, so the 8 KB and 32 KB rows stay below a bank and the larger rows
// span 1, 2 and 8 banks.
void TestReadRamThread::sramRead_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("8 KB") << 8192;
    QTest::newRow("32 KB") << 32768;
    QTest::newRow("64 KB: one whole bank") << 65536;
    QTest::newRow("128 KB") << 131072;
    QTest::newRow("512 KB") << 524288;
}

void TestReadRamThread::sramRead()
{
    QFETCH(int, size);

    ReadRun run;
    // One 512 KB pattern serves every row, so each read must come out as a prefix of it.
    const QByteArray sram = patternSave(524288, 5);
    run.r.reader.setSram(sram);
    const QString file = run.path("game.sav");
    // The earlier file is three times the largest save. A read that overwrote without truncating
    // would leave 'x' bytes behind and fail the content check below.
    writeContent(file, QByteArray(3 * 524288, 'x'));  // replaced whole
    run.worker.fileName = file;
    run.worker.ramType = kSram;
    run.worker.ramSize = size;
    QVERIFY(run.run());

    // A save under one bank is read in one go and shows no bank progress.
    const int banks = size / 65536;
    // The expected finish line has T where the milliseconds are, so the recorded events are passed
    // through withTimeAsT first.
    QCOMPARE(withTimeAsT(run.recorder.events()),
             QStringList{"log:Start reading,please wait"} + bankProgress(banks, size)
                 + QStringList{"log:Read finished, time : Tms"} + kSuccessEnd);
    // Only the first `size` bytes may remain. Every 'x' of the earlier file must be gone.
    QCOMPARE(fileContent(file), sram.left(size));
    // Bank 0 is selected even when banks is 0. The rest of the list follows from bankRange(1,
    // banks - 1).
    QCOMPARE(run.sramBanks(), QList<int>{0} + bankRange(1, banks - 1));
    // The init command comes before any bank is selected or read.
    QCOMPARE(int(run.r.reader.commands.first().cmd), int(proto::kCmdInit));
    QCOMPARE(run.r.reader.badSectors, 0);
}

void TestReadRamThread::eepromRead_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("fields");  // bytes 1 to 15 of the read sector
    QTest::addColumn<int>("answerRead");     // bytes asked of the answer file

    // The 128-byte row still reads 1024 bytes of the answer file. Only the 2048-byte row reads
    // more.
    QTest::newRow("1 Kbit, 128 bytes") << 128 << QByteArray("0a0f000000000080000000010000") << 1024;
    QTest::newRow("8 Kbit, 1024 bytes") << 1024 << QByteArray("0a0f000000000000040000000000")
                                        << 1024;
    QTest::newRow("16 Kbit, 2048 bytes") << 2048 << QByteArray("0a0f000000000000080000000000")
                                         << 2048;
}

void TestReadRamThread::eepromRead()
{
    QFETCH(int, size);
    QFETCH(QByteArray, fields);
    QFETCH(int, answerRead);

    ReadRun run;
    const QByteArray eeprom = patternSave(size, 9);
    run.r.reader.setEeprom(eeprom);
    run.worker.fileName = run.path("game.sav");
    run.worker.ramType = kEeprom;
    run.worker.ramSize = size;
    QVERIFY(run.run());

    QCOMPARE(run.recorder.events(), eepromSuccess(size));
    QCOMPARE(fileContent(run.worker.fileName), eeprom);
    const QList<sim::Command>& commands = run.r.reader.commands;
    // An EEPROM read needs exactly two commands: init, then the read sector.
    QCOMPARE(commands.size(), 2);
    QCOMPARE(int(commands[0].cmd), int(proto::kCmdInit));
    // The 14 bytes from offset 1 are compared as hex against the row's fields.
    QCOMPARE(commands[1].sector.mid(1, 14).toHex(), fields);
    // Everything from offset 15 onward, 495 bytes, must be zero, so no stray field reaches the
    // reader.
    QCOMPARE(commands[1].sector.mid(15, 495), QByteArray(495, '\0'));
    QVERIFY(run.r.reader.refused.isEmpty());
    // The last read the reader saw is the answer file, taken from offset 0 for answerRead bytes.
    const sim::ReadRequest answer = run.r.reader.reads.last();
    QCOMPARE(answer.file, std::string(proto::kAnswerFile));
    QCOMPARE(answer.offset, uint64_t(0));
    QCOMPARE(int(answer.length), answerRead);
}

void TestReadRamThread::refusedBeforeTheReader_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");

    // With type 0 the size is never looked at, and the message matches the zero-size SRAM row.
    QTest::newRow("NONE") << 0 << 0 << "" << "Error save size.";
    QTest::newRow("SRAM of size 0") << kSram << 0 << "" << "Error save size.";
    QTest::newRow("SRAM not whole banks")
        << kSram << 100000 << "" << "Save size not supported : 100000";
    // 256 * 65536 + 65536 = 16842752 is 257 whole banks. It passes the whole-bank test and is
    // refused only for its count.
    QTest::newRow("SRAM beyond 256 banks")
        << kSram << 256 * 65536 + 65536 << "" << "Save size not supported : 16842752";
    QTest::newRow("EEPROM beyond the answer area")
        << kEeprom << 8193 << "" << "Save size not supported : 8193";
    // The SRAM road and the EEPROM road word a missing reader differently: "Can not found WSC
    // Driver." here, "Can not open device." for EEPROM.
    QTest::newRow("SRAM, no reader") << kSram << 32768 << "no drive" << "Can not found WSC Driver.";
    QTest::newRow("SRAM, firmware not a reader's")
        << kSram << 32768 << "firmware" << "Can not found WSC Driver.";
    QTest::newRow("SRAM, init failing") << kSram << 32768 << "refuse" << "Initialize device error.";
    QTest::newRow("EEPROM, no reader") << kEeprom << 1024 << "no drive" << "Can not open device.";
    QTest::newRow("EEPROM, bootloader mode")
        << kEeprom << 1024 << "bootloader" << "Device in bootloader mode.";
}

void TestReadRamThread::refusedBeforeTheReader()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, fault);

    ReadRun run;
    // Both memories hold data, so only the size or the start fault can stop the run.
    run.r.reader.setSram(patternSave(65536));
    run.r.reader.setEeprom(patternSave(1024));
    // Rows with an empty fault leave the reader whole and rely on the size checks alone.
    setStartFault(run.r, fault);
    const QString file = run.path("game.sav");
    run.worker.fileName = file;
    run.worker.ramType = type;
    run.worker.ramSize = size;
    QVERIFY(run.run());

    QFETCH(QString, message);
    QCOMPARE(run.recorder.events(), QStringList{"log:" + message} + kFailureEnd);
    // A refusal before the read must not create the target file.
    QVERIFY(!QFile::exists(file));
    // In every row the reader's command list stays empty.
    QVERIFY(run.r.reader.commands.isEmpty());
}

void TestReadRamThread::failedStep_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("fault");
    // Each event may hold %1, which the test replaces with the target path.
    QTest::addColumn<QStringList>("events");  // what comes before the failure's end

    const QString start = "log:Start reading,please wait";
    // The EEPROM start line ends in "..." and the SRAM one does not. The comparisons are exact, so
    // each must be used on its own road.
    const QString eepromStart = "log:Start reading,please wait...";
    const QString writeError = "log:Write error to file : %1";
    const QStringList eepromRead{eepromStart, "progress:1/1024", "progress:1/1",
                                 "log:Read finished."};
    QTest::newRow("SRAM file cannot be created")
        << kSram << 32768 << "no dir" << QStringList{start, "log:Can not create file : %1"};
    // The first bank is already short, so the error comes before any bank progress.
    QTest::newRow("SRAM short answer")
        << kSram << 32768 << "short" << QStringList{start, "log:Read error at SRAM bank : 0"};
    // Banks 0 to 2 are read and reported before the drive disappears at the select of bank 3.
    QTest::newRow("SRAM reader vanishes at bank 3")
        << kSram << 524288 << "vanish"
        << QStringList{start} + bankProgress(3, 524288)
               + QStringList{"log:Read error at SRAM bank : 3"};
    QTest::newRow("SRAM bank select refused at bank 2")
        << kSram << 524288 << "refuse select"
        << QStringList{start} + bankProgress(2, 524288)
               + QStringList{"log:Can not select SRAM bank : 2"};
    // The refusal is switched on by bank 1's select, so that select goes through and the read
    // command after it fails, giving a read error rather than a select error.
    QTest::newRow("SRAM read command refused at bank 1")
        << kSram << 524288 << "refuse read"
        << QStringList{start} + bankProgress(1, 524288)
               + QStringList{"log:Read error at SRAM bank : 1"};
    // The size limit of 2 * 65536 + 100 bytes holds banks 0 and 1 but not bank 2, so two bank
    // lines come before the write error.
    QTest::newRow("SRAM disk full at bank 2")
        << kSram << 524288 << "full" << QStringList{start} + bankProgress(2, 524288) + QStringList{writeError};
    // 32 KB is under one bank, so the sync failure follows the start line directly.
    QTest::newRow("SRAM 32 KB not synced") << kSram << 32768 << "sync"
                                           << QStringList{start, writeError};
    // Both banks of 128 KB are reported before the failing close.
    QTest::newRow("SRAM 128 KB not closed")
        << kSram << 131072 << "close" << QStringList{start} + bankProgress(2, 131072) + QStringList{writeError};
    QTest::newRow("SRAM 32 KB not moved over the name") << kSram << 32768 << "move"
                                                        << QStringList{start, writeError};
    QTest::newRow("EEPROM init failing")
        << kEeprom << 1024 << "refuse" << QStringList{eepromStart, "log:Initialize device error."};
    QTest::newRow("EEPROM short answer")
        << kEeprom << 1024 << "short"
        << QStringList{eepromStart, "progress:1/1024", "log:EEPROM read error."};
    // The answer is cut to 100 bytes, under the 128 bytes asked for.
    QTest::newRow("EEPROM 128 bytes, answer shorter than them")
        << kEeprom << 128 << "short 100"
        << QStringList{eepromStart, "progress:1/128", "log:EEPROM read error."};
    QTest::newRow("EEPROM reader vanishes after init")
        << kEeprom << 2048 << "vanish"
        << QStringList{eepromStart, "progress:1/2048", "log:EEPROM read error."};
    // On the EEPROM road the file is touched only after "Read finished.", so every file fault
    // follows the full read events.
    QTest::newRow("EEPROM file cannot be written")
        << kEeprom << 1024 << "no dir" << eepromRead + QStringList{writeError};
    QTest::newRow("EEPROM disk full") << kEeprom << 1024 << "full"
                                      << eepromRead + QStringList{writeError};
    QTest::newRow("EEPROM not synced") << kEeprom << 1024 << "sync"
                                       << eepromRead + QStringList{writeError};
    QTest::newRow("EEPROM not closed") << kEeprom << 1024 << "close"
                                       << eepromRead + QStringList{writeError};
    QTest::newRow("EEPROM not moved over the name") << kEeprom << 1024 << "move"
                                                    << eepromRead + QStringList{writeError};
}

// The user chose to replace an earlier save: whatever step fails, that save
// stays whole and nothing else is left beside it.
void TestReadRamThread::failedStep()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, fault);
    QFETCH(QStringList, events);

    ReadRun run;
    run.r.reader.setSram(patternSave(524288));
    run.r.reader.setEeprom(patternSave(size));
    QString file = run.path("game.sav");
    const QByteArray earlier = patternSave(size, 77);
    // A file in a directory that does not exist has no earlier save to keep, so none is written.
    if (fault == "no dir")
        file = run.path("missing/game.sav");
    else
        QVERIFY(writeContent(file, earlier));
    // The reader refuses its command file from the start, so even init fails.
    if (fault == "refuse") {
        run.r.reader.refuseCommandFile = true;
    } else {
        // Each fault is switched on by the command at which it must strike, so everything before
        // that point is answered normally.
        run.r.reader.onCommand = [&](const sim::Command& c) {
            const bool sramRead = c.cmd == proto::kCmdReadMemory;
            if (c.cmd == proto::kCmdEepromRead || sramRead) {
                // The answer limit is set only once a read command arrives, so the discovery reads
                // before it are answered in full.
                if (fault == "short")
                    run.r.reader.answerReadLimit = 512;
                if (fault == "short 100")
                    run.r.reader.answerReadLimit = 100;
            }
            // On the EEPROM road the drive goes away at init, so discovery has succeeded and the
            // EEPROM read itself is what fails.
            if (fault == "vanish" && (c.cmd == proto::kCmdInit && type == kEeprom))
                run.r.drive->present = false;
            const bool select = c.cmd == proto::kCmdWritePort;
            // On the SRAM road the drive goes away as bank 3 is selected through the port write
            // whose value is 3.
            if (fault == "vanish" && select && c.value == 3)
                run.r.drive->present = false;
            // After bank 1's last piece has been answered.
            if (fault == "refuse select" && sramRead && c.address == 0x1E000
                && run.r.reader.sramBank() == 1)
                run.r.reader.refuseCommandFile = true;
            // Refusing from bank 1's select leaves that select done, so the next command, bank 1's
            // read, is the one refused.
            if (fault == "refuse read" && select && c.value == 1)
                run.r.reader.refuseCommandFile = true;
        };
    }
    // Only "full" rows set a size limit. It sits in an optional so it can be lifted before the
    // checks read the files.
    std::optional<FileSizeLimit> full;
    if (fault == "full") {
        // SRAM: two whole banks plus 100 bytes fit, and bank 2 crosses the limit. EEPROM: 1000
        // bytes is under the 1024-byte save.
        full.emplace(type == kSram ? 2 * 65536 + 100 : 1000);
        QVERIFY(full->set());
    }
    // Every row builds it from its fault name, and it stays alive until the test ends.
    const FailingOutputCall disk(fault);
    run.worker.fileName = file;
    run.worker.ramType = type;
    run.worker.ramSize = size;
    QVERIFY(run.run());
    // The limit is lifted before the test reads back files and directory names.
    full.reset();

    for (QString& e : events)
        e.replace("%1", file);
    QCOMPARE(run.recorder.events(), events + kFailureEnd);
    // With "no dir" the missing directory must not have been created, and nothing is left in the
    // test directory.
    if (fault == "no dir") {
        QVERIFY(namesIn(run.dir.path()).isEmpty());
    } else {
        // The earlier save is unchanged, and no working file is left beside it.
        QCOMPARE(fileContent(file), earlier);
        QCOMPARE(namesIn(run.dir.path()), QStringList{"game.sav"});
    }
}

void TestReadRamThread::cancelDuringBank_data()
{
    // Indexes within the eight banks of a 512 KB save.
    QTest::addColumn<int>("bank");
    QTest::newRow("first bank") << 0;
    QTest::newRow("bank 3") << 3;
    QTest::newRow("last bank") << 7;
}

void TestReadRamThread::cancelDuringBank()
{
    QFETCH(int, bank);

    ReadRun run;
    const QByteArray sram = patternSave(524288);
    run.r.reader.setSram(sram);
    run.r.reader.onCommand = [&](const sim::Command& c) {
        // A select command's value is the bank number, so the cancel lands as that bank starts.
        if (c.cmd == proto::kCmdWritePort && c.value == bank)
            run.worker.canceled();
    };
    run.worker.fileName = run.path("game.sav");
    // The earlier save is full size and uses another seed, so any part of it left in the file
    // would fail the check.
    QVERIFY(writeContent(run.worker.fileName, patternSave(524288, 77)));
    run.worker.ramType = kSram;
    run.worker.ramSize = 524288;
    QVERIFY(run.run());

    // The bank under way is still read, written and reported; nothing is
    // logged for the cancel, and the banks read take the earlier save's
    // place.
    QCOMPARE(run.recorder.events(), QStringList{"log:Start reading,please wait"}
                                        + bankProgress(bank + 1, 524288) + kFailureEnd);
    // The file holds exactly the banks read, for example 4 * 65536 = 262144 bytes when cancelling
    // at bank 3.
    QCOMPARE(fileContent(run.worker.fileName), sram.left((bank + 1) * 65536));
    QCOMPARE(namesIn(run.dir.path()), QStringList{"game.sav"});
}

void TestReadRamThread::cancelWithoutCancelPoint_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");

    // Both SRAM sizes are under one bank, so the read never enters the bank loop.
    QTest::newRow("SRAM 8 KB") << kSram << 8192;
    QTest::newRow("SRAM 32 KB") << kSram << 32768;
    QTest::newRow("EEPROM 128 bytes") << kEeprom << 128;
    QTest::newRow("EEPROM 2048 bytes") << kEeprom << 2048;
}

// Cancel pressed while the cartridge is read, where the read has no point to
// look at it: the run ends as if it had not been pressed.
void TestReadRamThread::cancelWithoutCancelPoint()
{
    QFETCH(int, type);
    QFETCH(int, size);

    ReadRun run;
    const QByteArray save = patternSave(size, 4);
    holdInBoth(run, save);
    // Cancel is pressed at every read command, SRAM or EEPROM.
    run.r.reader.onCommand = [&](const sim::Command& c) {
        if (c.cmd == proto::kCmdReadMemory || c.cmd == proto::kCmdEepromRead)
            run.worker.canceled();
    };
    run.worker.fileName = run.path("game.sav");
    run.worker.ramType = type;
    run.worker.ramSize = size;
    QVERIFY(run.run());

    // Saves under a bank print no bank progress, so the SRAM success is just the start line, the
    // finish line and the success end.
    const QStringList sramSuccess = QStringList{"log:Start reading,please wait",
                                                "log:Read finished, time : Tms"}
                                    + kSuccessEnd;
    QCOMPARE(withTimeAsT(run.recorder.events()), type == kSram ? sramSuccess : eepromSuccess(size));
    // The whole save reaches the file despite the cancel.
    QCOMPARE(fileContent(run.worker.fileName), save);
}

void TestReadRamThread::readerOverHid_data()
{
    QTest::addColumn<QString>("face");  // what answers over HID
    QTest::addColumn<bool>("readerDrive");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("events");

    // A drive labelled WSC or GEN behind the application face is accepted the same way.
    QTest::newRow("application, its drive labelled WSC")
        << "application" << true << "WSC_READER" << eepromSuccess(1024);
    QTest::newRow("application, its drive labelled GEN")
        << "application" << true << "GEN_READER" << eepromSuccess(1024);
    // The HID device list gets a null entry, so the name cannot be read, yet the reader's drive is
    // still found.
    QTest::newRow("name unanswered, reader drive there")
        << "silent" << true << "WSC_READER" << eepromSuccess(1024);
    // Without the drive the EEPROM road fails at opening the device, not at finding the driver.
    QTest::newRow("application showing no drive")
        << "application" << false << "WSC_READER"
        << QStringList{"log:Can not open device."} + kFailureEnd;
    QTest::newRow("bootloader over HID")
        << "bootloader" << true << "WSC_READER"
        << QStringList{"log:Device in bootloader mode."} + kFailureEnd;
}

void TestReadRamThread::readerOverHid()
{
    QFETCH(QString, face);
    QFETCH(bool, readerDrive);
    QFETCH(QString, label);
    QFETCH(QStringList, events);

    ReadRun run;
    // The firmware name is built from the label's first three letters, giving "WSC_FIRMWARE" or
    // "GEN_FIRMWARE" to match the drive.
    run.r.drive->label = label.toStdString();
    run.r.reader.setFirmwareName(label.left(3).toLatin1() + "_FIRMWARE");
    // Decides whether the application face shows the reader's drive.
    run.r.reader.applicationFaces.drive = readerDrive;
    if (face == "bootloader") {
        run.r.reader.setBootloaderName("BOOT_WSC");
        run.r.reader.setMode(sim::Reader::Mode::Bootloader);
    }
    // A drive before the reader's, which the drive road alone would take.
    run.r.backend.addDrive('D', platform::DriveType::Removable, "CAMERA");
    // In the "silent" row a null device answers nothing over HID.
    run.r.hid.addDevice(face == "silent" ? nullptr : &run.r.reader);
    const QByteArray eeprom = patternSave(1024, 3);
    run.r.reader.setEeprom(eeprom);

    // Nothing may be sent or read relative to the working directory.
    const QString started = QDir::currentPath();
    // Switching to an empty temporary directory lets any file written there by a relative path
    // show up below.
    QTemporaryDir cwd;
    QVERIFY(QDir::setCurrent(cwd.path()));
    run.worker.fileName = run.path("game.sav");
    run.worker.ramType = kEeprom;
    run.worker.ramSize = 1024;
    const bool ran = run.run();
    // The old directory is restored before QVERIFY, so a failed run cannot leave the working
    // directory changed for later tests.
    QDir::setCurrent(started);
    QVERIFY(ran);

    QCOMPARE(run.recorder.events(), events);
    QVERIFY(hidMode);  // the probe took the HID road
    QVERIFY(QDir(cwd.path()).entryList(QDir::Files).isEmpty());
    // Every drive access must go to F, never to the camera drive D added above. A failing entry
    // prints the file it touched.
    for (const sim::Access& a : run.r.backend.accesses)
        QVERIFY2(a.drive == 'F', a.file.c_str());
    // Rows ending in "error:1" are the successful ones. Only they leave the EEPROM bytes in the
    // file.
    if (events.last() == "error:1")
        QCOMPARE(fileContent(run.worker.fileName), eeprom);
    else
        QVERIFY(!QFile::exists(run.worker.fileName));
}

void TestReadRamThread::fileNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("name");

    // Three directories of 100 characters: a path far beyond 256 units.
    const QString deep = QString(100, 'd') + "/" + QString(100, 'e') + "/" + QString(100, 'f')
                         + "/save.sav";
    // The same deep path is used for both roads, with each road's smallest size.
    QTest::newRow("EEPROM, path of over 300 units") << kEeprom << 128 << deep;
    QTest::newRow("SRAM, path of over 300 units") << kSram << 8192 << deep;
    QTest::newRow("EEPROM, name outside Latin-1") << kEeprom << 2048 << "セーブ データ.sav";
}

void TestReadRamThread::fileNames()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, name);

    ReadRun run;
    const QByteArray save = patternSave(size, 1);
    holdInBoth(run, save);
    const QString file = run.path(name);
    // The deep directories are created first, so only the path's length is tested, not its
    // absence.
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    // Guards the rows themselves: either the path is over 256 units, or the name begins with
    // U+30BB, the first character of the non-Latin-1 name.
    QVERIFY(file.size() > 256 || name.startsWith(QChar(0x30BB)));
    run.worker.fileName = file;
    run.worker.ramType = type;
    run.worker.ramSize = size;
    QVERIFY(run.run());

    // The run must end in the success event and write the save under that name.
    QCOMPARE(run.recorder.events().last(), QString("error:1"));
    QCOMPARE(fileContent(file), save);
}

void TestReadRamThread::cartridgeRefusesWhatDoesNotFit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("eepromSize");  // 0: none

    // patternSave(0) leaves the cartridge with no EEPROM bytes at all.
    QTest::newRow("no EEPROM") << 1024 << 0;
    QTest::newRow("1-Kbit read of an 8-Kbit part") << 128 << 1024;
    QTest::newRow("8-Kbit read of a 1-Kbit part") << 1024 << 128;
    QTest::newRow("16-Kbit read of an 8-Kbit part") << 2048 << 1024;
}

// The reader carries out no read sector that does not fit the cartridge and
// has no answer to say so: the run cannot tell, and the file gets what the
// answer area held before, not the cartridge's save.
void TestReadRamThread::cartridgeRefusesWhatDoesNotFit()
{
    QFETCH(int, size);
    QFETCH(int, eepromSize);

    ReadRun run;
    run.r.reader.setEeprom(patternSave(eepromSize));
    run.worker.fileName = run.path("game.sav");
    run.worker.ramType = kEeprom;
    run.worker.ramSize = size;
    QVERIFY(run.run());

    // The one refused sector is the EEPROM read. Init was carried out.
    QCOMPARE(run.r.reader.refused.size(), 1);
    QCOMPARE(int(run.r.reader.refused[0].cmd), int(proto::kCmdEepromRead));
    // The worker reports plain success; nothing it sees differs from a good read.
    QCOMPARE(run.recorder.events(), eepromSuccess(size));
    // The file is `size` zero bytes, what the answer area held before.
    QCOMPARE(fileContent(run.worker.fileName), QByteArray(size, '\0'));
}

QTEST_GUILESS_MAIN(TestReadRamThread)
#include "tst_read_ram_thread.moc"
