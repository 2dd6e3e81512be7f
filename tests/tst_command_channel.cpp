// The command sector, the two command writers and the bounced reads of the
// reader's files, against the simulated reader.
#include "devicelink.h"
#include "sector_io.h"
#include "sim_backend.h"

#include <QtTest>

#include <cstring>

namespace {

// drivePath becomes "X:" and rootPath the wide "X:\" for the given letter, each ending in a zero.
void setRoots(char letter)
{
    drivePath[0] = letter;
    drivePath[1] = ':';
    drivePath[2] = 0;
    rootPath[0] = char16_t(letter);
    rootPath[1] = u':';
    rootPath[2] = u'\\';
    rootPath[3] = 0;
}

// Byte i is (i*13 + 1) & 0xFF; since 512 * 13 is a multiple of 256, every sector starts with 1, so
// the writers must overwrite the magic byte and the CRC.
QByteArray junkBatch(int sectors)
{
    QByteArray batch(sectors * proto::kSectorSize, '\0');
    for (int i = 0; i < batch.size(); ++i)
        batch[i] = char(i * 13 + 1);
    return batch;
}

} // namespace

class TestCommandChannel : public QObject {
    Q_OBJECT
private slots:
    void init() { setRoots('F'); }

    void crc_data();
    void crc();
    void writersStampEverySector_data();
    void writersStampEverySector();
    void emptyBatch_data();
    void emptyBatch();
    void tornBatchIsNotWritten();
    void badSectorIsRefusedByTheReader();
    void bouncedReads_data();
    void bouncedReads();
    void shortReadLeavesNoStaleBytes();
    void zeroLengthReadStillAsksForABlock();
    void fileReads_data();
    void fileReads();
    void wholeFileWrites_data();
    void wholeFileWrites();
    void imageFileWrites();
    void driveGone();
    void probeWithoutRootWritesNowhere();
};

// The length counts the two CRC bytes at the end: 512 covers the magic byte and 509 zeros, 11
// covers the nine digits without FF FF, and 2 covers nothing and yields 0.
void TestCommandChannel::crc_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expected");

    QByteArray zeros(proto::kSectorSize, '\0');
    zeros[0] = char(proto::kSectorMagic);
    QTest::newRow("magic then 509 zeros") << zeros << 512 << 0x0ACA;
    // The two bytes past the covered data are where the CRC would be stored.
    QTest::newRow("check string 1..9") << QByteArray("123456789\xff\xff") << 11 << 0x31C3;
    QTest::newRow("nothing covered") << QByteArray("\x12\x34") << 2 << 0x0000;
}

void TestCommandChannel::crc()
{
    QFETCH(QByteArray, data);
    QFETCH(int, length);
    QFETCH(int, expected);
    QCOMPARE(int(crc16_ccitt(reinterpret_cast<const uint8_t*>(data.constData()), length)),
             expected);
}

void TestCommandChannel::writersStampEverySector_data()
{
    QTest::addColumn<bool>("probe");
    QTest::newRow("cartridge module") << false;
    QTest::newRow("probe module") << true;
}

// Both writers must stamp the caller's buffer in place and send it as one batch: each sector's
// byte 0 becomes 0x5A, bytes 510 and 511 hold its CRC high byte first, and 3 sectors return 3 *
// 512 = 1536.
void TestCommandChannel::writersStampEverySector()
{
    QFETCH(bool, probe);
    sim::ReaderOnDrive r;
    QByteArray batch = junkBatch(3);
    auto* data = reinterpret_cast<uint8_t*>(batch.data());

    const int written = probe ? write_command_file(data, batch.size())
                              : write_command_batch(data, batch.size());

    QCOMPARE(written, 1536);
    QCOMPARE(r.reader.batches.size(), 1);
    QCOMPARE(r.reader.batches[0], batch);  // the caller's buffer was stamped in place
    QCOMPARE(r.reader.badSectors, 0);
    QCOMPARE(r.reader.commands.size(), 3);
    for (int s = 0; s < 3; ++s) {
        const uint8_t* sector = data + s * proto::kSectorSize;
        QCOMPARE(int(sector[0]), 0x5A);
        QCOMPARE(int(sector[510] << 8 | sector[511]), int(sim::sectorCrc(sector)));
    }
}

// The same two rows give both writers the empty-batch check.
void TestCommandChannel::emptyBatch_data()
{
    writersStampEverySector_data();
}

void TestCommandChannel::emptyBatch()
{
    QFETCH(bool, probe);
    sim::ReaderOnDrive r;
    const int written = probe ? write_command_file(nullptr, 0) : write_command_batch(nullptr, 0);
    QCOMPARE(written, 0);
    QCOMPARE(r.reader.batches.size(), 1);  // CMD.CMD was rewritten empty
    QVERIFY(r.reader.batches[0].isEmpty());
}

