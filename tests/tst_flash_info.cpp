// Flash-chip detection against the simulated reader, the decision on the ID
// block, and the footer decoding.
#include "devicelink.h"
#include "sim_backend.h"

#include <QtTest>

#include <cstring>

namespace {

// What a field of a record holds when the call did not write it.
constexpr int32_t kUntouched = 0x5A5A5A5A;

// The save write treats a file of up to this many bytes as an EEPROM image
// and a larger one as SRAM.
constexpr int32_t kLargestEepromImage = 2048;

constexpr int kRomBanks = 2;
constexpr int kPatternRom = -1;  // a fill of the ROM column: sim::Reader::patternRom
constexpr int kNoChip = -1;
constexpr int kWholeRead = -1;   // the memory file delivers every byte asked for

using Cycle = QPair<int, int>;  // cartridge address, word written

FlashInfo untouchedFlashInfo(bool valid)
{
    return FlashInfo{kUntouched, kUntouched, kUntouched, kUntouched, valid};
}

// The expectation columns shared by the detection and the decoder tables.
void addFlashInfoColumns()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("speedClass");
    QTest::addColumn<int>("makerId");
    QTest::addColumn<int>("deviceId");
}

void compareFlashInfo(int got, const FlashInfo& info)
{
    QFETCH(int, result);
    QFETCH(bool, valid);
    QFETCH(int, size);
    QFETCH(int, speedClass);
    QFETCH(int, makerId);
    QFETCH(int, deviceId);
    QCOMPARE(got, result);
    QCOMPARE(info.valid, valid);
    QCOMPARE(info.size, size);
    QCOMPARE(info.speedClass, speedClass);
    QCOMPARE(info.makerId, makerId);
    QCOMPARE(info.deviceId, deviceId);
}

QByteArray romOf(int fill)
{
    return fill == kPatternRom ? sim::Reader::patternRom(kRomBanks)
                               : QByteArray(kRomBanks * proto::kBankSize, char(fill));
}

// The ROM window's first bytes as the memory file shows them now.
QByteArray romWindow(int length)
{
    QByteArray window(length, '\0');
    cart_read_rom(int(proto::kRomWindow), window.data(), window.size());
    return window;
}

bool wholeBanksOfTheSpace(int32_t size)
{
    return size > 0 && size % proto::kBankSize == 0
        && size <= proto::kBankCount * proto::kBankSize;
}

// The ID words of a chip, as the simulated chip lays them out.
QByteArray idPattern(uint8_t maker, uint8_t device, int length)
{
    QByteArray pattern(int(sim::FlashChip::kIdPatternBytes), '\0');
    pattern[0] = char(maker);
    pattern[2] = char(device);
    return pattern.repeated(length / pattern.size());
}

// A 40-byte block whose first 8 bytes repeat at byte 32.
QByteArray repeatedId(const QByteArray& first8)
{
    return first8 + QByteArray(24, '\x33') + first8;
}

// parse_header on a blank footer but for one code.
GameInfo parseFooterWith(int offset, uint8_t code)
{
    uint8_t footer[proto::kFooterSize] = {};
    footer[offset] = code;
    GameInfo info{};
    parse_header(footer, &info);
    return info;
}

QString hex(uint32_t value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// Every command that reaches the reader, with the number of reads of its
// files before it.
struct TracedReader {
    TracedReader()
    {
        r.reader.onCommand = [this](const sim::Command& c) {
            trace << QStringLiteral("%1 %2 %3, %4 reads")
                         .arg(hex(c.cmd, 2), hex(c.address, 5), hex(c.value, 4))
                         .arg(r.reader.reads.size());
        };
    }
    sim::ReaderOnDrive r;
    QStringList trace;
};

} // namespace

class TestFlashInfo : public QObject {
    Q_OBJECT
private slots:
    void init() { std::strcpy(drivePath, "F:"); }

