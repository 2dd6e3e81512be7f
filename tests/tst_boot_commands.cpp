// The bootloader commands over both roads, against the simulated reader's
// bootloader: the exact reports and sectors, what they do to the reader's
// flash, and the page checksums.
#include "devicelink.h"
#include "sim_backend.h"

#include <QtTest>

namespace {

using Mode = sim::Reader::Mode;

// The page at this address is the one the tests read back as programFlash page 1, and kLastPage is
// the one read back as page kPages - 1; both erase rows show the address sent as its low 24 bits
// over HID and as all four bytes in a sector.
constexpr uint32_t kPage1 = 0x08004400;
constexpr uint32_t kLastPage = 0x08008C00;

// Bytes written as hex with spaces, to compare against the rows.
QByteArray hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toUpper();
}

// The i >> 8 term shifts each 256-byte block, so a piece sent from the wrong offset differs from
// the right one: with seed 3, byte 256 is (1792 + 3 + 1) & 0xFF = 0x04, not the 0x03 that byte 0
// holds.
QByteArray pattern(int length, int seed)
{
    QByteArray data(length, '\0');
    for (int i = 0; i < length; ++i)
        data[i] = char((i * 7 + seed + (i >> 8)) & 0xFF);
    return data;
}

// Writes the low `bytes` bytes of value, low byte first, and drops the rest: 0x08004400 with 3
// bytes gives 00 44 00.
void putLe(QByteArray& at, int offset, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[offset + i] = char(value >> (8 * i));
}

const uint8_t* bytes(const QByteArray& a)
{
    return reinterpret_cast<const uint8_t*>(a.constData());
}

// A reader found by open_device over the road asked for, in `mode`, with
// what the probe sent already forgotten.
struct Found {
    // Adding the reader to the HID bus before open_device is what lets the probe choose that road;
    // without it only the drive face can be found.
    Found(bool overHid, Mode mode)
    {
        f.reader.setMode(mode);
        if (overHid)
            device = &f.hid.addDevice(&f.reader);
        // A probe that found the reader over the other road fails `probed`, so each test checks
        // the road it meant to test.
        probed = open_device() && hidMode == overHid;
        // The probe's own requests and command files are dropped, so index 0 is the first thing
        // the call under test sent; `reads` is kept.
        f.reader.hidRequests.clear();
        f.reader.batches.clear();
    }
    // Sector `k` of every command file written since, bytes 1..509 (the
    // writer stamps the rest).
    QByteArray body(int batch, int k) const
    {
        // Byte 0 and the two CRC bytes that follow byte 509 are left out, so a body is 509 bytes,
        // the length that sectorWrite builds.
        return f.reader.batches.at(batch).mid(k * proto::kSectorSize + 1,
                                              proto::kCrcCoveredBytes - 1);
    }

    sim::ReaderOnDrive f;
    sim::HidDevice* device = nullptr;
    bool probed = false;
};

// The layouts of a write, written out here rather than taken from the
// program, so that a field in the wrong place fails: a HID write report
// (19, address bits 0..23 at 1, piece length at 4, piece from 6) and a write
// sector's bytes 1..509 (F0 E4, address at 3, piece length at 7, piece from
// 12).
QByteArray hidWrite(uint32_t address, const QByteArray& piece)
{
    QByteArray p(64, '\0');
    p[0] = char(0x19);
    putLe(p, 1, address, 3);
    putLe(p, 4, uint32_t(piece.size()), 2);
    p.replace(6, piece.size(), piece);
    return p;
}

QByteArray sectorWrite(uint32_t address, const QByteArray& piece)
{
    QByteArray body(509, '\0');
    body[0] = char(0xF0);
    body[1] = char(0xE4);
    // Each offset is less one because the body starts at sector byte 1, so sector offset 3 is body
    // index 2.
    putLe(body, 3 - 1, address, 4);
    putLe(body, 7 - 1, uint32_t(piece.size()), 2);
    body.replace(12 - 1, piece.size(), piece);
    return body;
}