// 700 bytes is not a whole number of 512-byte sectors, so the call returns 0 and writes no file.
void TestCommandChannel::tornBatchIsNotWritten()
{
    sim::ReaderOnDrive r;
    QByteArray batch = junkBatch(2);
    QCOMPARE(write_command_batch(reinterpret_cast<uint8_t*>(batch.data()), 700), 0);
    QVERIFY(r.reader.batches.isEmpty());
}

// Two init sectors are stamped, then the lowest bit of the first sector's last CRC byte is
// flipped; writing through the backend rather than a command writer keeps that broken CRC, and the
// reader must reject only the first sector and run the second.
void TestCommandChannel::badSectorIsRefusedByTheReader()
{
    sim::ReaderOnDrive r;
    QByteArray batch(2 * proto::kSectorSize, '\0');
    batch[1] = char(proto::kClassCartridge);
    batch[2] = char(proto::kCmdInit);
    batch[512 + 1] = char(proto::kClassCartridge);
    batch[512 + 2] = char(proto::kCmdInit);
    sector_io::stamp_batch(reinterpret_cast<uint8_t*>(batch.data()), batch.size());
    batch[511] = char(batch[511] ^ 1);  // first sector's CRC broken

    platform::backend().writeWholeFile("F:\\CMD.CMD", batch.constData(), size_t(batch.size()));

    QCOMPARE(r.reader.badSectors, 1);
    QCOMPARE(r.reader.commands.size(), 1);
}

// askedOfSystem is the length of the one uncached system read: requests below 1024 still read and
// return 1024, while 2048, 8192 and 65536 are read as asked; read_dmp and read_dump_rom bounce
// short requests through answerBuffer, read_response does not.
void TestCommandChannel::bouncedReads_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("askedOfSystem");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("answerBufferUsed");

    QTest::newRow("read_response 2") << "read_response" << 2 << 1024 << 1024 << false;
    QTest::newRow("read_response 1024") << "read_response" << 1024 << 1024 << 1024 << false;
    QTest::newRow("read_response 2048") << "read_response" << 2048 << 2048 << 2048 << false;
    QTest::newRow("read_dmp 2") << "read_dmp" << 2 << 1024 << 1024 << true;
    QTest::newRow("read_dmp 1023") << "read_dmp" << 1023 << 1024 << 1024 << true;
    QTest::newRow("read_dmp 1024") << "read_dmp" << 1024 << 1024 << 1024 << false;
    QTest::newRow("read_dmp 8192") << "read_dmp" << 8192 << 8192 << 8192 << false;
    QTest::newRow("read_dump_rom 10") << "read_dump_rom" << 10 << 1024 << 1024 << true;
    QTest::newRow("read_dump_rom 65536") << "read_dump_rom" << 65536 << 65536 << 65536 << false;
}

void TestCommandChannel::bouncedReads()
{
    QFETCH(QString, reader);
    QFETCH(int, length);
    QFETCH(int, askedOfSystem);
    QFETCH(int, result);
    QFETCH(bool, answerBufferUsed);

    sim::ReaderOnDrive r;
    r.reader.setRom(sim::Reader::patternRom(16));
    r.reader.setDeviceName("WSC_SIMULATED_DEVICE");
    // The 0xEE fill shows afterwards whether the read passed through answerBuffer.
    std::memset(answerBuffer, 0xEE, sizeof answerBuffer);
    // read_dump_rom reads the ROM window of the memory file; the other two read the info block of
    // the answer file.
    const int offset = reader == "read_dump_rom" ? int(proto::kRomWindow) : proto::kInfoBlockOffset;
    const std::string file = reader == "read_dump_rom" ? proto::kMemoryFile : proto::kAnswerFile;

    QByteArray got(length, '\x55');
    int n = 0;
    if (reader == "read_response")
        n = read_response(offset, got.data(), length);
    else if (reader == "read_dmp")
        n = read_dmp(offset, got.data(), length);
    else
        n = read_dump_rom(offset, got.data(), length);

    QCOMPARE(n, result);
    QCOMPARE(r.reader.reads.size(), 1);
    QCOMPARE(r.reader.reads[0].file, file);
    QCOMPARE(int(r.reader.reads[0].offset), offset);
    QCOMPARE(int(r.reader.reads[0].length), askedOfSystem);
    QVERIFY(r.reader.reads[0].uncached);

    // The expected bytes come straight from the simulated file, so only the first length bytes of
    // the block must reach the caller.
    QByteArray expected(length, '\0');
    r.reader.readFile(file, uint64_t(offset), expected.data(), size_t(length));
    QCOMPARE(got, expected);
    QCOMPARE(answerBuffer[0] != 0xEE, answerBufferUsed);
}