    void detectFlash_data();
    void detectFlash();
    void decodeFlashId_data();
    void decodeFlashId();
    void simulatedChipNeedsTheWholeEntry_data();
    void simulatedChipNeedsTheWholeEntry();
    void simulatedEraseStatusOnlyAtThePollAddress_data();
    void simulatedEraseStatusOnlyAtThePollAddress();
    void simulatedChipHasItsSize_data();
    void simulatedChipHasItsSize();
    void parseHeader_data();
    void parseHeader();
    void literalFooter_data();
    void literalFooter();
    void chipsFitTheProgramming_data();
    void chipsFitTheProgramming();
    void romSizesAreWholeBanks_data();
    void romSizesAreWholeBanks();
    void savesGoBackToTheirMemory_data();
    void savesGoBackToTheirMemory();
};

void TestFlashInfo::detectFlash_data()
{
    QTest::addColumn<int>("maker");
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("romFill");
    QTest::addColumn<int>("memoryReadLimit");
    addFlashInfoColumns();

    const int U = kUntouched;
    const int MB = 1024 * 1024;
    const int P = kPatternRom;
    const int W = kWholeRead;
    // maker, device, ROM fill, read limit; then result, valid, size, speed, maker, device
    QTest::newRow("20 CA: 4 MB high") << 0x20 << 0xCA << P << W << 1 << true << 4 * MB << 1 << U << U;
    QTest::newRow("20 CB: 4 MB high") << 0x20 << 0xCB << P << W << 1 << true << 4 * MB << 1 << U << U;
    QTest::newRow("20 ED: 8 MB high") << 0x20 << 0xED << P << W << 1 << true << 8 * MB << 1 << U << U;
    QTest::newRow("20 FD: 8 MB high") << 0x20 << 0xFD << P << W << 1 << true << 8 * MB << 1 << U << U;
    QTest::newRow("01 7E: 8 MB fast") << 0x01 << 0x7E << P << W << 1 << true << 8 * MB << 2 << U << U;
    QTest::newRow("04 0C: 512 KB low") << 0x04 << 0x0C << P << W << 1 << true << MB / 2 << 0 << U << U;
    QTest::newRow("C2 4F: unknown") << 0xC2 << 0x4F << P << W << 1 << true << 0 << 0 << 194 << 79;
    QTest::newRow("known maker, other device")
        << 0x20 << 0xCC << P << W << 1 << true << 0 << 0 << 0x20 << 0xCC;
    QTest::newRow("known device, other maker")
        << 0x01 << 0xED << P << W << 1 << true << 0 << 0 << 0x01 << 0xED;
    QTest::newRow("no chip, ROM all FF") << kNoChip << 0 << 0xFF << W << 0 << false << U << U << U << U;
    QTest::newRow("no chip, ROM all 00") << kNoChip << 0 << 0x00 << W << 0 << false << U << U << U << U;
    QTest::newRow("no chip, game ROM") << kNoChip << 0 << P << W << 0 << false << U << U << U << U;
    QTest::newRow("memory read delivers nothing")
        << 0x20 << 0xED << P << 0 << 0 << false << U << U << U << U;
    QTest::newRow("memory read stops at the repeat")
        << 0x20 << 0xED << P << 32 << 0 << false << U << U << U << U;
}

