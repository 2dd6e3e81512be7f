// The general cartridge commands as they reach the reader, sector by sector.
#include "devicelink.h"
#include "sim_backend.h"

#include <QtTest>

#include <cstring>

namespace {

// Byte i is (i*11 + i/512) & 0xFF, so byte 1 is 11 and byte 512 is 5633 & 0xFF = 1 rather than 0;
// each 512-byte stretch therefore differs, and a chunk landing at the wrong offset shows up as a
// mismatch.
QByteArray patternSram(int size)
{
    QByteArray sram(size, '\0');
    for (int i = 0; i < size; ++i)
        sram[i] = char((i * 11 + (i >> 9)) & 0xFF);
    return sram;
}

using Piece = QPair<int, int>;  // address offset, count

} // namespace

class TestCartCommands : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init before every test function, so each test starts with drivePath at "F:"
    // whatever an earlier test left there.
    void init() { std::strcpy(drivePath, "F:"); }

    void singleSector_data();
    void singleSector();
    void readMemSplitsAtTheAnswerArea_data();
    void readMemSplitsAtTheAnswerArea();
    void readMemCountsWhatArrived_data();
    void readMemCountsWhatArrived();
    void readBlockBeyondTheAnswerAreaSendsNothing();
    void writeSramIsOneBatch_data();
    void writeSramIsOneBatch();
    void readWordIsLittleEndian();
    void readWordFailsWithoutItsAnswer_data();
    void readWordFailsWithoutItsAnswer();
    void romWindowAndFooter();
    void commandFileRefused();
};

// Each row names one call, its address and value, and the exact bytes 1 to 10 of its single
// command sector; the "readword" row ignores its value and the "block" row uses it as the length.
void TestCartCommands::singleSector_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("bytes1to10");

    QTest::newRow("init") << "init" << 0 << 0 << QByteArray::fromHex("0A010000000000000000");
    QTest::newRow("ROM bank 0xFF") << "port" << 0xC0002 << 0xFF
                                   << QByteArray::fromHex("0A0902000C0002 00FF00");
    QTest::newRow("SRAM bank 3") << "port" << 0xC0001 << 3
                                 << QByteArray::fromHex("0A0901000C00020003 00");
    QTest::newRow("word write") << "word" << 0x20AAA << 0xAA55
                                << QByteArray::fromHex("0A07AA0A0200020055AA");
    QTest::newRow("word read") << "readword" << 0x20000 << 0
                               << QByteArray::fromHex("0A050000020002000000");
    QTest::newRow("block read 8191") << "block" << 0x10000 << 8191
                                     << QByteArray::fromHex("0A04000001 00FF1F0000");
}

// A fresh simulated reader must receive the call as one 512-byte batch whose bytes 11 to 509 are
// zero, with no bad sector and no unknown command; byte 0 and the last two bytes are not compared
// here.
void TestCartCommands::singleSector()
{
    QFETCH(QString, call);
    QFETCH(int, address);
    QFETCH(int, value);
    QFETCH(QByteArray, bytes1to10);

    sim::ReaderOnDrive r;
    QByteArray buffer(8192, '\0');
    if (call == "init")
        QCOMPARE(cart_init(), 512);
    else if (call == "port")
        QCOMPARE(cart_write_port(address, uint16_t(value)), 512);
    else if (call == "word")
        QCOMPARE(cart_write_mem(address, uint16_t(value)), 512);
    else if (call == "readword")
        cart_read_word(address);
    else
        cart_read_block(address, buffer.data(), value);

    QCOMPARE(r.reader.batches.size(), 1);
    const QByteArray sector = r.reader.batches[0];
    QCOMPARE(sector.size(), 512);
    QCOMPARE(sector.mid(1, 10).toHex(), bytes1to10.toHex());
    QCOMPARE(sector.mid(11, 499), QByteArray(499, '\0'));
    QCOMPARE(r.reader.badSectors, 0);
    QCOMPARE(r.reader.unknownCommands, 0);
}

// No piece exceeds 8192 bytes, so 10000 goes out as 8192 and then 10000 - 8192 = 1808; pieces are
// offsets from the SRAM window with their counts.
void TestCartCommands::readMemSplitsAtTheAnswerArea_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<Piece>>("pieces");
    QTest::addColumn<int>("result");

    QTest::newRow("8191") << 8191 << QList<Piece>{{0, 8191}} << 8191;
    QTest::newRow("8192") << 8192 << QList<Piece>{{0, 8192}} << 8192;
    QTest::newRow("8193") << 8193 << QList<Piece>{{0, 8192}, {8192, 1}} << 8193;
    QTest::newRow("10000") << 10000 << QList<Piece>{{0, 8192}, {8192, 1808}} << 10000;
    QList<Piece> eight;
    for (int i = 0; i < 8; ++i)
        eight.append({i * 8192, 8192});
    QTest::newRow("65536") << 65536 << eight << 65536;
    // A short read is one bounced 1024-byte read of the answer file.
    QTest::newRow("2") << 2 << QList<Piece>{{0, 2}} << 1024;
}

