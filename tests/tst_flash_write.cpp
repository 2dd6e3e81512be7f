// The cipher step and the three flash writes: the published Blowfish vectors,
// the little-endian halves, the sectors of a write, and what the simulated
// reader programs from them.
#include "devicelink.h"
#include "sim_backend.h"

#include <QtTest>

#include <cstring>

namespace {

// One 64 KB bank. It is the length of a full write here and the size of the erased ROM that
// readerProgramsThePlainData installs. Example: 131 sectors of 500 bytes leave 65536 - 65500 = 36
// bytes for the last one.
constexpr int kBank = 65536;
// Link installs this key with blowfish_init. readerProgramsThePlainData gives the simulated reader
// this ID, or in its last row a different one, so the reader's key matches the writer's only when
// the two are equal.
const QByteArray kReaderId = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");

using FlashWrite = int (*)(int, uint8_t*, int);

// A write function paired with the command byte it puts at sector offset 2, and with how many
// plain bytes each 512-byte sector carries.
struct Mode {
    FlashWrite write;
    uint8_t command;
    int chunk;
};

// Any name other than "high" or "fast", "stable" included, falls through to the stable mode.
// Example: for 64 KB, fast's 480-byte chunks give 136 full sectors (65280 bytes) plus one of 256,
// so 137 sectors in all.
Mode modeNamed(const QString& name)
{
    if (name == "high")
        return {flash_write_high, 0x0B, 500};
    if (name == "fast")
        return {flash_write_fast, 0x0C, 480};
    return {flash_write_stable, 0x0A, 500};
}

// The non-const data() detaches the array first, so writing through this pointer changes only `a`
// and none of its shared copies.
uint8_t* bytes(QByteArray& a)
{
    return reinterpret_cast<uint8_t*>(a.data());
}

// Each 4-byte half reversed: the published byte order <-> ours.
QByteArray swapHalves(QByteArray block)
{
    // Expects exactly 8 bytes. Example: 01 02 03 04 05 06 07 08 becomes 04 03 02 01 08 07 06 05,
    // and applying it twice gives back the input.
    std::reverse(block.begin(), block.begin() + 4);
    std::reverse(block.begin() + 4, block.end());
    return block;
}

// Takes the block by value and enciphers one 8-byte block with whatever key the last blowfish_init
// installed. The caller's array is left unchanged.
QByteArray enciphered(QByteArray block)
{
    blowfish_encrypt(bytes(block), 8);
    return block;
}

// The batch a flash write must send for `plain`, built sector by sector.
QByteArray expectedBatch(const Mode& mode, uint32_t address, const QByteArray& plain)
{
    QByteArray batch;
    // One sector per chunk, with the last chunk possibly shorter. An empty `plain` gives an empty
    // batch.
    for (int done = 0; done < plain.size(); done += mode.chunk) {
        const QByteArray chunk = plain.mid(done, mode.chunk);
        // Starting from zeros keeps every byte after the data, up to 509, at zero. For a 480-byte
        // fast chunk the data fills 9..488, so 489..509 stay zero, which sectorsOfAWrite checks.
        QByteArray sector(512, '\0');
        sector[0] = char(0x5A);
        // 0x00 marks a chunk whose bytes are all 0xFF (erased), and 0x0A marks any other chunk. A
        // single differing byte is enough to count a chunk as data.
        sector[1] = chunk.count('\xFF') == chunk.size() ? 0x00 : 0x0A;
        sector[2] = char(mode.command);
        // The address is stored little-endian in bytes 3..6 and advances by one chunk per sector.
        // Example: the second stable sector at 0x20000 + 500 = 0x201F4 stores F4 01 02 00.
        const uint32_t at = address + uint32_t(done);
        for (int i = 0; i < 4; ++i)
            sector[3 + i] = char(at >> (8 * i));
        // The chunk length is little-endian too. 500 is stored as F4 01, and a last chunk of 36 is
        // stored as 24 00.
        sector[7] = char(chunk.size() & 0xFF);
        sector[8] = char(chunk.size() >> 8);
        // Only the first 8-byte block of a chunk is enciphered. Example: the chunk of one byte
        // 0x42 is padded to 42 FF FF FF FF FF FF FF before enciphering.
        QByteArray head = chunk.left(8);
        head.append(QByteArray(8 - head.size(), '\xFF'));  // a short chunk's block
        sector.replace(9, 8, enciphered(head));
        // Bytes 8 onward of the chunk follow the ciphertext in plain, starting at offset 17.
        if (chunk.size() > 8)
            sector.replace(17, chunk.size() - 8, chunk.mid(8));
        // The CRC covers the sector as built so far. Unlike the address and length, it is stored
        // high byte first at 510..511.
        const uint16_t crc = sim::sectorCrc(reinterpret_cast<const uint8_t*>(sector.constData()));
        sector[510] = char(crc >> 8);
        sector[511] = char(crc & 0xFF);
        batch += sector;
    }
    return batch;
}

// Constructing a Link sets drivePath to "F:" and installs kReaderId as the cipher key. It must
// exist before any flash write is made, or before expectedBatch enciphers.
struct Link {
    sim::ReaderOnDrive r;
    Link()
    {
        std::strcpy(drivePath, "F:");
        blowfish_init(reinterpret_cast<const uint8_t*>(kReaderId.constData()));
    }
};

} // namespace

