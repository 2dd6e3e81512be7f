// Read RAM and Write RAM from the window against the simulated reader: the
// real file dialogs answered, a save written and read back, and the log's
// paragraphs in order.
#include "Console.h"
#include "ReadRamThread.h"
#include "SettingWSC.h"
#include "TabWSC.h"
#include "WriteRamThread.h"
#include "devicelink.h"
#include "elapsed_time.h"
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

// Builds size bytes that change with position. The i >> 9 term adds one every 512 bytes: byte 0 is
// 11, and byte 512 is (14848 + 1 + 11) & 0xFF = 12. Data slipped by 512 bytes therefore differs in
// every byte.
QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 29 + (i >> 9) + 11) & 0xFF);
    return data;
}

struct Window : KeptReader {
    TabWSC t;
    // The body runs while t and the KeptReader base still exist, so the tab's two save workers are
    // handed to freeOnceEnded before either goes away.
    ~Window() { freeOnceEnded(parts, {t.ramThread, t.writeRamThread}); }
};

} // namespace

class TestSaveEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
};

void TestSaveEndToEnd::roundTrip_data()
{
    QTest::addColumn<int>("saveType");   // index in the save-type box
    QTest::addColumn<int>("sizeIndex");  // index in the save-size box
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("writeLines");
    QTest::addColumn<QStringList>("readLines");

    const QStringList sramWrite{"Start writing,please wait", "Writing finished, time : Tms",
                                "Start checking,please wait"};
    const QStringList sramRead{"Start reading,please wait", "Read finished, time : Tms"};
    // Save-type index 1 is SRAM. Size index 1 gives 32768 bytes, and index 4 gives 524288 bytes,
    // the whole simulated SRAM.
    QTest::newRow("SRAM 32 KB") << 1 << 1 << 32768 << sramWrite << sramRead;
    QTest::newRow("SRAM 512 KB") << 1 << 4 << 524288 << sramWrite << sramRead;
    // Type index 2 is EEPROM, and its size index 1 is 1024 bytes. Its log lines differ from SRAM's
    // and hold no time and no check step.
    QTest::newRow("EEPROM 1024 bytes")
        << 2 << 1 << 1024 << QStringList{"Start writing,please wait...", "Write finished."}
        << QStringList{"Start reading,please wait...", "Read finished."};
}

void TestSaveEndToEnd::roundTrip()
{
    QFETCH(int, saveType);
    QFETCH(int, sizeIndex);
    QFETCH(int, size);
    QFETCH(QStringList, writeLines);
    QFETCH(QStringList, readLines);

    Window w;
    // Both memories start filled with 0xFF, so reading back the pattern shows that the write
    // reached the simulated chip.
    w.r.reader.setSram(QByteArray(524288, '\xFF'));
    w.r.reader.setEeprom(QByteArray(1024, '\xFF'));
    const QString source = w.path("my save.sav");
    QVERIFY(writeContent(source, pattern(size)));
    w.t.setting->verifyBox->setChecked(true);

    // The next file dialog is answered with source. shown and !saving confirm that Write RAM put
    // up an open dialog.
    auto opened = answerNextFileDialog(source);
    click(w.t.writeRamButton);
    QVERIFY(opened->shown);
    QVERIFY(!opened->saving);
    // Waits for the buttons to come back after the write's verdict before touching the settings.
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 30000);

    choose(w.t.setting->ramTypeBox, saveType);
    choose(w.t.setting->ramSizeBox, sizeIndex);
    // Confirms that the two box indexes land on this row's byte count before the read.
    QCOMPARE(w.t.setting->ramSize, size);
    const QString back = w.path("read back.sav");
    auto saved = answerNextFileDialog(back);
    click(w.t.readRamButton);
    QVERIFY(saved->shown);
    QVERIFY(saved->saving);
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 30000);

    // The read-back file must equal the written one byte for byte.
    QCOMPARE(fileContent(back), fileContent(source));
    // withTimeAsT puts T in place of each elapsed time, so the expected lines can hold "Tms". Each
    // operation logs its file path on the line after its heading.
    const QStringList expected = QStringList{kStarted, "Writing save to cartridge from file:", source}
                                 + writeLines + kLogSuccessEnd
                                 + QStringList{"Reading save to file:", back} + readLines
                                 + kLogSuccessEnd;
    QCOMPARE(withTimeAsT(logLines(w.t.console)), expected);
    // After the last verdict the bar is reset to 0 within 0..1.
    QCOMPARE(w.t.progress->value(), 0);
    QCOMPARE(w.t.progress->maximum(), 1);
}

QTEST_MAIN(TestSaveEndToEnd)
#include "tst_save_end_to_end.moc"
