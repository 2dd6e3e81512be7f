// The save write against the simulated reader: the road chosen by the file's
// size, SRAM banks with the check pass, the EEPROM's write sectors, and every
// way it can fail.
#include "WriteRamThread.h"
#include "devicelink.h"
#include "worker_run.h"

#include <QtEndian>
#include <QtTest>

namespace {

using WriteRun = WorkerRun<WriteRamThread>;

// Events are compared only after withTimeAsT (as in sramWrite), so the measured time in this line
// is always compared as the letter T.
const QString kStart = "log:Start writing,please wait";
const QString kTime = "log:Writing finished, time : Tms";
const QString kChecking = "log:Start checking,please wait";
// The EEPROM road's opening line differs from kStart only by the trailing dots, which is how the
// expected lists tell the two roads apart.
const QString kEepromStart = "log:Start writing,please wait...";

// Sets the file up on disk and the worker's fields as the window would.
void prepare(WriteRun& run, const QByteArray& content, bool verify, int fileSize = -1)
{
    // run.path places the file in the run's own directory, so rows never share a save file.
    const QString file = run.path("game.sav");
    QVERIFY(writeContent(file, content));
    run.worker.fileName = file;
    run.worker.verify = verify;
    // A negative fileSize takes the length of the content; a larger value lets a row claim a size
    // the file on disk does not hold, as the refused and failed-step rows do.
    run.worker.fileSize = fileSize < 0 ? content.size() : fileSize;
}

// The events of an SRAM write whose passes run whole.
QStringList sramEvents(int size, bool verify)
{
    // Integer division, so a save under 64 KB gives no bank reports: 32768 yields start, 0/1,
    // time, 0/1 and the check line only, while 131072 adds 65536/131072 and 131072/131072 to each
    // pass.
    const int banks = size / 65536;
    QStringList out{kStart, "progress:0/1"};
    out += bankProgress(banks, size);
    // The bar goes back to 0/1 and the check line comes whether or not verify is set; only the
    // check pass's bank reports depend on it.
    out << kTime << "progress:0/1" << kChecking;
    if (verify)
        out += bankProgress(banks, size);
    return out;
}

// A cartridge with a blank SRAM bank and a blank EEPROM of `eepromSize`
// bytes, which either road can write.
void blankCartridge(WriteRun& run, int eepromSize)
{
    // One zeroed bank is enough for every SRAM size these rows use, since the compares look only
    // at the first `size` bytes.
    run.r.reader.setSram(QByteArray(65536, '\0'));
    run.r.reader.setEeprom(QByteArray(eepromSize, '\0'));
}

} // namespace

// Each slot with a _data twin is a data-driven Qt test: QtTest runs the twin first and the test
// once per row, fetching the columns by name.
class TestWriteRamThread : public QObject {
    Q_OBJECT
private slots:
    void sramWrite_data();
    void sramWrite();
    void checkFindsDifferences_data();
    void checkFindsDifferences();
    void checkReadsFileAndCartridgeInOrder_data();
    void checkReadsFileAndCartridgeInOrder();
    void eepromWrite_data();
    void eepromWrite();
    void refusedBeforeTheCartridge_data();
    void refusedBeforeTheCartridge();
    void failedStep_data();
    void failedStep();
    void cancelDuringBank_data();
    void cancelDuringBank();
    void cancelWithoutCancelPoint_data();
    void cancelWithoutCancelPoint();
    void fileNames_data();
    void fileNames();
    void eepromOverHidApplication();
    void cartridgeRefusesWhatDoesNotFit_data();
    void cartridgeRefusesWhatDoesNotFit();
};

void TestWriteRamThread::sramWrite_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("verify");

    // 2049 is one byte more than the 2048-byte EEPROM set in sramWrite, so it shows that any size
    // past 2048 takes the SRAM road even when it is not a whole bank.
    QTest::newRow("2049 bytes: too large for the EEPROM") << 2049 << true;
    QTest::newRow("8 KB, verify") << 8192 << true;
    QTest::newRow("32 KB, no verify") << 32768 << false;
    QTest::newRow("64 KB: one whole bank, verify") << 65536 << true;
    QTest::newRow("128 KB, verify") << 131072 << true;
    QTest::newRow("512 KB, verify") << 524288 << true;
    QTest::newRow("512 KB, no verify") << 524288 << false;
}