void TestFlashInfo::detectFlash()
{
    QFETCH(int, maker);
    QFETCH(int, device);
    QFETCH(int, romFill);
    QFETCH(int, memoryReadLimit);
    QFETCH(bool, valid);

    TracedReader t;
    sim::Reader& reader = t.r.reader;
    const QByteArray rom = romOf(romFill);
    reader.setRom(rom);
    if (maker != kNoChip)
        reader.setFlashChip(uint8_t(maker), uint8_t(device));
    reader.memoryReadLimit = memoryReadLimit;
    // Another bank in the window before: the detection must choose its own.
    QCOMPARE(cart_write_port(int(proto::kRomBankAddress), 3), 512);
    t.trace.clear();

    FlashInfo info = untouchedFlashInfo(!valid);
    compareFlashInfo(detect_flash(&info), info);
    if (QTest::currentTestFailed())
        return;

    const QStringList expected = {
        "09 C0002 00FF, 0 reads",
        "07 20AAA 00AA, 0 reads",
        "07 20555 0055, 0 reads",
        "07 20AAA 0090, 0 reads",
        "07 20000 00F0, 1 reads",  // right after the read, whatever it gave
    };
    QCOMPARE(t.trace, expected);
    QCOMPARE(reader.reads.size(), 1);
    QCOMPARE(reader.reads[0].file, std::string(proto::kMemoryFile));
    QCOMPARE(reader.reads[0].offset, uint64_t(proto::kRomWindow));
    QCOMPARE(reader.reads[0].length, size_t(1024));
    QVERIFY(reader.reads[0].uncached);
    QCOMPARE(reader.badSectors, 0);
    QCOMPARE(reader.unknownCommands, 0);

    QCOMPARE(int(reader.romBank()), 0xFF);
    reader.memoryReadLimit = -1;
    QCOMPARE(romWindow(1024), rom.right(proto::kBankSize).left(1024));
}

void TestFlashInfo::decodeFlashId_data()
{
    QTest::addColumn<QByteArray>("block");
    addFlashInfoColumns();

    const int U = kUntouched;
    const auto id = [](const char* first8) { return repeatedId(QByteArray::fromHex(first8)); };
    QTest::newRow("20 ED: 8 MB high") << id("2000ED002000ED00") << 1 << true << 8388608 << 1 << U << U;
    QTest::newRow("01 7E: 8 MB fast") << id("01007E0001007E00") << 1 << true << 8388608 << 2 << U << U;
    QTest::newRow("04 0C: 512 KB low") << id("04000C0004000C00") << 1 << true << 524288 << 0 << U << U;
    QTest::newRow("C2 4F: unknown") << id("C2004F00C2004F00") << 1 << true << 0 << 0 << 194 << 79;
    // The codes are the low bytes; the high bytes only count for emptiness.
    QTest::newRow("word 0120 is maker 20") << id("2001ED012001ED01") << 1 << true << 8388608 << 1 << U << U;
    QTest::newRow("word 00FF is maker FF") << id("FF00ED00FF00ED00") << 1 << true << 0 << 0 << 0xFF << 0xED;
    QTest::newRow("word 0100 is maker 00") << id("0001ED000001ED00") << 1 << true << 0 << 0 << 0x00 << 0xED;
    QTest::newRow("first word 0000") << id("0000ED000000ED00") << 0 << false << U << U << U << U;
    QTest::newRow("first word FFFF") << id("FFFFED00FFFFED00") << 0 << false << U << U << U << U;
    QTest::newRow("all FF") << QByteArray(1024, '\xFF') << 0 << false << U << U << U << U;
    QTest::newRow("all 00") << QByteArray(1024, '\0') << 0 << false << U << U << U << U;
    for (int at = 0; at < 8; ++at) {
        QByteArray block = id("2000ED002000ED00");
        block[32 + at] = char(block[32 + at] ^ 0x01);
        QTest::addRow("byte %d differs from byte %d", at, 32 + at)
            << block << 0 << false << U << U << U << U;
    }
    QTest::newRow("39 bytes") << id("2000ED002000ED00").left(39) << 0 << false << U << U << U << U;
}

void TestFlashInfo::decodeFlashId()
{
    QFETCH(QByteArray, block);
    QFETCH(bool, valid);

    FlashInfo info = untouchedFlashInfo(!valid);
    const auto* bytes = reinterpret_cast<const uint8_t*>(block.constData());
    compareFlashInfo(decode_flash_id(bytes, block.size(), &info), info);
}