void TestCartCommands::readMemSplitsAtTheAnswerArea()
{
    QFETCH(int, length);
    QFETCH(QList<Piece>, pieces);
    QFETCH(int, result);

    sim::ReaderOnDrive r;
    const QByteArray sram = patternSram(65536);
    r.reader.setSram(sram);
    // The 0x55 fill makes any byte the read did not deliver differ from the SRAM pattern.
    QByteArray got(length, '\x55');

    QCOMPARE(cart_read_mem(int(proto::kSramWindow), got.data(), length), result);
    QList<Piece> sent;
    // Every command must be a memory read, and its address is turned back into an offset from the
    // SRAM window.
    for (const sim::Command& c : r.reader.commands) {
        QCOMPARE(int(c.cmd), int(proto::kCmdReadMemory));
        sent.append({int(c.address - proto::kSramWindow), c.count});
    }
    QCOMPARE(sent, pieces);
    QCOMPARE(got, sram.left(length));
    // Each command is followed by its own answer read, nothing in between.
    QCOMPARE(r.reader.reads.size(), pieces.size());
}

void TestCartCommands::readMemCountsWhatArrived_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("result");

    // answerReadLimit caps each answer read, and the result counts only what arrived: eight pieces
    // of 4096 give 32768, and 10000 gets 4096 from its first piece plus all 1808 of its second.
    QTest::newRow("65536, answers cut to 4096") << 65536 << 4096 << 32768;
    QTest::newRow("10000, answers cut to 4096") << 10000 << 4096 << 4096 + 1808;
    QTest::newRow("8192, answer cut to 8191") << 8192 << 8191 << 8191;
    QTest::newRow("65536, answers whole") << 65536 << 8192 << 65536;
}

void TestCartCommands::readMemCountsWhatArrived()
{
    QFETCH(int, length);
    QFETCH(int, limit);
    QFETCH(int, result);

    sim::ReaderOnDrive r;
    r.reader.setSram(patternSram(65536));
    r.reader.answerReadLimit = limit;
    QByteArray got(length, '\x55');
    QCOMPARE(cart_read_mem(int(proto::kSramWindow), got.data(), length), result);
}

// A block longer than 8192 bytes, or negative, returns 0 before any command file is written.
void TestCartCommands::readBlockBeyondTheAnswerAreaSendsNothing()
{
    sim::ReaderOnDrive r;
    QByteArray got(9000, '\0');
    QCOMPARE(cart_read_block(int(proto::kSramWindow), got.data(), 8193), 0);
    QCOMPARE(cart_read_block(int(proto::kSramWindow), got.data(), -1), 0);
    QVERIFY(r.reader.batches.isEmpty());
}

// Each sector carries at most 500 bytes, so 8192 takes 16 full sectors (8000 bytes) plus one of
// 192, and 65536 takes 131 full ones (65500) plus one of 36.
void TestCartCommands::writeSramIsOneBatch_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("sectors");
    QTest::addColumn<int>("lastCount");

    QTest::newRow("500") << 500 << 1 << 500;
    QTest::newRow("501") << 501 << 2 << 1;
    QTest::newRow("8192") << 8192 << 17 << 192;
    QTest::newRow("32768") << 32768 << 66 << 268;
    QTest::newRow("65536") << 65536 << 132 << 36;
    QTest::newRow("1") << 1 << 1 << 1;
}

void TestCartCommands::writeSramIsOneBatch()
{
    QFETCH(int, length);
    QFETCH(int, sectors);
    QFETCH(int, lastCount);

    sim::ReaderOnDrive r;
    r.reader.setSram(QByteArray(65536, '\0'));
    const QByteArray data = patternSram(length);

    // The return is the batch size, 512 bytes per sector, not the number of SRAM bytes written.
    QCOMPARE(cart_write_sram(int(proto::kSramWindow), data.constData(), length), sectors * 512);

    QCOMPARE(r.reader.batches.size(), 1);
    QCOMPARE(r.reader.batches[0].size(), sectors * 512);
    QCOMPARE(r.reader.commands.size(), sectors);
    QCOMPARE(r.reader.badSectors, 0);
    for (int k = 0; k < sectors; ++k) {
        const sim::Command& c = r.reader.commands[k];
        QCOMPARE(int(c.cmd), int(proto::kCmdWriteMemory));
        // Chunks go to addresses 500 bytes apart, starting at the SRAM window.
        QCOMPARE(c.address, proto::kSramWindow + uint32_t(500 * k));
        const int count = k == sectors - 1 ? lastCount : 500;
        QCOMPARE(int(c.count), count);
        // Past the chunk's data the sector is zero up to its CRC.
        QCOMPARE(c.sector.mid(9 + count, 501 - count), QByteArray(501 - count, '\0'));
    }
    // The simulated SRAM must end up holding exactly the data, which checks chunk order and
    // offsets together.
    QCOMPARE(r.reader.sram().left(length), data);
}