void TestWriteRamThread::sramWrite()
{
    QFETCH(int, size);
    QFETCH(bool, verify);

    WriteRun run;
    // The whole 512 KB is filled with a different pattern, so bytes past the save can be seen to
    // stay as they were.
    const QByteArray before = patternSave(524288, 1);
    run.r.reader.setSram(before);
    // An EEPROM is present, so every row proves the road is chosen by size and not by which memory
    // the cartridge has.
    run.r.reader.setEeprom(QByteArray(2048, '\0'));
    const QByteArray save = patternSave(size, 2);
    prepare(run, save, verify);
    QVERIFY(run.run());

    QCOMPARE(withTimeAsT(run.recorder.events()), sramEvents(size, verify) + kSuccessEnd);
    // The save lands at the start and the rest keeps the old pattern, e.g. 8192 bytes of seed 2,
    // then 516096 bytes of seed 1.
    QCOMPARE(run.r.reader.sram(), save + before.mid(size));
    // A save smaller than a bank still selects bank 0 once: 8192 gives one bank, so the selections
    // are {0} without verify and {0, 0} with it.
    const int banks = std::max(1, size / 65536);
    const QList<int> pass = bankRange(0, banks - 1);
    QCOMPARE(run.sramBanks(), verify ? pass + pass : pass);
    // Each bank went out as one batch, nothing to the EEPROM.
    QCOMPARE(run.r.reader.commandsOf(proto::kClassCartridge, proto::kCmdEepromWrite).size(), 0);
    QCOMPARE(run.r.reader.badSectors, 0);
    // Batches over 512 bytes are counted as bank writes; 524288 bytes must give exactly 8, one per
    // bank.
    int writeBatches = 0;
    for (const QByteArray& batch : run.r.reader.batches)
        writeBatches += batch.size() > 512 ? 1 : 0;
    QCOMPARE(writeBatches, banks);
}

void TestWriteRamThread::checkFindsDifferences_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QStringList>("checkLines");
    QTest::addColumn<int>("verdict");

    // The check reports a bank by its byte offset; for a save under a bank there is a single
    // report at 0 and no bank progress line.
    QTest::newRow("32 KB") << 32768 << true << QStringList{"log:Check error, bolock  :0"} << 0;
    QTest::newRow("128 KB, both banks")
        << 131072 << true
        << QStringList{"log:Check error, bolock  :0", "progress:65536/131072",
                       "log:Check error, bolock  :65536"}
        << 0;
    // Without a check pass the stuck cell goes unseen and the run still ends with verdict 1.
    QTest::newRow("128 KB, no check asked") << 131072 << false << QStringList() << 1;
}

void TestWriteRamThread::checkFindsDifferences()
{
    QFETCH(int, size);
    QFETCH(bool, verify);
    QFETCH(QStringList, checkLines);
    QFETCH(int, verdict);

    WriteRun run;
    run.r.reader.setSram(QByteArray(131072, '\0'));
    // A stuck cell at the start of every bank: the byte written there does
    // not hold.
    run.r.reader.onCommand = [&](const sim::Command& c) {
        if (c.cmd != proto::kCmdWriteMemory || c.address != proto::kSramWindow)
            return;
        QByteArray sram = run.r.reader.sram();
        // sramBank() times 65536 is the start of the selected bank, e.g. 65536 while bank 1 is
        // selected.
        sram[run.r.reader.sramBank() * 65536] = char(sram[run.r.reader.sramBank() * 65536] ^ 0x01);
        run.r.reader.setSram(sram);
    };
    prepare(run, patternSave(size), verify);
    QVERIFY(run.run());

    // The bank reports of the check come after the lines of their banks.
    QStringList expected = sramEvents(size, false);
    if (verify) {
        expected += checkLines;
        // The last bank report of the check comes after that bank's error line, e.g. 131072/131072
        // after the report at 65536; under 64 KB there is none.
        if (size >= 65536)
            expected << QString("progress:%1/%1").arg(size);
    }
    // Verdict 0 is a failed run and 1 a good one, as in kFailureEnd and kSuccessEnd.
    expected << "progress:1/1" << QString("error:%1").arg(verdict);
    QCOMPARE(withTimeAsT(run.recorder.events()), expected);
}