// The memory file yields only 100 bytes: the read returns 100 and zeroes the rest of the 4096-byte
// buffer instead of leaving the 0x55 fill. The 10-byte read, which bounces, likewise zeroes bytes
// 4 to 9 when only 4 arrive.
void TestCommandChannel::shortReadLeavesNoStaleBytes()
{
    sim::ReaderOnDrive r;
    r.reader.setRom(sim::Reader::patternRom(1));
    r.reader.memoryReadLimit = 100;
    QByteArray got(4096, '\x55');
    QCOMPARE(read_dump_rom(int(proto::kRomWindow), got.data(), got.size()), 100);
    QVERIFY(got.mid(0, 100) != QByteArray(100, '\0'));
    QCOMPARE(got.mid(100), QByteArray(4096 - 100, '\0'));

    QByteArray small(10, '\x55');
    r.reader.memoryReadLimit = 4;
    QCOMPARE(read_dump_rom(int(proto::kRomWindow), small.data(), small.size()), 4);
    QCOMPARE(small.mid(4), QByteArray(6, '\0'));
}

// Even with no buffer and length 0, read_dmp issues one 1024-byte read and reports 1024.
void TestCommandChannel::zeroLengthReadStillAsksForABlock()
{
    sim::ReaderOnDrive r;
    QCOMPARE(read_dmp(0, nullptr, 0), 1024);
    QCOMPARE(int(r.reader.reads.size()), 1);
    QCOMPARE(int(r.reader.reads[0].length), 1024);
}

// Reading 2048 at offset 2048 returns 3000 - 2048 = 952, while an offset of 4096 or a missing file
// returns 0; each row runs for all three readers.
void TestCommandChannel::fileReads_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("result");

    // The file holds 3000 bytes.
    for (const QString routine : {"read_file_direct", "read_local_file", "read_file_at"}) {
        const QByteArray r = routine.toLatin1();
        QTest::newRow(r + " whole") << routine << "save.sav" << 0 << 3000 << 3000;
        QTest::newRow(r + " at an odd offset") << routine << "save.sav" << 1001 << 700 << 700;
        QTest::newRow(r + " past the end") << routine << "save.sav" << 2048 << 2048 << 952;
        QTest::newRow(r + " beyond the end") << routine << "save.sav" << 4096 << 512 << 0;
        QTest::newRow(r + " non-ASCII name") << routine << "セーブ データ.sav" << 512 << 512
                                             << 512;
        QTest::newRow(r + " missing file") << routine << "none.sav" << 0 << 512 << 0;
    }
}

void TestCommandChannel::fileReads()
{
    QFETCH(QString, routine);
    QFETCH(QString, name);
    QFETCH(int, offset);
    QFETCH(int, length);
    QFETCH(int, result);

    sim::ReaderOnDrive r;
    QTemporaryDir dir;
    // Six sectors give 3072 bytes, cut to 3000; both files get the same content, so the non-ASCII
    // row tests only the name.
    const QByteArray content = junkBatch(6).left(3000);
    for (const QString& n : {QString("save.sav"), QString("セーブ データ.sav")}) {
        QFile f(dir.filePath(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QString path = dir.filePath(name);
    QByteArray got(length, '\x55');
    int n = 0;
    // read_file_at takes a local 8-bit path, the other two the UTF-16 path.
    if (routine == "read_file_at")
        n = read_file_at(path.toLocal8Bit().constData(), got.data(), length, offset);
    else if (routine == "read_file_direct")
        n = read_file_direct(reinterpret_cast<const char16_t*>(path.utf16()), got.data(), length,
                             offset);
    else
        n = read_local_file(reinterpret_cast<const char16_t*>(path.utf16()), got.data(), length,
                            offset);
    QCOMPARE(n, result);
    // Only the n bytes reported are compared with the file at that offset.
    QCOMPARE(got.left(n), content.mid(offset, n));
}

// oldSize -1 means no file exists beforehand; otherwise one of that size is there first, so a
// 65536-byte file must shrink to 100 bytes and a 512-byte one to 0.
void TestCommandChannel::wholeFileWrites_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("oldSize");
    QTest::addColumn<int>("length");

    for (const QString routine : {"write_local_file", "write_file_all"}) {
        const QByteArray r = routine.toLatin1();
        QTest::newRow(r + " new file") << routine << "out.sav" << -1 << 2048;
        QTest::newRow(r + " replaces a longer file") << routine << "out.sav" << 65536 << 100;
        QTest::newRow(r + " non-ASCII name") << routine << "ゲーム.sav" << -1 << 512;
        QTest::newRow(r + " empties a file") << routine << "out.sav" << 512 << 0;
    }
}

void TestCommandChannel::wholeFileWrites()
{
    QFETCH(QString, routine);
    QFETCH(QString, name);
    QFETCH(int, oldSize);
    QFETCH(int, length);

    sim::ReaderOnDrive r;
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (oldSize >= 0) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(oldSize, 'o'));
    }
    const QByteArray data = junkBatch(4).left(length);
    // Each routine must return the full length and leave exactly the data in the file.
    const int n = routine == "write_file_all"
                      ? write_file_all(path.toLocal8Bit().constData(), data.constData(), length)
                      : write_local_file(reinterpret_cast<const char16_t*>(path.utf16()),
                                         data.constData(), length);
    QCOMPARE(n, length);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), data);
}