void TestCartCommands::readWordIsLittleEndian()
{
    sim::ReaderOnDrive r;
    // SRAM starts FF 00, so 0x00FF shows the first byte is the low one.
    r.reader.setSram(QByteArray::fromHex("FF00"));
    QCOMPARE(cart_read_word(int(proto::kSramWindow)), 0x00FF);
    // A port write gets no answer read.
    cart_write_port(int(proto::kSramBankAddress), 0);
    QCOMPARE(r.reader.reads.size(), 1);
}

void TestCartCommands::readWordFailsWithoutItsAnswer_data()
{
    QTest::addColumn<QString>("fault");

    QTest::newRow("command refused") << "refuse";
    QTest::newRow("command torn") << "torn";
    QTest::newRow("one answer byte") << "short";
    QTest::newRow("answer file unreadable") << "unreadable";
}

// The answer area still holds FF FF from an earlier read: without this
// read's own answer, that must not pass for a word (an erased cell's).
void TestCartCommands::readWordFailsWithoutItsAnswer()
{
    QFETCH(QString, fault);

    sim::ReaderOnDrive r;
    // Bytes 2 and 3 are zero, so a second read that got its own answer would return 0, not the
    // 0xFFFF left by the first.
    r.reader.setSram(QByteArray::fromHex("FFFF0000"));
    QCOMPARE(cart_read_word(int(proto::kSramWindow)), 0xFFFF);
    // Each row breaks one step: one command file refused, the command file cut to 511 bytes, or
    // the answer read limited to one byte or none.
    if (fault == "refuse")
        r.reader.refuseNextCommandFiles = 1;
    else if (fault == "torn")
        r.reader.commandFileLimit = 511;
    else
        r.reader.answerReadLimit = fault == "short" ? 1 : 0;
    QCOMPARE(cart_read_word(int(proto::kSramWindow) + 2), kReadWordFailed);
}

void TestCartCommands::romWindowAndFooter()
{
    sim::ReaderOnDrive r;
    // Eight 64 KiB banks sit at the top of the bank range, so bank 250 is the third of them, at
    // offset 2 * 65536.
    const QByteArray rom = sim::Reader::patternRom(8);
    r.reader.setRom(rom);
    QByteArray bank(65536, '\0');

    cart_write_port(int(proto::kRomBankAddress), 250);
    QCOMPARE(cart_read_rom(int(proto::kRomWindow), bank.data(), bank.size()), 65536);
    QCOMPARE(bank, rom.mid(2 * 65536, 65536));  // bank 250 of banks 248..255

    cart_write_port(int(proto::kRomBankAddress), 247);
    cart_read_rom(int(proto::kRomWindow), bank.data(), bank.size());
    QCOMPARE(bank, QByteArray(65536, '\xFF'));  // below the cartridge's ROM

    QByteArray footer(1024, '\0');
    // The footer block is the last 1024 bytes of the ROM image.
    QCOMPARE(cart_read_rom(int(proto::kFooterBlock), footer.data(), footer.size()), 1024);
    QCOMPARE(footer, rom.right(1024));
    QCOMPARE(r.reader.commands.size(), 2);  // reads of the memory file need no command
}

void TestCartCommands::commandFileRefused()
{
    sim::ReaderOnDrive r;
    // With the command file refused, every call that must write a command returns 0.
    r.reader.refuseCommandFile = true;
    QCOMPARE(cart_init(), 0);
    QCOMPARE(cart_write_port(int(proto::kRomBankAddress), 1), 0);
    QCOMPARE(cart_write_mem(0x20000, 1), 0);
    QCOMPARE(cart_write_sram(int(proto::kSramWindow), "ab", 2), 0);
    // The answer file still holds an earlier answer, which must not pass
    // for this read's.
    r.reader.refuseCommandFile = false;
    r.reader.setSram(patternSram(65536));
    QByteArray got(65536, '\x55');
    // A successful read first leaves an answer in the answer file.
    QCOMPARE(cart_read_block(int(proto::kSramWindow), got.data(), 8192), 8192);
    r.reader.refuseCommandFile = true;
    // Refused again, the short read returns 0 and zeroes its 16 bytes instead of copying the
    // earlier answer.
    QCOMPARE(cart_read_block(int(proto::kSramWindow), got.data(), 16), 0);
    QCOMPARE(got.left(16), QByteArray(16, '\0'));
    // A long read likewise returns 0 and zeroes all 65536 bytes.
    QCOMPARE(cart_read_mem(int(proto::kSramWindow), got.data(), 65536), 0);
    QCOMPARE(got, QByteArray(65536, '\0'));
    r.drive->present = false;
    QCOMPARE(cart_init(), 0);
}

QTEST_GUILESS_MAIN(TestCartCommands)
#include "tst_cart_commands.moc"