void TestFlashInfo::simulatedChipNeedsTheWholeEntry_data()
{
    QTest::addColumn<QList<Cycle>>("cycles");
    QTest::addColumn<bool>("showsId");

    using Cycles = QList<Cycle>;
    const Cycle aa{0x20AAA, 0xAA}, x55{0x20555, 0x55}, x90{0x20AAA, 0x90}, reset{0x20000, 0xF0};
    const Cycle wrong{0x20AAA, 0x00};
    QTest::newRow("entry") << Cycles{aa, x55, x90} << true;
    QTest::newRow("entry, exit") << Cycles{aa, x55, x90, reset} << false;
    QTest::newRow("exit at the window's end") << Cycles{aa, x55, x90, {0x2FFFE, 0xF0}} << false;
    QTest::newRow("other writes stay in ID mode") << Cycles{aa, x55, x90, aa} << true;
    QTest::newRow("two cycles") << Cycles{aa, x55} << false;
    QTest::newRow("second cycle at AAA") << Cycles{aa, {0x20AAA, 0x55}, x90} << false;
    QTest::newRow("third cycle at 555") << Cycles{aa, x55, {0x20555, 0x90}} << false;
    QTest::newRow("out of order") << Cycles{x55, aa, x90} << false;
    QTest::newRow("reset inside the entry") << Cycles{aa, x55, reset, x90} << false;
    QTest::newRow("wrong cycle inside the entry") << Cycles{aa, wrong, x55, x90} << false;
    QTest::newRow("entry after a wrong cycle") << Cycles{aa, wrong, aa, x55, x90} << true;
}

// Later tests of erase and programming rest on the simulated chip taking
// only the sequence a real one takes.
void TestFlashInfo::simulatedChipNeedsTheWholeEntry()
{
    QFETCH(QList<Cycle>, cycles);
    QFETCH(bool, showsId);

    sim::ReaderOnDrive r;
    const QByteArray rom = sim::Reader::patternRom(kRomBanks);
    r.reader.setRom(rom);
    r.reader.setFlashChip(0x20, 0xED);
    cart_write_port(int(proto::kRomBankAddress), proto::kLastRomBank);
    for (const Cycle& c : cycles)
        cart_write_mem(c.first, uint16_t(c.second));

    constexpr int kShown = 64;
    const QByteArray expected = showsId ? idPattern(0x20, 0xED, kShown)
                                        : rom.right(proto::kBankSize).left(kShown);
    QCOMPARE(romWindow(kShown).toHex(' '), expected.toHex(' '));
    // The erase poll reads through the read-word command, not the memory file.
    const int word = uint8_t(expected[0]) | uint8_t(expected[1]) << 8;
    QCOMPARE(cart_read_word(int(proto::kRomWindow)), word);
}

void TestFlashInfo::simulatedEraseStatusOnlyAtThePollAddress_data()
{
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("showsStatus");

    QTest::newRow("0x20000 in bank 0: where the erase is polled") << 0 << 0x20000 << true;
    QTest::newRow("0x20002 in bank 0") << 0 << 0x20002 << false;
    QTest::newRow("0x2FFFE in bank 0") << 0 << 0x2FFFE << false;
    QTest::newRow("0x20000 in bank 1") << 1 << 0x20000 << false;
    QTest::newRow("0x20000 in bank 255") << 255 << 0x20000 << false;
    // An 8 MB chip takes bank 128 for its bank 0.
    QTest::newRow("0x20000 in bank 128 of an 8 MB chip") << 128 << 0x20000 << true;
}

// The erase tests rest on a busy chip that a poll of any other address takes
// for an erased one.
void TestFlashInfo::simulatedEraseStatusOnlyAtThePollAddress()
{
    QFETCH(int, bank);
    QFETCH(int, address);
    QFETCH(bool, showsStatus);

    sim::ReaderOnDrive r;
    r.reader.setRom(sim::Reader::patternRom(kRomBanks));
    r.reader.setFlashChip(0x20, 0xED, 8 * 1024 * 1024);
    r.reader.flashChip()->eraseNeverEnds = true;
    cart_write_port(int(proto::kRomBankAddress), 0);
    QVERIFY(send_flash_cycles(kChipEraseCycles.data(), kChipEraseCycles.size()));
    QCOMPARE(r.reader.flashChip()->state(), sim::FlashChip::State::Erasing);
    cart_write_port(int(proto::kRomBankAddress), uint16_t(bank));

    // A status byte is never 0xFF; erased cells are.
    const int word = cart_read_word(address);
    QCOMPARE((word & 0xFF) != 0xFF, showsStatus);
    if (!showsStatus)
        QCOMPARE(word, 0xFFFF);
}

