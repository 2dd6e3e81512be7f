// The Info report against the simulated reader: what the log shows and where
// the settings end up.
#include "Console.h"
#include "SettingWSC.h"
#include "TabWSC.h"
#include "devicelink.h"
#include "log_view.h"
#include "sim_backend.h"
#include "window_driving.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr int kNoChip = -1;

// A ROM of `banks` banks whose footer carries the two codes.
QByteArray romWithFooter(int banks, uint8_t romCode, uint8_t saveCode)
{
    // The ROM is built in full first, and then only the two code bytes inside its footer are
    // overwritten, so every other byte keeps the simulator's pattern. The footer is counted back
    // from the end: it starts kFooterSize bytes before the last byte.
    QByteArray rom = sim::Reader::patternRom(banks);
    const int footer = rom.size() - proto::kFooterSize;
    rom[footer + proto::kFooterRomSizeOffset] = char(romCode);
    rom[footer + proto::kFooterSaveOffset] = char(saveCode);
    return rom;
}

// Both headings begin with a line break of their own.
const QStringList kFlashHead{"", "--Flash cart information--"};
// Each row's expected log is built by joining these headings with the rows' own lines. The empty
// first entry is the blank line that opens each heading.
const QStringList kGameHead{"", "--Game information--"};

} // namespace

class TestInfoReport : public QObject {
    Q_OBJECT
private slots:
    void report_data();
    void report();
};