class TestFlashWrite : public QObject {
    Q_OBJECT
private slots:
    void publishedVectors_data();
    void publishedVectors();
    void blocksOfABuffer_data();
    void blocksOfABuffer();
    void sectorsOfAWrite_data();
    void sectorsOfAWrite();
    void zeroLengthRewritesTheCommandFileEmpty();
    void stableAndHighDifferInCommandAndCrcOnly();
    void refusedCommandFileGivesZero();
    void readerProgramsThePlainData_data();
    void readerProgramsThePlainData();
};

void TestFlashWrite::publishedVectors_data()
{
    // Every row is in the listed big-endian byte order. The test converts it for the buffer form.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");   // published byte order
    QTest::addColumn<QByteArray>("cipher");  // published byte order
    QTest::newRow("all zero") << QByteArray::fromHex("0000000000000000")
                              << QByteArray::fromHex("0000000000000000")
                              << QByteArray::fromHex("4EF997456198DD78");
    QTest::newRow("all one") << QByteArray::fromHex("FFFFFFFFFFFFFFFF")
                             << QByteArray::fromHex("FFFFFFFFFFFFFFFF")
                             << QByteArray::fromHex("51866FD5B85ECB8A");
    QTest::newRow("30.. / 10..01") << QByteArray::fromHex("3000000000000000")
                                   << QByteArray::fromHex("1000000000000001")
                                   << QByteArray::fromHex("7D856F9A613063F2");
    QTest::newRow("0123456789ABCDEF / 11..") << QByteArray::fromHex("0123456789ABCDEF")
                                             << QByteArray::fromHex("1111111111111111")
                                             << QByteArray::fromHex("61F9C3802281B096");
    // A weak key (two S-box entries alike): the reader's ID may be one, and
    // the reader deciphers with the full schedule all the same.
    QTest::newRow("weak key 9490B50E68C21C76") << QByteArray::fromHex("9490B50E68C21C76")
                                               << QByteArray::fromHex("0000000000000000")
                                               << QByteArray::fromHex("12EC6EC72F7A1F1B");
}

void TestFlashWrite::publishedVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);

    // The installed schedule is then checked twice: once through blowfish_encipher on two words,
    // and once through blowfish_encrypt on bytes.
    blowfish_init(bytes(key));
    // The block function on the two words...
    uint32_t left = qFromBigEndian<quint32>(plain.constData());
    uint32_t right = qFromBigEndian<quint32>(plain.constData() + 4);
    blowfish_encipher(blowfish_schedule(), &left, &right);
    QCOMPARE(left, qFromBigEndian<quint32>(cipher.constData()));
    QCOMPARE(right, qFromBigEndian<quint32>(cipher.constData() + 4));
    // ... and on a buffer, whose halves are read and written little-endian.
    QByteArray block = swapHalves(plain);
    blowfish_encrypt(bytes(block), 8);
    QCOMPARE(block.toHex(), swapHalves(cipher).toHex());
}

void TestFlashWrite::blocksOfABuffer_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("after");

    // Our own vector: bytes 01..08 are the words 0x04030201 and 0x08070605.
    const QByteArray key = QByteArray::fromHex("0123456789ABCDEF");
    const QByteArray ours = QByteArray::fromHex("667E9933F7CD11B1");
    const QByteArray plain = QByteArray::fromHex("0102030405060708");
    QTest::newRow("one block") << key << plain + "tail" << 8 << ours + "tail";
    QTest::newRow("length 1 enciphers the whole block") << key << plain + "tail" << 1
                                                        << ours + "tail";
    QTest::newRow("length 9 enciphers two blocks") << key << plain + plain << 9 << ours + ours;
    QTest::newRow("length 0 leaves it") << key << plain << 0 << plain;
    QTest::newRow("negative length leaves it") << key << plain << -8 << plain;
    QTest::newRow("all-zero key") << QByteArray(8, '\0') << QByteArray(8, '\0') << 8
                                  << QByteArray::fromHex("4597F94E78DD9861");
}

void TestFlashWrite::blocksOfABuffer()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(int, length);
    QFETCH(QByteArray, after);

    blowfish_init(bytes(key));
    // Enciphers in place, so `plain` now holds the result that is compared with `after`.
    blowfish_encrypt(bytes(plain), length);
    QCOMPARE(plain.toHex(), after.toHex());
}

