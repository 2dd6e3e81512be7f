// Read RAM and Write RAM from the window against the simulated reader: the
// real file dialogs answered, a save written and read back, and the log's
// paragraphs in order.
#include "Console.h"
#include "ReadRamThread.h"
#include "SettingWSC.h"
#include "TabWSC.h"
#include "WriteRamThread.h"
#include "devicelink.h"
#include "file_dialog.h"
#include "kept_reader.h"
#include "log_view.h"
#include "sim_backend.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QString kStarted = "Zarvo Driver Series for WS/WSC 1.0 started.";

void choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

bool idle(const TabWSC& t)
{
    return t.readRamButton->isEnabled() && t.writeRamButton->isEnabled()
           && !t.cancelButton->isEnabled();
}

QByteArray fileContent(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 29 + (i >> 9) + 11) & 0xFF);
    return data;
}

// The log with the elapsed times put as "T".
QStringList logOf(const TabWSC& t)
{
    static const QRegularExpression time("(time : )\\d+(ms)$");
    QStringList lines = logLines(t.console);
    for (QString& line : lines)
        line.replace(time, "\\1T\\2");
    return lines;
}

struct Window : KeptReader {
    TabWSC t;
    ~Window() { freeOnceEnded(parts, {t.ramThread, t.writeRamThread}); }
    QString path(const QString& name) const { return dir.filePath(name); }
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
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
    QTest::newRow("SRAM 32 KB") << 1 << 1 << 32768 << sramWrite << sramRead;
    QTest::newRow("SRAM 512 KB") << 1 << 4 << 524288 << sramWrite << sramRead;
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
    w.r.reader.setSram(QByteArray(524288, '\xFF'));
    w.r.reader.setEeprom(QByteArray(1024, '\xFF'));
    const QString source = w.path("my save.sav");
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(pattern(size)), qint64(size));
    }
    w.t.setting->verifyBox->setChecked(true);

    auto opened = answerNextFileDialog(source);
    w.click(w.t.writeRamButton);
    QVERIFY(opened->shown);
    QVERIFY(!opened->saving);
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 30000);

    choose(w.t.setting->ramTypeBox, saveType);
    choose(w.t.setting->ramSizeBox, sizeIndex);
    QCOMPARE(w.t.setting->ramSize, size);
    const QString back = w.path("read back.sav");
    auto saved = answerNextFileDialog(back);
    w.click(w.t.readRamButton);
    QVERIFY(saved->shown);
    QVERIFY(saved->saving);
    QTRY_VERIFY_WITH_TIMEOUT(idle(w.t), 30000);

    QCOMPARE(fileContent(back), fileContent(source));
    const QStringList expected = QStringList{kStarted, "Writing save to cartridge from file:", source}
                                 + writeLines + QStringList{">Success!"} + kSeparator
                                 + QStringList{"Reading save to file:", back} + readLines
                                 + QStringList{">Success!"} + kSeparator;
    QCOMPARE(logOf(w.t), expected);
    QCOMPARE(w.t.progress->value(), 0);
    QCOMPARE(w.t.progress->maximum(), 1);
}

QTEST_MAIN(TestSaveEndToEnd)
#include "tst_save_end_to_end.moc"
