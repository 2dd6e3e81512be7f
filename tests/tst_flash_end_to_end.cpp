// FLASH from the window against the simulated reader: the file dialog
// answered as a user would, the cartridge erased, programmed and checked, and
// the log as the user reads it.
#include "Console.h"
#include "SettingWSC.h"
#include "TabWSC.h"
#include "WriteFlashThread.h"
#include "devicelink.h"
#include "file_content.h"
#include "file_dialog.h"
#include "kept_reader.h"
#include "log_view.h"
#include "sim_backend.h"
#include "window_driving.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

// One bank is 65536 bytes, so 8 banks make 512 KB and 256 banks make 16 MB.
constexpr int kBank = 65536;

// An image unlike what the cartridge held, with erased runs among its data.
QByteArray imageOf(int banks)
{
    // Each byte is XORed with 0x3C, so no byte matches the pattern ROM the cartridge starts with.
    // Banks 0, 3, 6 and so on get 8192 bytes of 0xFF at offset 4096.
    QByteArray image = sim::Reader::patternRom(banks);
    for (char& c : image)
        c = char(c ^ 0x3C);
    for (int b = 0; b < banks; b += 3)
        image.replace(b * kBank + 4096, 8192, QByteArray(8192, '\xFF'));
    return image;
}

// t is the window tab under test; r is the simulated reader.
struct Window : KeptReader {
    TabWSC t;
    // The default chip, maker 0x20 and device 0xED at 8 MB, is the one the first data row uses.
    explicit Window(uint8_t maker = 0x20, uint8_t device = 0xED, int chipBytes = 8 * 1024 * 1024)
    {
        r.reader.setRom(sim::Reader::patternRom(16));
        r.reader.setFirmwareName("WSC_FIRMWARE");
        r.reader.setFlashChip(maker, device, chipBytes);
    }
    // FLASH is the only operation these tests start.
    ~Window() { freeOnceEnded(parts, {t.flashThread}, 120000); }
    // The file dialog is answered with file before the click, and the check confirms that the
    // dialog opened with the expected caption.
    void flash(const QString& file)
    {
        auto seen = answerNextFileDialog(file);
        QTest::mouseClick(t.flashButton, Qt::LeftButton);
        QVERIFY(seen->shown);
        QCOMPARE(seen->caption, QString("Get ROM File."));
    }
};

// The log's paragraphs, with the times made "<n>" (they are the machine's).
QStringList logWithoutTimes(const TabWSC& t)
{
    QStringList lines = logLines(t.console);
    for (QString& line : lines)
        line.replace(QRegularExpression("time : \\d+S$"), "time : <n>S");
    return lines;
}

} // namespace

class TestFlashEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void flashFromTheWindow_data();
    void flashFromTheWindow();
    void failureIsShownAsSuch_data();
    void failureIsShownAsSuch();
};

void TestFlashEndToEnd::flashFromTheWindow_data()
{
    QTest::addColumn<int>("banks");
    QTest::addColumn<int>("burnType");
    QTest::addColumn<int>("maker");
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("chipBytes");
    // Burn type index 1 is FAST and index 0 is STABLE, as the row names show.
    QTest::newRow("512 KB, FAST, 8 MB chip") << 8 << 1 << 0x20 << 0xED << 8 * 1024 * 1024;
    // No chip that the program knows holds 16 MB; one it does not know is
    // taken at any size.
    QTest::newRow("16 MB, STABLE, unknown 16 MB chip") << 256 << 0 << 0xC2 << 0x4F
                                                        << 16 * 1024 * 1024;
}

void TestFlashEndToEnd::flashFromTheWindow()
{
    QFETCH(int, banks);
    QFETCH(int, burnType);
    QFETCH(int, maker);
    QFETCH(int, device);
    QFETCH(int, chipBytes);

    Window w(uint8_t(maker), uint8_t(device), chipBytes);
    const QByteArray image = imageOf(banks);
    const QString file = w.path("game.wsc");
    QVERIFY(writeContent(file, image));
    w.t.setting->burnTypeBox->setCurrentIndex(burnType);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to make the
    // settings act as they would on a user's choice.
    emit w.t.setting->burnTypeBox->activated(burnType);
    w.t.setting->verifyBox->setChecked(true);

    w.flash(file);
    // A QVERIFY that fails inside flash() returns only from that helper, so the test stops here
    // itself.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!w.t.flashButton->isEnabled());
    QVERIFY(w.t.cancelButton->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 120000);

    QCOMPARE(logWithoutTimes(w.t),
             (QStringList{kStarted, "Writing rom to cartridge from file:", file,
                          "Eraseing rewriteable cartridge, please wait.",
                          "Eraseing finished, time : <n>S", "Start flashing,please wait",
                          "Flashing finished, time : <n>S", "Start checking,please wait"}
              + kLogSuccessEnd));
    // The image lands at the top of the 16 MB space: for 8 banks it is the last 524288 bytes.
    QVERIFY(w.r.reader.rom().right(banks * kBank) == image);
    QCOMPARE(w.r.reader.flashFaults, QStringList{});
    QCOMPARE(w.r.reader.badSectors, 0);
    const uint8_t write = burnType == 0 ? proto::kCmdFlashWriteStable : proto::kCmdFlashWriteHigh;
    // Write commands are counted across both command classes; 8 banks must give 1056 of them.
    QCOMPARE(w.r.reader.commandsOf(proto::kClassCartridge, write).size()
                 + w.r.reader.commandsOf(proto::kClassBlankChunk, write).size(),
             banks * 132);
    QCOMPARE(w.t.progress->value(), 0);
    QCOMPARE(w.t.progress->maximum(), 1);
}

void TestFlashEndToEnd::failureIsShownAsSuch_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("ending");

    // With the flash chip removed, the log goes straight from the file line to the refusal.
    QTest::newRow("cartridge without flash chip")
        << "mask ROM" << QStringList{"Can not flash rewriteable wsc cartridge."};
    // The failed block 196608 is 3 × 65536, the start of bank 3, where the file was changed.
    QTest::newRow("cartridge differs from the file")
        << "differs"
        << QStringList{"Eraseing rewriteable cartridge, please wait.",
                       "Eraseing finished, time : <n>S", "Start flashing,please wait",
                       "Flashing finished, time : <n>S", "Start checking,please wait",
                       "Check error, bolock  :196608"};
}

void TestFlashEndToEnd::failureIsShownAsSuch()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, ending);

    Window w;
    QByteArray image = imageOf(8);
    const QString file = w.path("game.wsc");
    QVERIFY(writeContent(file, image));
    w.t.setting->verifyBox->setChecked(true);
    if (fault == "mask ROM")
        w.r.reader.removeFlashChip();
    // The file's fourth bank changes once every bank has been written.
    int selects = 0;
    // On the second write of value 248 by the write-port command, the byte at 3 × 65536 + 5 of the
    // file is inverted and the file is rewritten, so the check compares the cartridge with a file
    // that no longer matches it.
    w.r.reader.onCommand = [&](const sim::Command& c) {
        if (fault != "differs" || c.cmd != proto::kCmdWritePort || c.value != 248 || ++selects != 2)
            return;
        image[3 * kBank + 5] = char(~image[3 * kBank + 5]);
        writeContent(file, image);
    };

    w.flash(file);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 60000);

    QCOMPARE(logWithoutTimes(w.t),
             (QStringList{kStarted, "Writing rom to cartridge from file:", file} + ending
              + kLogFailureEnd));
}

// QTEST_MAIN rather than the GUI-less form, because the test drives real widgets.
QTEST_MAIN(TestFlashEndToEnd)
#include "tst_flash_end_to_end.moc"