// 00 01 02 ... FF 00 01 ...
QByteArray counting(int length)
{
    QByteArray data(length, '\0');
    for (int i = 0; i < length; ++i)
        data[i] = char(i & 0xFF);
    return data;
}

} // namespace

// Each test builds a fresh Found or backend, so no reader state or counter carries from one row to
// the next.
class TestBootCommands : public QObject {
    Q_OBJECT
private slots:
    void pageChecksums_data();
    void pageChecksums();
    void erasePage_data();
    void erasePage();
    void writePieces_data();
    void writePieces();
    void writeAsSent_data();
    void writeAsSent();
    void pageCrc_data();
    void pageCrc();
    void pageCrcFromTheAnswerFile();
    void pageCrcWithoutAnswer_data();
    void pageCrcWithoutAnswer();
    void lateAnswerCostsOnlyItsStep_data();
    void lateAnswerCostsOnlyItsStep();
    void updateInit();
    void reboot_data();
    void reboot();
    void driveBackAfterRestart();
    void badWriteArguments_data();
    void badWriteArguments();
};

void TestBootCommands::pageChecksums_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<uint>("crc16");
    QTest::addColumn<uint>("crc32");

    // The erased row's two values are the ones pageCrc expects for an erased page on each road,
    // tying the commands to these checksum functions.
    QTest::newRow("erased page") << QByteArray(1024, char(0xFF)) << 0xC084u << 0xB83AFFF4u;
    // The nine-character check string gives the reference values of both checksums.
    QTest::newRow("check string") << QByteArray("123456789") << 0x31C3u << 0xCBF43926u;
    // No bytes give 0 for both checksums.
    QTest::newRow("nothing") << QByteArray() << 0u << 0u;
}

void TestBootCommands::pageChecksums()
{
    QFETCH(QByteArray, data);
    QFETCH(uint, crc16);
    QFETCH(uint, crc32);
    QCOMPARE(uint(page_crc16(bytes(data), size_t(data.size()))), crc16);
    QCOMPARE(uint(page_crc32(bytes(data), size_t(data.size()))), crc32);
}

void TestBootCommands::erasePage_data()
{
    QTest::addColumn<bool>("overHid");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QByteArray>("sent");  // HID payload or sector bytes 1.., as far as not zero

    // Over HID the erase answers 1; on the drive it answers 512, the bytes of one command sector
    // stored.
    QTest::newRow("HID") << true << 1 << QByteArray("17 00 8C 00");
    QTest::newRow("drive") << false << 512 << QByteArray("F0 E0 00 8C 00 08");
}

void TestBootCommands::erasePage()
{
    QFETCH(bool, overHid);
    QFETCH(int, expected);
    QFETCH(QByteArray, sent);

    Found r(overHid, Mode::Bootloader);
    QVERIFY(r.probed);
    // The last page is filled first, so the erase must turn every one of its 1024 cells back to
    // 0xFF.
    const int last = sim::BootFlash::kPages - 1;
    r.f.reader.programFlash.setPage(last, pattern(1024, 3));

    QCOMPARE(boot_erase_page(kLastPage), expected);
    const QByteArray got = overHid ? r.f.reader.hidRequests.value(0) : r.body(0, 0);
    const int length = overHid ? 64 : 509;
    QCOMPARE(hex(got), hex(QByteArray::fromHex(sent).leftJustified(length, '\0')));
    QCOMPARE(r.f.reader.programFlash.page(last), QByteArray(1024, char(0xFF)));
    QCOMPARE(r.f.reader.badSectors, 0);
}