void TestFlashWrite::sectorsOfAWrite_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("sectors");
    QTest::addColumn<int>("lastChunk");
    // Indexes of the sectors whose byte 1 must be 0x00, that is, the chunks whose bytes are all
    // 0xFF.
    QTest::addColumn<QList<int>>("blank");

    const QByteArray bank = sim::Reader::patternRom(1);
    QByteArray oneByte(500, '\xFF');
    oneByte[250] = char(0xFE);
    // Only the last chunk's 36 bytes are erased; the chunk before it ends
    // in erased bytes too but holds data.
    QByteArray erasedTail = bank;
    // 46 = 10 + 36. With 500-byte chunks, sector 130 ends in 10 erased bytes but is not blank,
    // while sector 131, the last 36 bytes, is all erased.
    erasedTail.replace(kBank - 46, 46, QByteArray(46, '\xFF'));

    QTest::newRow("blank chunk") << "stable" << QByteArray(500, '\xFF') << 1 << 500
                                 << QList<int>{0};
    QTest::newRow("one byte not 0xFF") << "stable" << oneByte << 1 << 500 << QList<int>{};
    QTest::newRow("64 KB stable: last chunk of 36, blank") << "stable" << erasedTail << 132 << 36
                                                           << QList<int>{131};
    QTest::newRow("64 KB high") << "high" << bank << 132 << 36 << QList<int>{};
    QTest::newRow("64 KB fast: last chunk of 256") << "fast" << bank << 137 << 256
                                                   << QList<int>{};
    // 503 = 500 + 3, so the stable write sends two sectors, the second with length 3.
    QTest::newRow("short final chunk of 3") << "stable" << bank.left(503) << 2 << 3
                                            << QList<int>{};
    // 480 data bytes and then two 0xFF bytes. The fast write's second sector holds only the two
    // erased bytes and is marked blank.
    QTest::newRow("short blank final chunk") << "fast" << bank.left(480) + "\xFF\xFF" << 2 << 2
                                             << QList<int>{1};
    QTest::newRow("a single byte") << "fast" << QByteArray(1, '\x42') << 1 << 1 << QList<int>{};
}

void TestFlashWrite::sectorsOfAWrite()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, plain);
    QFETCH(int, sectors);
    QFETCH(int, lastChunk);
    QFETCH(QList<int>, blank);

    // Link comes first, so expectedBatch enciphers with the same key the write uses.
    Link link;
    const Mode m = modeNamed(mode);
    // The batch is computed from the unmodified `plain` before the write enciphers `buffer` in
    // place.
    const QByteArray expected = expectedBatch(m, 0x20000, plain);
    // A guard after the data: nothing beyond `length` may change.
    QByteArray buffer = plain + QByteArray(8, '\x5A');
    // The write returns the number of bytes in the batch, one 512-byte sector per chunk.
    QCOMPARE(m.write(0x20000, bytes(buffer), plain.size()), sectors * 512);

    // The whole write reaches the simulated reader as one batch, and every sector's CRC checks
    // out.
    QCOMPARE(link.r.reader.batches.size(), 1);
    const QByteArray batch = link.r.reader.batches.first();
    QCOMPARE(batch.size(), sectors * 512);
    QCOMPARE(link.r.reader.badSectors, 0);
    QList<int> marked;
    for (int k = 0; k < sectors; ++k) {
        const QByteArray sector = batch.mid(k * 512, 512);
        if (sector[1] == '\0')
            marked << k;
        if (mode == "fast")
            QCOMPARE(sector.mid(489, 21), QByteArray(21, '\0'));
    }
    QCOMPARE(marked, blank);
    // Reads the last sector's little-endian length field, bytes 7 and 8.
    QCOMPARE(uint8_t(batch[(sectors - 1) * 512 + 7]) + 256 * uint8_t(batch[(sectors - 1) * 512 + 8]),
             lastChunk);
    QCOMPARE(batch.toHex(), expected.toHex());

    // The caller's buffer: each chunk's first block enciphered, as sent.
    for (int i = 0; i < plain.size(); ++i) {
        const int k = i / m.chunk;
        const int inChunk = i % m.chunk;
        const char sent = batch[k * 512 + 9 + inChunk];
        QCOMPARE(buffer[i], inChunk < 8 ? sent : plain[i]);
    }
    // The guard bytes show that the 0xFF padding of a short chunk is never written back past
    // `length`.
    QCOMPARE(buffer.mid(plain.size()), QByteArray(8, '\x5A'));
}