void TestWriteRamThread::checkReadsFileAndCartridgeInOrder_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("checkLines");

    // With the file read before the cartridge, the file is still unchanged when compared, so no
    // error is reported and the verdict is 1.
    QTest::newRow("32 KB: the file, then the cartridge") << 32768 << QStringList();
    QTest::newRow("128 KB: each bank from the cartridge, then from the file")
        << 131072 << QStringList{"log:Check error, bolock  :0", "log:Check error, bolock  :65536"};
}

// The file changes while the check pass reads the cartridge: only what is
// read from the file after that sees the change.
void TestWriteRamThread::checkReadsFileAndCartridgeInOrder()
{
    QFETCH(int, size);
    QFETCH(QStringList, checkLines);

    WriteRun run;
    run.r.reader.setSram(QByteArray(131072, '\0'));
    const QByteArray save = patternSave(size, 3);
    prepare(run, save, true);
    // Every byte inverted, so any read of the file after the change differs from the cartridge at
    // every position.
    QByteArray changed = save;
    for (char& c : changed)
        c = char(~c);
    // The && stops further writes after one fails, and the flag is checked after the run so a
    // failed rewrite cannot pass unseen.
    bool written = true;
    run.r.reader.onCommand = [&](const sim::Command& c) {
        // Only the check pass reads the SRAM window, so the write pass always takes the unchanged
        // file.
        if (c.cmd == proto::kCmdReadMemory && c.address == proto::kSramWindow)
            written = written && writeContent(run.worker.fileName, changed);
    };
    QVERIFY(run.run());
    QVERIFY(written);

    const QStringList events = run.recorder.events();
    QCOMPARE(events.filter("Check error"), checkLines);
    QCOMPARE(events.last(), QString("error:%1").arg(checkLines.isEmpty() ? 1 : 0));
    // The write pass ran before any change, so the cartridge holds the original save in both rows.
    QCOMPARE(run.r.reader.sram().left(size), save);
}

void TestWriteRamThread::eepromWrite_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("eepromSize");
    // Each row's value is compared as hex against every sector of the run; rows using 128-byte
    // chunks share one value and rows using 256-byte chunks another.
    QTest::addColumn<QByteArray>("fields");  // bytes 8 to 15 of every write sector
    QTest::addColumn<QList<int>>("offsets");

    QTest::newRow("128 bytes, 1 Kbit") << 128 << 128 << QByteArray("8000000001000000")
                                       << QList<int>{0};
    // 100 is under 128, so one 128-byte chunk is sent: the save and 28 zero bytes.
    QTest::newRow("100 bytes, one padded chunk of 128") << 100 << 2048
                                                         << QByteArray("8000000000000000")
                                                         << QList<int>{0};
    QTest::newRow("1024 bytes") << 1024 << 1024 << QByteArray("0001000000000000")
                                << QList<int>{0, 256, 512, 768};
    // 1000 bytes take four 256-byte chunks, the last with 24 zero bytes after the save.
    QTest::newRow("1000 bytes, last chunk padded") << 1000 << 1024
                                                   << QByteArray("0001000000000000")
                                                   << QList<int>{0, 256, 512, 768};
    QTest::newRow("2048 bytes, though the settings say SRAM")
        << 2048 << 2048 << QByteArray("0001000000000000")
        << QList<int>{0, 256, 512, 768, 1024, 1280, 1536, 1792};
}