void TestBootCommands::writePieces_data()
{
    QTest::addColumn<bool>("overHid");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QList<int>>("pieces");

    // 1024 bytes over HID at most 56 a report: 18 full reports take 1008 bytes and the 19th takes
    // the last 16.
    const QList<int> hid1024 = QList<int>() << 56 << 56 << 56 << 56 << 56 << 56 << 56 << 56 << 56
                                            << 56 << 56 << 56 << 56 << 56 << 56 << 56 << 56 << 56
                                            << 16;
    QTest::newRow("1024 bytes as 19 reports") << true << 1024 << 1 << hid1024;
    QTest::newRow("300 bytes as 6 reports")
        << true << 300 << 1 << (QList<int>() << 56 << 56 << 56 << 56 << 56 << 20);
    // On the drive a piece holds at most 256 bytes and the result counts 512 for each sector, so 4
    // sectors give 2048 and 300 bytes (256 + 44) give 1024.
    QTest::newRow("1024 bytes as 4 sectors")
        << false << 1024 << 2048 << (QList<int>() << 256 << 256 << 256 << 256);
    QTest::newRow("300 bytes as 2 sectors") << false << 300 << 1024 << (QList<int>() << 256 << 44);
    QTest::newRow("nothing over HID") << true << 0 << 1 << QList<int>();
    // A write of nothing still answers 1 over HID but 0 on the drive, where the command file it
    // writes is empty.
    QTest::newRow("nothing over the drive: an empty command file") << false << 0 << 0
                                                                   << QList<int>();
}

void TestBootCommands::writePieces()
{
    QFETCH(bool, overHid);
    QFETCH(int, length);
    QFETCH(int, expected);
    QFETCH(QList<int>, pieces);

    Found r(overHid, Mode::Bootloader);
    QVERIFY(r.probed);
    const QByteArray data = pattern(length, 11);

    // Every piece must go out in one call: one command file on the drive, one report each over
    // HID, as the checks after the loop count.
    QCOMPARE(boot_write(kPage1, bytes(data), length), expected);

    int offset = 0;
    for (int k = 0; k < pieces.size(); ++k) {
        const int piece = pieces[k];
        const uint32_t address = kPage1 + uint32_t(offset);
        const QByteArray sent = overHid ? r.f.reader.hidRequests.value(k) : r.body(0, k);
        const QByteArray pieceData = data.mid(offset, piece);
        // Each piece's address moves on by the bytes sent before it, so the third 56-byte report
        // carries kPage1 + 112.
        const QByteArray want = overHid ? hidWrite(address, pieceData) : sectorWrite(address, pieceData);
        QCOMPARE(hex(sent), hex(want));
        offset += piece;
    }
    if (overHid) {
        QCOMPARE(r.f.reader.hidRequests.size(), pieces.size());
    } else {
        QCOMPARE(r.f.reader.batches.size(), 1);
        QCOMPARE(r.f.reader.batches[0].size(), pieces.size() * proto::kSectorSize);
    }
    QCOMPARE(r.f.reader.badSectors, 0);
    QCOMPARE(r.f.reader.refusedBootCommands, 0);
    // The cells past the written bytes stay erased, so the page reads as the data padded with
    // 0xFF.
    QCOMPARE(r.f.reader.programFlash.page(1), data.leftJustified(1024, char(0xFF)));
}

void TestBootCommands::writeAsSent_data()
{
    QTest::addColumn<bool>("overHid");
    QTest::addColumn<int>("length");  // of the write: 00 01 02 ... to page 1
    QTest::addColumn<QByteArray>("sent");  // the last report's payload or the last whole sector

    // With 60 bytes the second report holds the last 4: address kPage1 + 56 as 38 44 00, length 04
    // 00, then counting bytes 56..59, 38 39 3A 3B.
    QTest::newRow("HID, the second report of 60 bytes")
        << true << 60 << QByteArray::fromHex("19384400040038393A3B").leftJustified(64, '\0');
    // The second sector carries address kPage1 + 256 (00 45 00 08) at byte 3, length 4 at byte 7
    // and bytes 00 01 02 03 at byte 12; its last two bytes are the sector's CRC.
    QTest::newRow("drive, the second sector of 260 bytes")
        << false << 260
        << QByteArray::fromHex("5AF0E400450008040000000000010203").leftJustified(510, '\0')
               + QByteArray::fromHex("2948");
}