void TestInfoReport::report_data()
{
    // maker and device are the flash chip ID given to the simulated reader. romCode and saveCode
    // go into the footer. fault picks a failure mode or the "GEN" label. lines is the log that
    // follows the kStarted line.
    QTest::addColumn<int>("maker");
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("romCode");
    QTest::addColumn<int>("saveCode");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("lines");
    // What the three boxes show afterwards, and the three fields. Every row
    // starts from "16 Mb", "SRAM", "1 Mbit".
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<int>>("fields");

    const QStringList before{"16 Mb", "SRAM", "1 Mbit"};
    // These are the stored fields that match the starting boxes: 16 Mb is 2097152 bytes (16 / 8 =
    // 2 MB), type 1 is SRAM, and 1 Mbit is 131072 bytes. Rows where nothing may move expect
    // exactly these.
    const QList<int> beforeFields{2097152, 1, 131072};
    // Three of the rows that give a chip share this heading and size line. The size line differs
    // for each chip, so it is kept apart from the type line.
    const QStringList flash8M = kFlashHead + QStringList{"FLASH SIZE: 8192KB"};

    // Both units are traced here: a 4096 KB game shows as 32 Mb and is stored as 4194304 bytes.
    // 32768 B of SRAM shows as 256 Kbit, and ramType becomes 1.
    QTest::newRow("fast 8 MB chip, 4 MB game, 32 KB SRAM")
        << 0x01 << 0x7E << 0x06 << 0x02 << ""
        << (flash8M + QStringList{"FLASH TYPE: FAST SPEED"} + kGameHead + QStringList{"ROM SIZE: 4096KB",
                                  "RAM SIZE: 32768B", "RAM TYPE: SRAM"} + kSeparator)
        << QStringList{"32 Mb", "SRAM", "256 Kbit"} << QList<int>{4194304, 1, 32768};
    QTest::newRow("high speed chip")
        << 0x20 << 0xED << 0x03 << 0x01 << ""
        << (flash8M + QStringList{"FLASH TYPE: HIGH SPEED"} + kGameHead + QStringList{"ROM SIZE: 1024KB",
                                  "RAM SIZE: 8192B", "RAM TYPE: SRAM"} + kSeparator)
        << QStringList{"8 Mb", "SRAM", "64 Kbit"} << QList<int>{1048576, 1, 8192};
    QTest::newRow("low speed 512 KB chip")
        << 0x04 << 0x0C << 0x02 << 0x00 << ""
        << kFlashHead + QStringList{"FLASH SIZE: 512KB", "FLASH TYPE: LOW SPEED"} + kGameHead +
           QStringList{"ROM SIZE: 512KB", "RAM SIZE: 0B", "RAM TYPE: NONE"} + kSeparator
        << QStringList{"4 Mb", "NONE", "NONE"} << QList<int>{524288, 0, 0};
    // For this chip the size line reads differently and no type line follows. The ROM and save
    // sizes are still decoded from the footer.
    QTest::newRow("unknown chip")
        << 0xC2 << 0x4F << 0x04 << 0x10 << ""
        << kFlashHead + QStringList{"Unknow FLASH SIZE: 194.79"} + kGameHead + QStringList{"ROM SIZE: 2048KB",
                       "RAM SIZE: 128B", "RAM TYPE: EEP"} + kSeparator
        << QStringList{"16 Mb", "EEP", "1 Kbit"} << QList<int>{2097152, 2, 128};
    // With no chip set there is no flash heading at all. A 128 KB game leaves the ROM box at 16
    // Mb, while the save settings still follow the footer.
    QTest::newRow("no flash chip, 128 KB ROM: ROM size stays")
        << kNoChip << 0 << 0x00 << 0x01 << ""
        << kGameHead + QStringList{"ROM SIZE: 128KB", "RAM SIZE: 8192B", "RAM TYPE: SRAM"} + kSeparator
        << QStringList{"16 Mb", "SRAM", "64 Kbit"} << QList<int>{2097152, 1, 8192};
    QTest::newRow("256 KB ROM: ROM size stays")
        << kNoChip << 0 << 0x01 << 0x02 << ""
        << kGameHead + QStringList{"ROM SIZE: 256KB", "RAM SIZE: 32768B", "RAM TYPE: SRAM"} + kSeparator
        << QStringList{"16 Mb", "SRAM", "256 Kbit"} << QList<int>{2097152, 1, 32768};
    // The 3 MB game leaves the ROM box as it was. Its 131072 B save already equals the starting 1
    // Mbit, so every field matches the starting state.
    QTest::newRow("3 MB ROM: ROM size stays")
        << kNoChip << 0 << 0x05 << 0x03 << ""
        << kGameHead + QStringList{"ROM SIZE: 3072KB", "RAM SIZE: 131072B", "RAM TYPE: SRAM"} + kSeparator
        << before << beforeFields;
    QTest::newRow("6 MB ROM: ROM size stays")
        << kNoChip << 0 << 0x07 << 0x05 << ""
        << kGameHead + QStringList{"ROM SIZE: 6144KB", "RAM SIZE: 524288B", "RAM TYPE: SRAM"} + kSeparator
        << QStringList{"16 Mb", "SRAM", "4 Mbit"} << QList<int>{2097152, 1, 524288};
    // Traced: 16384 KB is 16777216 bytes, or 128 Mb. A 262144 B save is 2 Mbit.
    QTest::newRow("16 MB ROM, 256 KB SRAM")
        << kNoChip << 0 << 0x09 << 0x04 << ""
        << kGameHead + QStringList{"ROM SIZE: 16384KB", "RAM SIZE: 262144B", "RAM TYPE: SRAM"} + kSeparator
        << QStringList{"128 Mb", "SRAM", "2 Mbit"} << QList<int>{16777216, 1, 262144};
    // A save code of 0x00 gives save type 0 and size 0, and both save boxes show NONE.
    QTest::newRow("save code 0x00")
        << kNoChip << 0 << 0x08 << 0x00 << ""
        << kGameHead + QStringList{"ROM SIZE: 8192KB", "RAM SIZE: 0B", "RAM TYPE: NONE"} + kSeparator
        << QStringList{"64 Mb", "NONE", "NONE"} << QList<int>{8388608, 0, 0};
    QTest::newRow("save code 0x50: 8 Kbit EEPROM")
        << kNoChip << 0 << 0x03 << 0x50 << ""
        << kGameHead + QStringList{"ROM SIZE: 1024KB", "RAM SIZE: 1024B", "RAM TYPE: EEP"} + kSeparator
        << QStringList{"8 Mb", "EEP", "8 Kbit"} << QList<int>{1048576, 2, 1024};
    QTest::newRow("save code 0x20: 16 Kbit EEPROM")
        << kNoChip << 0 << 0x03 << 0x20 << ""
        << kGameHead + QStringList{"ROM SIZE: 1024KB", "RAM SIZE: 2048B", "RAM TYPE: EEP"} + kSeparator
        << QStringList{"8 Mb", "EEP", "16 Kbit"} << QList<int>{1048576, 2, 2048};
    // A ROM code of 0x0A ends the report with a single line carrying the code in decimal, 10. No
    // setting changes.
    QTest::newRow("ROM code 0x0A: no setting moves")
        << kNoChip << 0 << 0x0A << 0x01 << ""
        << QStringList{"Can not detect cartridge infomation.10"} + kSeparator << before << beforeFields;
    // When a chip is present, the flash part is logged before the unreadable ROM code stops the
    // report.
    QTest::newRow("ROM code 0x0A after a chip")
        << 0x01 << 0x7E << 0x0A << 0x02 << ""
        << (flash8M + QStringList{"FLASH TYPE: FAST SPEED", "Can not detect cartridge infomation.10"} + kSeparator)
        << before << beforeFields;
    QTest::newRow("reader labelled GEN")
        << kNoChip << 0 << 0x02 << 0x01 << "GEN"
        << kGameHead + QStringList{"ROM SIZE: 512KB", "RAM SIZE: 8192B", "RAM TYPE: SRAM"} + kSeparator
        << QStringList{"4 Mb", "SRAM", "64 Kbit"} << QList<int>{524288, 1, 8192};
    // Unlike every other row, this one and the next end without kSeparator. The only line after
    // kStarted is the error.
    QTest::newRow("no reader: no separator")
        << 0x01 << 0x7E << 0x06 << 0x02 << "no reader"
        << QStringList{"Can not found WSC Driver."} << before << beforeFields;
    QTest::newRow("init refused: no separator")
        << 0x01 << 0x7E << 0x06 << 0x02 << "refuse commands"
        << QStringList{"Initialize device error."} << before << beforeFields;
    QTest::newRow("footer delivered in part: nothing decoded")
        << 0x01 << 0x7E << 0x06 << 0x02 << "partial read"
        << (flash8M + QStringList{"FLASH TYPE: FAST SPEED", "Can not read cartridge footer."} + kSeparator)
        << before << beforeFields;
    // With no bytes delivered at all, neither the chip part nor the footer can be read. Only the
    // footer error appears, even though a chip was given.
    QTest::newRow("footer not delivered: nothing decoded")
        << 0x01 << 0x7E << 0x06 << 0x02 << "short read"
        << QStringList{"Can not read cartridge footer."} + kSeparator << before << beforeFields;
}