void TestWriteRamThread::eepromWrite()
{
    QFETCH(int, fileSize);
    QFETCH(int, eepromSize);
    QFETCH(QByteArray, fields);
    QFETCH(QList<int>, offsets);

    WriteRun run;
    // 0xA5 everywhere marks which bytes the write overwrote and which it left.
    const QByteArray before(eepromSize, '\xA5');
    run.r.reader.setEeprom(before);
    run.r.reader.setSram(QByteArray(65536, '\0'));
    const QByteArray save = patternSave(fileSize, 4);
    prepare(run, save, true);
    QVERIFY(run.run());

    // The first report counts bytes, 1 of fileSize; then one report per sector, e.g. 1/4 to 4/4
    // for 1024 bytes.
    QStringList expected{kEepromStart, QString("progress:1/%1").arg(fileSize)};
    for (int i = 1; i <= offsets.size(); ++i)
        expected << QString("progress:%1/%2").arg(i).arg(offsets.size());
    expected << "progress:1/1" << "log:Write finished." << kSuccessEnd;
    QCOMPARE(run.recorder.events(), expected);

    const QList<sim::Command> sectors =
        run.r.reader.commandsOf(proto::kClassCartridge, proto::kCmdEepromWrite);
    // No SRAM or port commands go out on this road: the init, then one EEPROM write per chunk.
    QCOMPARE(run.r.reader.commands.size(), 1 + offsets.size());  // the init, then the chunks
    QCOMPARE(int(run.r.reader.commands.first().cmd), int(proto::kCmdInit));
    QCOMPARE(sectors.size(), offsets.size());
    QCOMPARE(run.r.reader.batches.size(), 1 + offsets.size());  // one file write a sector
    // Matches the chunk size the rows imply: 128 bytes for files of at most 128, else 256.
    const int chunk = fileSize <= 128 ? 128 : 256;
    QByteArray padded = save;
    // The file is padded with zeros up to a whole number of chunks, e.g. 1000 bytes gain 24.
    padded.append(QByteArray(offsets.size() * chunk - fileSize, '\0'));
    for (int i = 0; i < offsets.size(); ++i) {
        const QByteArray& s = sectors[i].sector;
        // Bytes 1 to 7 are a fixed prefix, the chunk's offset as low byte then high byte, and two
        // zero bytes; offset 768 (0x300) gives "0a1000" "00" "03" "0000".
        QCOMPARE(s.mid(1, 7).toHex(), QByteArray("0a1000") + QByteArray::number(offsets[i] & 0xFF, 16)
                                          .rightJustified(2, '0')
                                          + QByteArray::number(offsets[i] >> 8, 16)
                                                .rightJustified(2, '0')
                                          + "0000");
        QCOMPARE(s.mid(8, 8).toHex(), fields);
        QCOMPARE(s.mid(16, chunk), padded.mid(offsets[i], chunk));
        // Everything after the chunk up to byte 510 is zero, e.g. 238 bytes after a 256-byte
        // chunk.
        QCOMPARE(s.mid(16 + chunk, 494 - chunk), QByteArray(494 - chunk, '\0'));
    }
    QVERIFY(run.r.reader.refused.isEmpty());
    // The padding is written as well, e.g. the 100-byte file fills 128 bytes of the 2048-byte part
    // and the other 1920 keep 0xA5.
    QCOMPARE(run.r.reader.eeprom(), (padded + before).left(eepromSize));
    QVERIFY(run.sramBanks().isEmpty());
}

void TestWriteRamThread::refusedBeforeTheCartridge_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");

    // A zero size is refused with its own message, before any size rule.
    QTest::newRow("empty file") << 0 << "" << "Error file size.";
    QTest::newRow("100000 bytes: not whole banks")
        << 100000 << "" << "File size not supported : 100000";
    // 256 banks plus one, 16842752 bytes, is the smallest whole-bank size past the limit.
    QTest::newRow("beyond 256 banks") << 256 * 65536 + 65536 << ""
                                      << "File size not supported : 16842752";
    // Each road names a missing reader with its own message, so the same fault is run once per
    // road.
    QTest::newRow("SRAM, no reader") << 32768 << "no drive" << "Can not found WSC Driver.";
    QTest::newRow("SRAM, init failing") << 32768 << "refuse" << "Initialize device error.";
    QTest::newRow("SRAM, init command torn") << 32768 << "torn" << "Initialize device error.";
    QTest::newRow("EEPROM, no reader") << 1024 << "no drive" << "Can not open device.";
    QTest::newRow("EEPROM, bootloader mode") << 1024 << "bootloader"
                                             << "Device in bootloader mode.";
}