void TestFlashWrite::zeroLengthRewritesTheCommandFileEmpty()
{
    Link link;
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Length 0 returns 0. It still sends one batch, which is empty, and leaves the data
    // unenciphered.
    QCOMPARE(flash_write_fast(0x20000, data, 0), 0);
    QCOMPARE(link.r.reader.batches, QList<QByteArray>{QByteArray()});
    QCOMPARE(data[0], uint8_t(1));
}

void TestFlashWrite::stableAndHighDifferInCommandAndCrcOnly()
{
    Link link;
    QByteArray a = sim::Reader::patternRom(1);
    QByteArray b = a;
    // Both writes encipher their buffers identically, since the key and the chunk size are the
    // same.
    flash_write_stable(0x20000, bytes(a), kBank);
    flash_write_high(0x20000, bytes(b), kBank);
    QCOMPARE(a, b);
    const QByteArray stable = link.r.reader.batches[0];
    const QByteArray high = link.r.reader.batches[1];
    QCOMPARE(stable.size(), high.size());
    for (int i = 0; i < stable.size(); ++i) {
        const int inSector = i % 512;
        // Offset 2 holds the command byte. Bytes 510..511 hold the CRC, which follows from it and
        // is not compared.
        if (inSector == 2) {
            QCOMPARE(int(stable[i]), 0x0A);
            QCOMPARE(int(high[i]), 0x0B);
        } else if (inSector < 510 && stable[i] != high[i]) {
            QFAIL(qPrintable(QString("byte %1 differs").arg(i)));
        }
    }
}

void TestFlashWrite::refusedCommandFileGivesZero()
{
    Link link;
    // When the command file is refused, the write returns 0 instead of a byte count.
    link.r.reader.refuseCommandFile = true;
    QByteArray data = sim::Reader::patternRom(1);
    QCOMPARE(flash_write_stable(0x20000, bytes(data), kBank), 0);
}

void TestFlashWrite::readerProgramsThePlainData_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("readerId");
    QTest::addColumn<bool>("programmed");

    QTest::newRow("stable, 64 KB") << "stable" << kBank << kReaderId << true;
    QTest::newRow("high, 64 KB") << "high" << kBank << kReaderId << true;
    QTest::newRow("fast, 64 KB") << "fast" << kBank << kReaderId << true;
    QTest::newRow("short final chunk") << "stable" << 503 << kReaderId << true;
    // Another reader's key: the chip gets garbage, which the check must see.
    QTest::newRow("keyed for another reader")
        << "fast" << kBank << QByteArray::fromHex("FF112233445566778899AABBCCDDEEFF") << false;
}

void TestFlashWrite::readerProgramsThePlainData()
{
    QFETCH(QString, mode);
    QFETCH(int, length);
    QFETCH(QByteArray, readerId);
    QFETCH(bool, programmed);

    Link link;
    link.r.reader.setDeviceId(readerId);
    // The bank is set up erased, a flash chip is selected and the bank register is set to 255
    // through cart_write_port, all before the write, so the reader has a target to program.
    link.r.reader.setRom(QByteArray(kBank, '\xFF'));  // bank 255, erased
    link.r.reader.setFlashChip(0x20, 0xED);
    QVERIFY(cart_write_port(int(proto::kRomBankAddress), 255));

    QByteArray plain = sim::Reader::patternRom(1);
    // Erases bytes 1000..2999. With 500-byte chunks, chunks 2 to 5 become wholly blank between
    // data chunks.
    plain.replace(1000, 2000, QByteArray(2000, '\xFF'));  // blank chunks among the data
    QByteArray buffer = plain;
    QVERIFY(modeNamed(mode).write(0x20000, bytes(buffer), length));

    QByteArray cells(kBank, '\0');
    // Reads the whole bank back whatever `length` is, so the cells past the write can be checked
    // as well.
    QCOMPARE(cart_read_rom(0x20000, cells.data(), kBank), kBank);
    QCOMPARE(link.r.reader.unknownCommands, 0);
    if (!programmed) {
        // A wrong key garbles each chunk's first block, so the programmed cells cannot match the
        // plain data.
        QVERIFY(cells.left(length) != plain.left(length));
        return;
    }
    QCOMPARE(link.r.reader.flashFaults, QStringList{});
    QVERIFY(cells.left(length) == plain.left(length));
    // Cells past `length` must still read as erased 0xFF.
    QCOMPARE(cells.mid(length), QByteArray(kBank - length, '\xFF'));

    // Programming again without an erase needs bits set back to 1.
    buffer = QByteArray(length, '\x00');
    buffer[0] = char(0x80);
    // The result of this second write is ignored. Only the flash faults it leaves in the simulated
    // reader are checked.
    modeNamed(mode).write(0x20000, bytes(buffer), length);
    QVERIFY(!link.r.reader.flashFaults.isEmpty());
}

QTEST_GUILESS_MAIN(TestFlashWrite)
#include "tst_flash_write.moc"