// One report and one sector byte for byte, the checksum of the sector
// included.
void TestBootCommands::writeAsSent()
{
    QFETCH(bool, overHid);
    QFETCH(int, length);
    QFETCH(QByteArray, sent);

    Found r(overHid, Mode::Bootloader);
    QVERIFY(r.probed);
    const QByteArray data = counting(length);
    // Only success is checked here; writePieces pins the result values.
    QVERIFY(boot_write(kPage1, bytes(data), length) != 0);

    if (overHid) {
        QCOMPARE(r.f.reader.hidRequests.size(), 2);
        QCOMPARE(hex(r.f.reader.hidRequests[1]), hex(sent));
    } else {
        QCOMPARE(r.f.reader.batches.size(), 1);
        // The second sector starts at byte 512 of the single command file, so mid(512) is that
        // whole sector.
        QCOMPARE(hex(r.f.reader.batches[0].mid(512)), hex(sent));
    }
    QCOMPARE(r.f.reader.programFlash.page(1), data.leftJustified(1024, char(0xFF)));
}

void TestBootCommands::pageCrc_data()
{
    QTest::addColumn<bool>("overHid");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<uint>("expected");
    QTest::addColumn<QByteArray>("sent");  // HID payload or sector bytes 1.., as far as not zero

    const QByteArray erased(1024, char(0xFF));
    const QByteArray image = pattern(1024, 5);
    const QByteArray hidRequest("16 00 44 00");
    const QByteArray sector("F0 E2 00 44 00 08");
    // Over HID the answer is the 32-bit page checksum, the same erased value as in pageChecksums.
    QTest::newRow("HID, erased") << true << erased << 0xB83AFFF4u << hidRequest;
    QTest::newRow("HID, image") << true << image << 0xE7B023EEu << hidRequest;
    // On the drive it is the 16-bit one, read back from the answer area.
    QTest::newRow("drive, erased") << false << erased << 0xC084u << sector;
    QTest::newRow("drive, image") << false << image << 0xB53Eu << sector;
}

void TestBootCommands::pageCrc()
{
    QFETCH(bool, overHid);
    QFETCH(QByteArray, page);
    QFETCH(uint, expected);
    QFETCH(QByteArray, sent);

    Found r(overHid, Mode::Bootloader);
    QVERIFY(r.probed);
    r.f.reader.programFlash.setPage(1, page);

    QCOMPARE(uint(boot_page_crc(kPage1)), expected);
    const QByteArray got = overHid ? r.f.reader.hidRequests.value(0) : r.body(0, 0);
    const int length = overHid ? 64 : 509;
    QCOMPARE(hex(got), hex(QByteArray::fromHex(sent).leftJustified(length, '\0')));
}

void TestBootCommands::pageCrcFromTheAnswerFile()
{
    sim::Backend backend;
    sim::Installed installed(backend);
    sim::Drive& d = backend.addDrive('F', platform::DriveType::Removable, "");
    // A plain drive with hand-made files, not the simulated reader, so the checksum can only come
    // from what the answer file holds.
    QByteArray answers(proto::kInfoBlockOffset + proto::kInfoBlockSize, '\0');
    // Bytes 34 12 at offset 0 read little-endian give the 0x1234 expected below.
    answers.replace(0, 2, QByteArray::fromHex("3412"));
    d.files[proto::kAnswerFile] = answers;
    QVERIFY(open_device());

    QCOMPARE(boot_page_crc(kPage1), 0x1234);
    QCOMPARE(hex(d.files[proto::kCommandFile].mid(1, 6)), QByteArray("F0 E2 00 44 00 08"));
}