void TestWriteRamThread::refusedBeforeTheCartridge()
{
    QFETCH(int, fileSize);
    QFETCH(QString, fault);
    QFETCH(QString, message);

    WriteRun run;
    run.r.reader.setSram(QByteArray(65536, '\0'));
    run.r.reader.setEeprom(QByteArray(1024, '\0'));
    setStartFault(run.r, fault);
    // Sizes beyond what the test writes stand for a file of that size.
    prepare(run, patternSave(std::min(fileSize, 131072)), true, fileSize);
    QVERIFY(run.run());

    QCOMPARE(run.recorder.events(), QStringList{"log:" + message} + kFailureEnd);
    // Nothing at all reached the reader, not even the init, and neither memory was touched.
    QVERIFY(run.r.reader.commands.isEmpty());
    QCOMPARE(run.r.reader.sram(), QByteArray(65536, '\0'));
    QCOMPARE(run.r.reader.eeprom(), QByteArray(1024, '\0'));
}

void TestWriteRamThread::failedStep_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("onDisk");  // bytes the file really holds
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("banksWritten");

    const QString cannotRead = "log:Can not read file : %1";
    QTest::newRow("SRAM file shorter than its size")
        << 32768 << 30000 << "" << QStringList{kStart, "progress:0/1", cannotRead} << 0;
    QTest::newRow("SRAM file gone") << 32768 << -1 << ""
                                    << QStringList{kStart, "progress:0/1", cannotRead} << 0;
    // 100000 of 131072 bytes: bank 0 reads whole and is written, bank 1's read comes up short.
    QTest::newRow("SRAM file short in its second bank")
        << 131072 << 100000 << ""
        << QStringList{kStart, "progress:0/1", "progress:65536/131072", cannotRead} << 1;
    QTest::newRow("SRAM write refused at bank 1")
        << 524288 << 524288 << "refuse write"
        << QStringList{kStart, "progress:0/1"} + bankProgress(1, 524288)
               + QStringList{"log:Write error at SRAM bank : 1"}
        << 1;
    QTest::newRow("SRAM bank select refused at bank 1")
        << 524288 << 524288 << "refuse select"
        << QStringList{kStart, "progress:0/1"} + bankProgress(1, 524288)
               + QStringList{"log:Can not select SRAM bank : 1"}
        << 1;
    QTest::newRow("SRAM reader vanishes at bank 2")
        << 524288 << 524288 << "vanish"
        << QStringList{kStart, "progress:0/1"} + bankProgress(2, 524288)
               + QStringList{"log:Write error at SRAM bank : 2"}
        << 2;
    // Read answers cut to 4096 bytes fail the check at bank 0, after both banks were written.
    QTest::newRow("SRAM short answer in the check")
        << 131072 << 131072 << "short"
        << sramEvents(131072, false) + QStringList{"log:Read error at SRAM bank : 0"} << 2;
    QTest::newRow("EEPROM file shorter than its size")
        << 1024 << 1000 << "" << QStringList{kEepromStart, cannotRead} << 0;
    QTest::newRow("EEPROM init failing")
        << 1024 << 1024 << "refuse" << QStringList{kEepromStart, "log:Initialize device error."}
        << 0;
    // The second chunk is still carried out, as its 2/4 report and the 512 written bytes show; the
    // third, at offset 512, fails.
    QTest::newRow("EEPROM reader vanishes after two chunks")
        << 1024 << 1024 << "vanish"
        << QStringList{kEepromStart, "progress:1/1024", "progress:1/4", "progress:2/4",
                       "log:EEPROM write error at offset : 512"}
        << 2;
}