void TestInfoReport::report()
{
    QFETCH(int, maker);
    QFETCH(int, device);
    QFETCH(int, romCode);
    QFETCH(int, saveCode);
    QFETCH(QString, fault);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, fields);

    // Only the "GEN" row names the reader and its firmware differently. All other rows use the WSC
    // names.
    sim::ReaderOnDrive r('F', fault == "GEN" ? "GEN_READER" : "WSC_READER");
    r.reader.setFirmwareName(fault == "GEN" ? "GEN_FIRMWARE" : "WSC_FIRMWARE");
    r.reader.setRom(romWithFooter(16, uint8_t(romCode), uint8_t(saveCode)));
    // kNoChip means setFlashChip is never called, so that row's device value is never used.
    if (maker != kNoChip)
        r.reader.setFlashChip(uint8_t(maker), uint8_t(device));
    if (fault == "no reader")
        r.drive->present = false;
    // Assigning the comparison both sets the refusal for its row and clears it for every other
    // row.
    r.reader.refuseCommandFile = fault == "refuse commands";
    if (fault == "short read")
        r.reader.memoryReadLimit = 0;
    if (fault == "partial read")
        r.reader.memoryReadLimit = 1020;  // enough for the chip's ID, not for the footer

    TabWSC t;
    // These choices are made before the click, so any change seen afterwards comes from the report
    // itself.
    choose(t.setting->romSizeBox, 2);
    choose(t.setting->ramTypeBox, 1);
    choose(t.setting->ramSizeBox, 2);
    QTest::mouseClick(t.infoButton, Qt::LeftButton);

    const QStringList got = logLines(t.console);
    // The first line is checked on its own. The rest is compared as a whole list, so an extra,
    // missing or reordered line fails the row.
    QCOMPARE(got.first(), kStarted);
    QCOMPARE(got.mid(1), lines);
    QCOMPARE((QStringList{t.setting->romSizeBox->currentText(), t.setting->ramTypeBox->currentText(),
                          t.setting->ramSizeBox->currentText()}),
             shown);
    // The stored fields are checked apart from the box texts, so a box that shows a value without
    // setting its field, or the reverse, still fails.
    QCOMPARE((QList<int>{t.setting->romSize, t.setting->ramType, t.setting->ramSize}), fields);
    // The report runs in the slot and leaves the buttons alone.
    QVERIFY(idle(t));
    // This is checked only when a chip was given and no fault was set. In that case the report
    // must leave the reader's ROM bank at 0xFF.
    if (maker != kNoChip && fault.isEmpty())
        QCOMPARE(r.reader.romBank(), uint8_t(0xFF));
}

QTEST_MAIN(TestInfoReport)
#include "tst_info_report.moc"