void TestFlashInfo::simulatedChipHasItsSize_data()
{
    QTest::addColumn<int>("chipBytes");
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("romBank");  // of the two-bank ROM; -1 erased cells

    const int MB = 1024 * 1024;
    QTest::newRow("16 MB: bank 255") << 16 * MB << 255 << 1;
    QTest::newRow("16 MB: bank 254") << 16 * MB << 254 << 0;
    QTest::newRow("16 MB: bank 253") << 16 * MB << 253 << -1;
    QTest::newRow("16 MB: bank 127") << 16 * MB << 127 << -1;
    QTest::newRow("8 MB: bank 255") << 8 * MB << 255 << 1;
    QTest::newRow("8 MB: bank 127 is bank 255") << 8 * MB << 127 << 1;
    QTest::newRow("8 MB: bank 126 is bank 254") << 8 * MB << 126 << 0;
    QTest::newRow("8 MB: bank 125") << 8 * MB << 125 << -1;
    QTest::newRow("128 KB: bank 253 is bank 255") << 128 * 1024 << 253 << 1;
    QTest::newRow("128 KB: bank 0 is bank 254") << 128 * 1024 << 0 << 0;
}

// A chip smaller than the bank space shows again in every part of it: the
// bank register's upper lines reach no cell.
void TestFlashInfo::simulatedChipHasItsSize()
{
    QFETCH(int, chipBytes);
    QFETCH(int, bank);
    QFETCH(int, romBank);

    sim::ReaderOnDrive r;
    const QByteArray rom = sim::Reader::patternRom(kRomBanks);
    r.reader.setRom(rom);
    r.reader.setFlashChip(0x20, 0xED, chipBytes);
    cart_write_port(int(proto::kRomBankAddress), uint16_t(bank));

    constexpr int kShown = 64;
    const QByteArray expected = romBank < 0 ? QByteArray(kShown, '\xFF')
                                            : rom.mid(romBank * proto::kBankSize, kShown);
    QCOMPARE(romWindow(kShown).toHex(' '), expected.toHex(' '));
}

void TestFlashInfo::parseHeader_data()
{
    QTest::addColumn<int>("romCode");
    QTest::addColumn<int>("saveCode");
    QTest::addColumn<int>("romSize");
    QTest::addColumn<int>("ramSize");
    QTest::addColumn<int>("ramType");

    const int KB = 1024, MB = 1024 * 1024;
    QTest::newRow("ROM 00: 128 KB") << 0x00 << 0x00 << 128 * KB << 0 << 0;
    QTest::newRow("ROM 01: 256 KB") << 0x01 << 0x00 << 256 * KB << 0 << 0;
    QTest::newRow("ROM 02: 512 KB") << 0x02 << 0x00 << 512 * KB << 0 << 0;
    QTest::newRow("ROM 03: 1 MB") << 0x03 << 0x00 << 1 * MB << 0 << 0;
    QTest::newRow("ROM 04: 2 MB") << 0x04 << 0x00 << 2 * MB << 0 << 0;
    QTest::newRow("ROM 05: 3 MB") << 0x05 << 0x00 << 3 * MB << 0 << 0;
    QTest::newRow("ROM 06: 4 MB") << 0x06 << 0x00 << 4 * MB << 0 << 0;
    QTest::newRow("ROM 07: 6 MB") << 0x07 << 0x00 << 6 * MB << 0 << 0;
    QTest::newRow("ROM 08: 8 MB") << 0x08 << 0x00 << 8 * MB << 0 << 0;
    QTest::newRow("ROM 09: 16 MB") << 0x09 << 0x00 << 16 * MB << 0 << 0;
    QTest::newRow("ROM 0A: unknown") << 0x0A << 0x01 << 0 << 8 * KB << 1;
    QTest::newRow("ROM FF: unknown") << 0xFF << 0x00 << 0 << 0 << 0;
    QTest::newRow("save 01: 8 KB SRAM") << 0x03 << 0x01 << 1 * MB << 8 * KB << 1;
    QTest::newRow("save 02: 32 KB SRAM") << 0x03 << 0x02 << 1 * MB << 32 * KB << 1;
    QTest::newRow("save 03: 128 KB SRAM") << 0x03 << 0x03 << 1 * MB << 128 * KB << 1;
    QTest::newRow("save 04: 256 KB SRAM") << 0x03 << 0x04 << 1 * MB << 256 * KB << 1;
    QTest::newRow("save 05: 512 KB SRAM") << 0x03 << 0x05 << 1 * MB << 512 * KB << 1;
    QTest::newRow("save 10: 128 B EEPROM") << 0x03 << 0x10 << 1 * MB << 128 << 2;
    QTest::newRow("save 20: 2 KB EEPROM") << 0x03 << 0x20 << 1 * MB << 2048 << 2;
    QTest::newRow("save 50: 1 KB EEPROM") << 0x03 << 0x50 << 1 * MB << 1024 << 2;
    QTest::newRow("save 00: none") << 0x03 << 0x00 << 1 * MB << 0 << 0;
    QTest::newRow("save 06: unknown") << 0x03 << 0x06 << 1 * MB << 0 << 0;
    QTest::newRow("save 11: unknown") << 0x03 << 0x11 << 1 * MB << 0 << 0;
    QTest::newRow("save FF: unknown") << 0x03 << 0xFF << 1 * MB << 0 << 0;
}