void TestWriteRamThread::failedStep()
{
    QFETCH(int, fileSize);
    QFETCH(int, onDisk);
    QFETCH(QString, fault);
    QFETCH(QStringList, events);
    QFETCH(int, banksWritten);

    WriteRun run;
    const QByteArray blank(524288, '\0');
    run.r.reader.setSram(blank);
    run.r.reader.setEeprom(QByteArray(1024, '\0'));
    const QByteArray save = patternSave(fileSize, 6);
    // A gone file is first written empty and then removed, so the path is valid but absent.
    prepare(run, save.left(std::max(onDisk, 0)), true, fileSize);
    if (onDisk < 0)
        QVERIFY(QFile::remove(run.worker.fileName));
    if (fault == "refuse") {
        run.r.reader.refuseCommandFile = true;
    } else {
        int eepromChunks = 0;
        // The counter is captured by value but the lambda is mutable, so it keeps counting across
        // calls in the stored copy.
        run.r.reader.onCommand = [&, eepromChunks](const sim::Command& c) mutable {
            const bool select = c.cmd == proto::kCmdWritePort;
            // Select value 1 comes after bank 0's batch, so the refusal hits bank 1's write.
            if (fault == "refuse write" && select && c.value == 1)
                run.r.reader.refuseCommandFile = true;
            // Once bank 0's batch has been carried out.
            if (fault == "refuse select" && c.cmd == proto::kCmdWriteMemory
                && c.address == proto::kSramWindow + 65000)
                run.r.reader.refuseCommandFile = true;
            if (fault == "vanish" && select && c.value == 2)
                run.r.drive->present = false;
            if (fault == "vanish" && c.cmd == proto::kCmdEepromWrite && ++eepromChunks == 2)
                run.r.drive->present = false;
            // From the first read on, the reader answers at most 4096 bytes.
            if (fault == "short" && c.cmd == proto::kCmdReadMemory)
                run.r.reader.answerReadLimit = 4096;
        };
    }
    QVERIFY(run.run());

    // The file name is only known once the run has its directory.
    for (QString& e : events)
        e.replace("%1", run.worker.fileName);
    QCOMPARE(withTimeAsT(run.recorder.events()), events + kFailureEnd);
    // Only what came from the file reached the cartridge.
    if (fileSize > 2048) {
        const int written = banksWritten * 65536;
        QCOMPARE(run.r.reader.sram(), save.left(written) + blank.mid(written));
    } else {
        const int written = banksWritten * 256;
        QCOMPARE(run.r.reader.eeprom(), save.left(written) + QByteArray(1024 - written, '\0'));
    }
}

void TestWriteRamThread::cancelDuringBank_data()
{
    QTest::addColumn<int>("pass");  // 1: writing, 2: checking
    QTest::addColumn<int>("bank");

    QTest::newRow("write pass, first bank") << 1 << 0;
    QTest::newRow("write pass, bank 3") << 1 << 3;
    QTest::newRow("write pass, last bank") << 1 << 7;
    QTest::newRow("check pass, first bank") << 2 << 0;
    QTest::newRow("check pass, bank 3") << 2 << 3;
    QTest::newRow("check pass, last bank") << 2 << 7;
}

void TestWriteRamThread::cancelDuringBank()
{
    QFETCH(int, pass);
    QFETCH(int, bank);

    WriteRun run;
    const QByteArray blank(524288, '\0');
    run.r.reader.setSram(blank);
    int selections = 0;
    run.r.reader.onCommand = [&](const sim::Command& c) {
        // A 512 KB save has 8 banks per pass, so the count picks one bank select; check pass, bank
        // 3 is the 12th select.
        if (c.cmd == proto::kCmdWritePort && ++selections == (pass - 1) * 8 + bank + 1)
            run.worker.canceled();
    };
    const QByteArray save = patternSave(524288, 8);
    prepare(run, save, true);
    QVERIFY(run.run());

    QStringList expected;
    if (pass == 1) {
        // The bank being written when cancel came is still finished and reported, so banks 0 to
        // `bank` are on the cartridge, e.g. 262144 bytes for bank 3.
        expected = QStringList{kStart, "progress:0/1"} + bankProgress(bank + 1, 524288);
        QCOMPARE(run.r.reader.sram(), save.left((bank + 1) * 65536) + blank.mid((bank + 1) * 65536));
    } else {
        // A cancel in the check pass leaves the whole save written, with check reports up to the
        // cancelled bank.
        expected = sramEvents(524288, false) + bankProgress(bank + 1, 524288);
        QCOMPARE(run.r.reader.sram(), save);
    }
    QCOMPARE(withTimeAsT(run.recorder.events()), expected + kFailureEnd);
}