void TestCommandChannel::imageFileWrites()
{
    sim::ReaderOnDrive r;
    QTemporaryDir dir;
    const QString path = dir.filePath("image.wsc");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'o'));
    }
    const QByteArray data = junkBatch(4);
    platform::OutputFile* handle = create_file(path.toLocal8Bit().constData());
    QVERIFY(handle);
    // Writes of 1000 and 1048 bytes make up 2048.
    QCOMPARE(write_to_file(handle, data.constData(), 1000), 1000);
    QCOMPARE(write_to_file(handle, data.constData() + 1000, 1048), 1048);
    // The old file stays whole until the new one is closed.
    QCOMPARE(QFileInfo(path).size(), qint64(5000));
    // close_file returns 1 on success, and the file then holds only the 2048 new bytes, none of
    // the old 5000.
    QCOMPARE(close_file(handle), 1);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), data.left(2048));

    // A path in a missing directory yields no handle, and a null handle makes writing and closing
    // return 0.
    QVERIFY(!create_file(dir.filePath("missing/image.wsc").toLocal8Bit().constData()));
    QCOMPARE(write_to_file(nullptr, data.constData(), 16), 0);
    QCOMPARE(close_file(nullptr), 0);
}

// With the drive gone, every writer and reader returns 0, the caller's buffer ends up all zero,
// the short reads leave answerBuffer at its 0xA5 fill, and no batch reaches the reader.
void TestCommandChannel::driveGone()
{
    sim::ReaderOnDrive r;
    r.drive->present = false;
    QByteArray batch = junkBatch(1);
    auto* data = reinterpret_cast<uint8_t*>(batch.data());
    QByteArray buffer(2048, '\x55');
    std::memset(answerBuffer, 0xA5, sizeof answerBuffer);

    QCOMPARE(write_command_batch(data, 512), 0);
    QCOMPARE(write_command_file(data, 512), 0);
    QCOMPARE(int(data[0]), 0x5A);  // stamped all the same
    QCOMPARE(read_dmp(0, buffer.data(), 16), 0);
    QCOMPARE(read_dmp(0, buffer.data(), 2048), 0);
    QCOMPARE(read_dump_rom(0, buffer.data(), 2048), 0);
    QCOMPARE(read_response(0, buffer.data(), 2), 0);
    QCOMPARE(read_response(0, buffer.data(), 2048), 0);
    QCOMPARE(read_file_direct(u"F:\\Z-DRIVER.DMP", buffer.data(), 1024, 0), 0);
    QCOMPARE(read_file_at("F:\\DUMP.ROM", buffer.data(), 1024, 0), 0);
    QCOMPARE(buffer, QByteArray(2048, '\0'));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(answerBuffer), 1024), QByteArray(1024, '\xA5'));
    QVERIFY(r.reader.batches.isEmpty());
}

// With rootPath empty, the probe writer and read_response return 0 without touching the backend or
// creating CMD.CMD in the working directory.
void TestCommandChannel::probeWithoutRootWritesNowhere()
{
    sim::ReaderOnDrive r;
    rootPath[0] = 0;
    QByteArray batch = junkBatch(1);
    QByteArray buffer(16, '\x55');
    QCOMPARE(write_command_file(reinterpret_cast<uint8_t*>(batch.data()), 512), 0);
    QCOMPARE(read_response(0, buffer.data(), buffer.size()), 0);
    QVERIFY(r.backend.accesses.isEmpty());
    QVERIFY(!QFile::exists("CMD.CMD"));
    // Both UTF-16 file readers return 0 when given no buffer.
    QCOMPARE(read_file_direct(u"F:\\Z-DRIVER.DMP", nullptr, 16, 0), 0);
    QCOMPARE(read_local_file(u"F:\\Z-DRIVER.DMP", nullptr, 16, 0), 0);
    QVERIFY(r.backend.accesses.isEmpty());  // null buffers open nothing
}

QTEST_GUILESS_MAIN(TestCommandChannel)
#include "tst_command_channel.moc"