void TestBootCommands::pageCrcWithoutAnswer_data()
{
    QTest::addColumn<bool>("overHid");

    QTest::newRow("HID answer never comes") << true;
    QTest::newRow("drive refuses the request") << false;
}

// An old answer must not pass for this page's checksum.
void TestBootCommands::pageCrcWithoutAnswer()
{
    QFETCH(bool, overHid);

    Found r(overHid, Mode::Bootloader);
    QVERIFY(r.probed);
    // A first, successful request leaves its answer in the answer area or the HID queue for the
    // failed one to find.
    QVERIFY(boot_page_crc(kPage1) != 0);  // leaves an answer behind
    if (overHid)
        r.device->dropAnswers = true;
    else
        r.f.reader.refuseCommandFile = true;
    // Counting the reads shows whether the failed request still went on to read the answer file.
    const int readsBefore = r.f.reader.reads.size();

    // A failed request answers 0 rather than the checksum left from the first call.
    QCOMPARE(boot_page_crc(kPage1), 0);
    QCOMPARE(r.f.reader.reads.size(), readsBefore);
}

void TestBootCommands::lateAnswerCostsOnlyItsStep_data()
{
    QTest::addColumn<int>("lateRequest");  // payload byte 0 of the request answered late

    QTest::newRow("an erase answered late") << 0x17;
    QTest::newRow("a page checksum answered late") << 0x16;
}

// The late answer waits when the next request goes out; taken for that
// request's answer, it would shift every answer after it by one step.
void TestBootCommands::lateAnswerCostsOnlyItsStep()
{
    QFETCH(int, lateRequest);

    Found r(true, Mode::Bootloader);
    QVERIFY(r.probed);
    r.f.reader.programFlash.setPage(1, pattern(1024, 5));
    r.f.reader.programFlash.setPage(sim::BootFlash::kPages - 1, pattern(1024, 9));
    // Only the request whose byte 0 matches has its answer held back until the next request goes
    // out.
    r.device->lateAnswerTo = lateRequest;

    // The late erase still answers 1, while the late checksum answers 0, as its value never
    // arrived in time.
    if (lateRequest == 0x17)
        QCOMPARE(boot_erase_page(kLastPage), 1);
    else
        QCOMPARE(boot_page_crc(kLastPage), 0);  // its answer came too late
    // Both later checksums must match the flash's own, which fails if the late answer was taken
    // for the next request.
    QCOMPARE(uint(boot_page_crc(kPage1)), uint(r.f.reader.programFlash.crc32(kPage1)));
    QCOMPARE(uint(boot_page_crc(kLastPage)), uint(r.f.reader.programFlash.crc32(kLastPage)));
}

void TestBootCommands::updateInit()
{
    Found r(false, Mode::Bootloader);
    QVERIFY(r.probed);
    // One sector, one command file: 512 bytes stored.
    QCOMPARE(boot_update_init(), 512);
    QCOMPARE(r.f.reader.batches.size(), 1);
    const QByteArray sector = r.f.reader.batches[0];
    QCOMPARE(hex(sector.left(3)), QByteArray("5A F0 0A"));
    QCOMPARE(sector.mid(3, 507), QByteArray(507, '\0'));
    // The CRC of a sector that holds only 5A F0 0A and zeros.
    QCOMPARE(hex(sector.right(2)), QByteArray("B2 E2"));
    QCOMPARE(r.f.reader.updateInits, 1);
}