void TestFlashInfo::parseHeader()
{
    QFETCH(int, romCode);
    QFETCH(int, saveCode);
    QFETCH(int, romSize);
    QFETCH(int, ramSize);
    QFETCH(int, ramType);

    // The other eight bytes must not matter: blank, all ones, and other
    // valid codes right beside the two that count.
    const QList<QByteArray> surroundings = {
        QByteArray::fromHex("00000000 0000 00000000"),
        QByteArray::fromHex("FFFFFFFF FFFF FFFFFFFF"),
        QByteArray::fromHex("01020301 0000 05200904"),
    };
    for (const QByteArray& around : surroundings) {
        uint8_t footer[proto::kFooterSize];
        QCOMPARE(int(around.size()), int(sizeof footer));
        std::memcpy(footer, around.constData(), sizeof footer);
        footer[proto::kFooterRomSizeOffset] = uint8_t(romCode);
        footer[proto::kFooterSaveOffset] = uint8_t(saveCode);

        GameInfo info{kUntouched, kUntouched, kUntouched};
        QCOMPARE(parse_header(footer, &info), 0);
        QCOMPARE(info.romSize, romSize);
        QCOMPARE(info.ramSize, ramSize);
        QCOMPARE(info.ramType, ramType);
    }
}

void TestFlashInfo::literalFooter_data()
{
    QTest::addColumn<QByteArray>("footer");  // the bytes at 0xFFFF6 to 0xFFFFF
    QTest::addColumn<int>("romSize");
    QTest::addColumn<int>("ramSize");
    QTest::addColumn<int>("ramType");

    // The bytes beside the two codes are codes of other sizes and types, so
    // that a code taken a byte too early or too late decodes to another game.
    QTest::newRow("1 MB ROM, 32 KB SRAM") << QByteArray("01 01 23 00 03 02 04 00 34 12") << 1048576
                                          << 32768 << 1;
    QTest::newRow("16 MB ROM, 128-byte EEPROM") << QByteArray("00 01 24 00 09 10 04 01 ab cd")
                                                << 16777216 << 128 << 2;
    QTest::newRow("4 MB ROM, 2 KB EEPROM") << QByteArray("20 00 30 01 06 20 05 00 00 00")
                                           << 4194304 << 2048 << 2;
}