void TestWriteRamThread::cancelWithoutCancelPoint_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("command");  // whose arrival raises the cancel

    // Both SRAM sizes are under one bank, so neither pass reaches a bank boundary.
    QTest::newRow("SRAM 8 KB, in the write pass") << 8192 << int(proto::kCmdWriteMemory);
    QTest::newRow("SRAM 32 KB, in the check pass") << 32768 << int(proto::kCmdReadMemory);
    QTest::newRow("EEPROM 128 bytes") << 128 << int(proto::kCmdEepromWrite);
    QTest::newRow("EEPROM 2048 bytes") << 2048 << int(proto::kCmdEepromWrite);
}

// Cancel pressed while the cartridge is written, where the write has no
// point to look at it: the run ends as if it had not been pressed.
void TestWriteRamThread::cancelWithoutCancelPoint()
{
    QFETCH(int, size);
    QFETCH(int, command);

    WriteRun run;
    // The EEPROM is the save's size, so an EEPROM-road save fills it exactly.
    blankCartridge(run, size);
    run.r.reader.onCommand = [&](const sim::Command& c) {
        if (c.cmd == command)
            run.worker.canceled();
    };
    const QByteArray save = patternSave(size, 5);
    prepare(run, save, true);
    QVERIFY(run.run());

    const QStringList events = run.recorder.events();
    QCOMPARE(events.mid(events.size() - 2), kSuccessEnd);
    // filter is case-sensitive and "Check error" lines contain "error", so exactly one match means
    // only the verdict and no check errors.
    QVERIFY(events.filter("error").size() == 1);
    if (size > 2048) {
        QCOMPARE(withTimeAsT(events), sramEvents(size, true) + kSuccessEnd);
        QCOMPARE(run.r.reader.sram().left(size), save);
    } else {
        QCOMPARE(run.r.reader.eeprom(), save);
    }
}

void TestWriteRamThread::fileNames_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("name");

    // Three directories of 100 characters: a path far beyond 256 units.
    const QString deep = QString(100, 'd') + "/" + QString(100, 'e') + "/" + QString(100, 'f')
                         + "/save.sav";
    QTest::newRow("EEPROM, path of over 300 units") << 128 << deep;
    QTest::newRow("SRAM, path of over 300 units") << 32768 << deep;
    QTest::newRow("EEPROM, name outside Latin-1") << 2048 << "セーブ データ.sav";
    QTest::newRow("SRAM, name outside Latin-1") << 8192 << "セーブ データ.sav";
}

// The save comes whole from a file of any name the dialog can give.
void TestWriteRamThread::fileNames()
{
    QFETCH(int, size);
    QFETCH(QString, name);

    WriteRun run;
    blankCartridge(run, size);
    const QByteArray save = patternSave(size, 6);
    const QString file = run.path(name);
    // The three nested directories must exist before the file can be written into them.
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    // Guards that each row really tests its case: a path over 256 units, or the name starting with
    // its first non-Latin-1 character.
    QVERIFY(file.size() > 256 || name.startsWith(QChar(0x30BB)));
    QVERIFY(writeContent(file, save));
    run.worker.fileName = file;
    run.worker.verify = true;
    run.worker.fileSize = size;
    QVERIFY(run.run());

    QCOMPARE(run.recorder.events().last(), QString("error:1"));
    QCOMPARE(size > 2048 ? run.r.reader.sram().left(size) : run.r.reader.eeprom(), save);
}