void TestBootCommands::reboot_data()
{
    QTest::addColumn<bool>("overHid");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QByteArrayList>("sent");  // HID payloads or sector bytes 1..4

    QTest::newRow("HID into the application")
        << true << 0 << 1 << QByteArrayList{"14" + QByteArray(63 * 2, '0')};
    QTest::newRow("HID into the bootloader")
        << true << 1 << 1 << QByteArrayList{"14000000424F4F54" + QByteArray(56 * 2, '0')};
    // Two command files of one sector each: the 0x07 sector arms the restart and the 0xFF sector
    // carries it out only when byte 3 repeats its mode, with no other reader command between them.
    QTest::newRow("drive into the application")
        << false << 0 << 512 << QByteArrayList{"F0070000", "F0FF0000"};
    QTest::newRow("drive into the bootloader")
        << false << 1 << 512 << QByteArrayList{"F0070101", "F0FF0101"};
}

void TestBootCommands::reboot()
{
    QFETCH(bool, overHid);
    QFETCH(int, mode);
    QFETCH(int, expected);
    QFETCH(QByteArrayList, sent);

    const Mode target = mode ? Mode::Bootloader : Mode::Application;
    // The reader starts in the other mode, so a restart that did not happen fails the mode check
    // below.
    Found r(overHid, mode ? Mode::Application : Mode::Bootloader);
    QVERIFY(r.probed);

    QCOMPARE(reboot_device(uint8_t(mode)), expected);
    QByteArrayList got;
    if (overHid) {
        for (const QByteArray& p : r.f.reader.hidRequests)
            got << p.toHex().toUpper();
        // A restart report gets no answer, so nothing may be read after it.
        QCOMPARE(r.device->readSizes.size(), 1);  // the probe's name answer only
    } else {
        // Each sector must arrive as its own command file, with only bytes 1..4 set.
        for (const QByteArray& batch : r.f.reader.batches) {
            QCOMPARE(batch.size(), proto::kSectorSize);
            QCOMPARE(batch.mid(5, 505), QByteArray(505, '\0'));
            got << batch.mid(1, 4).toHex().toUpper();
        }
    }
    QCOMPARE(got, sent);
    QCOMPARE(r.f.reader.mode(), target);
    QCOMPARE(r.f.reader.restarts, 1);
}

// A restarted reader leaves the bus for a while, as a real one re-enumerates.
void TestBootCommands::driveBackAfterRestart()
{
    Found r(false, Mode::Application);
    QVERIFY(r.probed);
    // The next two looks at the bus after the restart miss the reader.
    r.f.reader.absentPollsAfterRestart = 2;
    r.f.reader.setBootloaderName("BOOT_WSC_V2_400");

    // The drive road's restart counts its sectors' 512 bytes, as the reboot test shows.
    QCOMPARE(reboot_device(boot::kModeBootloader), 512);
    QVERIFY(!open_device());
    QVERIFY(!open_device());
    QVERIFY(open_device());
    // After the absence the probe finds the bootloader, by its own name rather than the device
    // name.
    QCOMPARE(bootMode, true);
    QCOMPARE(QString::fromUtf16(deviceName), QString("BOOT_WSC_V2_400"));
}

void TestBootCommands::badWriteArguments_data()
{
    QTest::addColumn<bool>("overHid");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<int>("length");

    // Negative lengths and a null data pointer, each tried on both roads.
    QTest::newRow("HID, negative length") << true << true << -1;
    QTest::newRow("HID, no data") << true << false << 56;
    QTest::newRow("drive, negative length") << false << true << -300;
    QTest::newRow("drive, no data") << false << false << 256;
}

void TestBootCommands::badWriteArguments()
{
    QFETCH(bool, overHid);
    QFETCH(bool, withData);
    QFETCH(int, length);

    Found r(overHid, Mode::Bootloader);
    QVERIFY(r.probed);
    const QByteArray data = pattern(1024, 1);
    // A refused write answers 0 and must send nothing at all: no report and no command file.
    QCOMPARE(boot_write(kPage1, withData ? bytes(data) : nullptr, length), 0);
    QVERIFY(r.f.reader.hidRequests.isEmpty());
    QVERIFY(r.f.reader.batches.isEmpty());
}

QTEST_GUILESS_MAIN(TestBootCommands)
#include "tst_boot_commands.moc"