// A footer as it stands in a cartridge, with the sizes the tables give.
void TestFlashInfo::literalFooter()
{
    QFETCH(QByteArray, footer);
    const QByteArray bytes = QByteArray::fromHex(footer);
    QCOMPARE(bytes.size(), 10);

    GameInfo info{kUntouched, kUntouched, kUntouched};
    QCOMPARE(parse_header(reinterpret_cast<const uint8_t*>(bytes.constData()), &info), 0);
    QTEST(info.romSize, "romSize");
    QTEST(info.ramSize, "ramSize");
    QTEST(info.ramType, "ramType");
}

void TestFlashInfo::chipsFitTheProgramming_data()
{
    QTest::addColumn<int>("maker");
    QTest::addColumn<int>("device");
    QTest::newRow("20 CA") << 0x20 << 0xCA;
    QTest::newRow("20 CB") << 0x20 << 0xCB;
    QTest::newRow("20 ED") << 0x20 << 0xED;
    QTest::newRow("20 FD") << 0x20 << 0xFD;
    QTest::newRow("01 7E") << 0x01 << 0x7E;
    QTest::newRow("04 0C") << 0x04 << 0x0C;
}

// Every known chip must be one the programming can fill.
void TestFlashInfo::chipsFitTheProgramming()
{
    QFETCH(int, maker);
    QFETCH(int, device);
    QByteArray first8(8, '\0');
    first8[0] = first8[4] = char(maker);
    first8[2] = first8[6] = char(device);
    const QByteArray block = repeatedId(first8);
    FlashInfo info = untouchedFlashInfo(false);
    const auto* bytes = reinterpret_cast<const uint8_t*>(block.constData());
    QCOMPARE(decode_flash_id(bytes, block.size(), &info), 1);
    // The programming writes whole banks into the top of the 16 MB space.
    QVERIFY2(wholeBanksOfTheSpace(info.size), qPrintable(QString::number(info.size)));
    QVERIFY2(info.speedClass >= kFlashSpeedLow && info.speedClass <= kFlashSpeedFast,
             "no write mode for this speed class");
}

void TestFlashInfo::romSizesAreWholeBanks_data()
{
    QTest::addColumn<int>("code");
    for (int code = 0x00; code <= 0x09; ++code)
        QTest::addRow("ROM code %02X", code) << code;
}

// The dump refuses sizes the bank register cannot reach.
void TestFlashInfo::romSizesAreWholeBanks()
{
    QFETCH(int, code);
    const GameInfo info = parseFooterWith(proto::kFooterRomSizeOffset, uint8_t(code));
    QVERIFY2(wholeBanksOfTheSpace(info.romSize), qPrintable(QString::number(info.romSize)));
}

void TestFlashInfo::savesGoBackToTheirMemory_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("ramType");
    QTest::newRow("save code 01") << 0x01 << int(kSaveSram);
    QTest::newRow("save code 02") << 0x02 << int(kSaveSram);
    QTest::newRow("save code 03") << 0x03 << int(kSaveSram);
    QTest::newRow("save code 04") << 0x04 << int(kSaveSram);
    QTest::newRow("save code 05") << 0x05 << int(kSaveSram);
    QTest::newRow("save code 10") << 0x10 << int(kSaveEeprom);
    QTest::newRow("save code 20") << 0x20 << int(kSaveEeprom);
    QTest::newRow("save code 50") << 0x50 << int(kSaveEeprom);
}

// A save read from the cartridge must be written back to the same memory,
// which the save write picks by the file's size.
void TestFlashInfo::savesGoBackToTheirMemory()
{
    QFETCH(int, code);
    const GameInfo info = parseFooterWith(proto::kFooterSaveOffset, uint8_t(code));
    QTEST(info.ramType, "ramType");
    QVERIFY2(info.ramSize > 0, "no save memory");
    if (info.ramType == kSaveEeprom)
        QVERIFY2(info.ramSize <= kLargestEepromImage, "would be written back as SRAM");
    else
        QVERIFY2(info.ramSize > kLargestEepromImage, "would be written back as EEPROM");
}

QTEST_GUILESS_MAIN(TestFlashInfo)
#include "tst_flash_info.moc"