// Found over HID while its application runs, the reader takes the sectors
// through its drive; nothing goes to the working directory.
void TestWriteRamThread::eepromOverHidApplication()
{
    WriteRun run;
    // A removable drive that is not the reader, so the test sees whether the write picks the wrong
    // drive.
    run.r.backend.addDrive('D', platform::DriveType::Removable, "CAMERA");
    run.r.hid.addDevice(&run.r.reader);
    run.r.reader.setEeprom(QByteArray(2048, '\0'));
    const QByteArray save = patternSave(2048, 7);
    prepare(run, save, false);

    // The working directory is swapped for an empty one, to see whether the write leaves any file
    // there.
    const QString started = QDir::currentPath();
    QTemporaryDir cwd;
    QVERIFY(QDir::setCurrent(cwd.path()));
    const bool ran = run.run();
    // Restored before the check, since a failing QVERIFY returns at once and would leave the
    // directory changed for later tests.
    QDir::setCurrent(started);
    QVERIFY(ran);

    QCOMPARE(run.recorder.events().mid(run.recorder.events().size() - 2), kSuccessEnd);
    QCOMPARE(run.r.reader.eeprom(), save);
    QVERIFY(hidMode);  // the probe took the HID road
    QVERIFY(QDir(cwd.path()).entryList(QDir::Files).isEmpty());
    // Every drive access went to F; none went to the D drive added above.
    for (const sim::Access& a : run.r.backend.accesses)
        QCOMPARE(a.drive, 'F');
}

void TestWriteRamThread::cartridgeRefusesWhatDoesNotFit_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("eepromSize");  // 0: none
    QTest::addColumn<QList<int>>("refusedOffsets");

    QTest::newRow("no EEPROM") << 1024 << 0 << QList<int>{0, 256, 512, 768};
    // The part and file sizes vary per row; in each, the reader refuses from the first refused
    // offset to the end.
    QTest::newRow("1-Kbit part, 100-byte file without the flag") << 100 << 128 << QList<int>{0};
    QTest::newRow("8-Kbit part, 128-byte file with the flag") << 128 << 1024 << QList<int>{0};
    QTest::newRow("2048-byte file, 1024-byte part")
        << 2048 << 1024 << QList<int>{1024, 1280, 1536, 1792};
}

// The reader carries out nothing of a write sector that does not fit the
// cartridge; it has no answer to say so.
void TestWriteRamThread::cartridgeRefusesWhatDoesNotFit()
{
    QFETCH(int, fileSize);
    QFETCH(int, eepromSize);
    QFETCH(QList<int>, refusedOffsets);

    WriteRun run;
    // 0x5A marks which bytes the refused sectors left untouched.
    const QByteArray before(eepromSize, '\x5A');
    run.r.reader.setEeprom(before);
    const QByteArray save = patternSave(fileSize);
    prepare(run, save, false);
    QVERIFY(run.run());

    QList<int> refused;
    for (const sim::Command& c : run.r.reader.refused) {
        QCOMPARE(int(c.cmd), int(proto::kCmdEepromWrite));
        // The offset field of each refused sector is read as a little-endian 32-bit value.
        refused << int(qFromLittleEndian<quint32>(c.sector.constData() + proto::kOffEepromOffset));
    }
    QCOMPARE(refused, refusedOffsets);
    // Only sectors before the first refused offset were carried out: 1024 bytes for the last row,
    // none for the others.
    const int carried = refusedOffsets.first() == 0 ? 0 : refusedOffsets.first();
    QCOMPARE(run.r.reader.eeprom(), save.left(carried) + before.mid(carried));
    // The run cannot tell: it ends as a write that went through, and the
    // save file stays as it was.
    const QStringList events = run.recorder.events();
    // The last four events are those of a good write, though part of the save never reached the
    // cartridge.
    QCOMPARE(events.mid(events.size() - 4),
             (QStringList{"progress:1/1", "log:Write finished."} + kSuccessEnd));
    QCOMPARE(fileContent(run.worker.fileName), save);
}

// Runs the tests under a non-GUI application, since the worker needs no widgets.
QTEST_GUILESS_MAIN(TestWriteRamThread)
#include "tst_write_ram_thread.moc"
