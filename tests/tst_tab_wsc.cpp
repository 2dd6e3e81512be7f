// The WSC tab: its initial state, the reporting slots and the routes from
// the workers and the buttons.
#include "Console.h"
#include "TabWSC.h"
#include "log_view.h"
#include "window_driving.h"

#include "ReadROMThread.h"
#include "ReadRamThread.h"
#include "UpFWThread.h"
#include "WriteFlashThread.h"
#include "WriteRamThread.h"
#include "sim_backend.h"

#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Looks up one of the tab's five workers by the short names used in the data rows; any other name
// gives nullptr.
QThread* workerNamed(const TabWSC& t, const QString& name)
{
    if (name == "rom") return t.romThread;
    if (name == "ram") return t.ramThread;
    if (name == "writeRam") return t.writeRamThread;
    if (name == "flash") return t.flashThread;
    if (name == "fw") return t.fwThread;
    return nullptr;
}

// Checks the bar's range and value in one call.
void compareBar(const QProgressBar* bar, int min, int max, int value)
{
    QCOMPARE(bar->minimum(), min);
    QCOMPARE(bar->maximum(), max);
    QCOMPARE(bar->value(), value);
}

} // namespace

class TestTabWSC : public QObject {
    Q_OBJECT
private slots:
    void initialState();
    void buttonTexts_data();
    void buttonTexts();
    void consoleLook();
    void printError_data();
    void printError();
    void setProgressTakesTheRangeFirst();
    void setEnabledButtons();
    void workerReportsReachTheTab_data();
    void workerReportsReachTheTab();
    void cancelRaisesOnlyTheCartridgeWorkers();
    void updateButtonStartsTheFirmwareUpdate();
    void appendFollowsOnlyAViewAtTheBottom();
};

void TestTabWSC::initialState()
{
    TabWSC t;
    // A fresh tab logs only kStarted, as a single document block.
    QCOMPARE(logLines(t.console), QStringList{kStarted});
    QCOMPARE(t.console->document()->blockCount(), 1);
    // The bar rests at 0 within 0..1.
    compareBar(t.progress, 0, 1, 0);
    QVERIFY(idle(t));
    for (QThread* w : {static_cast<QThread*>(t.romThread), static_cast<QThread*>(t.ramThread),
                       static_cast<QThread*>(t.writeRamThread), static_cast<QThread*>(t.flashThread),
                       static_cast<QThread*>(t.fwThread)}) {
        QVERIFY(!w->isRunning());
        // The workers have no QObject parent, so deleting the tab does not delete them through the
        // parent chain.
        QVERIFY(!w->parent());
    }
}

void TestTabWSC::buttonTexts_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("Info") << "Info" << "Show cartridge information!";
    QTest::newRow("Dump") << "Dump" << "Dump ROM from cartridge!";
    QTest::newRow("Read RAM") << "Read RAM" << "Read SRAM from cartridge!";
    QTest::newRow("FLASH") << "FLASH" << "Flash ROM to a writeable cartridge!";
    QTest::newRow("Write RAM") << "Write RAM" << "Write SRAM to cartridge!";
    QTest::newRow("Update") << "Update" << "Update Firmwaree!";
    QTest::newRow("Cancel") << "Cancel" << "";
}

void TestTabWSC::buttonTexts()
{
    QFETCH(QString, caption);
    TabWSC t;
    QList<QPushButton*> all = actionButtons(t);
    all << t.cancelButton;
    QPushButton* button = nullptr;
    // Finds the button by its caption. Cancel is searched too, although it is not in the column.
    for (QPushButton* b : all)
        if (b->text() == caption)
            button = b;
    QVERIFY(button);
    QTEST(button->toolTip(), "toolTip");
    // Top to bottom in the column: Info first, Update last.
    QCOMPARE(t.buttonLayout->count(), 6);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(t.buttonLayout->itemAt(i)->widget(), actionButtons(t)[i]);
    QCOMPARE(t.updateButton->icon().isNull(), false);
}

void TestTabWSC::consoleLook()
{
    TabWSC t;
    const Console* c = t.console;
    QCOMPARE(c->minimumWidth(), 400);
    QVERIFY(c->isReadOnly());
    // The same base colour in every group keeps the background unchanged when the window is
    // inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(c->palette().color(group, QPalette::Base), QColor(0x70, 0x92, 0xBE));
    QCOMPARE(c->font().family(), QString("Courier"));
    QCOMPARE(c->font().pointSize(), 9);
}

void TestTabWSC::printError_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<QStringList>("appended");
    // 1 closes with the success paragraph and 0 with the failure one; any other value only draws
    // the separator.
    QTest::newRow("success") << 1 << kLogSuccessEnd;
    QTest::newRow("failure") << 0 << kLogFailureEnd;
    QTest::newRow("2: no verdict") << 2 << kSeparator;
    QTest::newRow("-1: no verdict") << -1 << kSeparator;
}

void TestTabWSC::printError()
{
    QFETCH(int, err);
    QFETCH(QStringList, appended);
    TabWSC t;
    t.setEnabledButtons(false);
    // A worker's last reports: a full bar, then the verdict.
    t.setProgress(1, 1);
    t.print_error(err);
    QCOMPARE(logLines(t.console), QStringList{kStarted} + appended);
    // Whatever err is, the bar drops back to 0 of 0..1 and the buttons return.
    compareBar(t.progress, 0, 1, 0);
    QVERIFY(idle(t));
}

void TestTabWSC::setProgressTakesTheRangeFirst()
{
    TabWSC t;
    t.setProgress(3, 8);  // 3 lies outside the old range 0..1
    compareBar(t.progress, 0, 8, 3);
    // Counts past 65535 are kept as given.
    t.setProgress(70000, 80000);
    compareBar(t.progress, 0, 80000, 70000);
}

void TestTabWSC::setEnabledButtons()
{
    TabWSC t;
    t.setEnabledButtons(false);
    QVERIFY(busy(t));
    t.setEnabledButtons(true);
    QVERIFY(idle(t));
}

void TestTabWSC::workerReportsReachTheTab_data()
{
    QTest::addColumn<QString>("worker");
    QTest::addColumn<QByteArray>("textSignal");
    QTest::newRow("ROM dump") << "rom" << QByteArray("log");
    QTest::newRow("save read") << "ram" << QByteArray("log");
    QTest::newRow("save write") << "writeRam" << QByteArray("log");
    QTest::newRow("flash") << "flash" << QByteArray("log");
    QTest::newRow("firmware update") << "fw" << QByteArray("show");
}

void TestTabWSC::workerReportsReachTheTab()
{
    QFETCH(QString, worker);
    QFETCH(QByteArray, textSignal);
    TabWSC t;
    QThread* w = workerNamed(t, worker);
    t.setEnabledButtons(false);
    // Worker signals can be invoked by name; the firmware worker reports text through show, the
    // others through log. No event loop runs between these calls and the checks, so the tab's
    // slots must already have run.
    QVERIFY(QMetaObject::invokeMethod(w, textSignal.constData(), Q_ARG(QString, "a line from the worker")));
    QVERIFY(QMetaObject::invokeMethod(w, "set_progress", Q_ARG(int, 3), Q_ARG(int, 8)));
    compareBar(t.progress, 0, 8, 3);
    QVERIFY(busy(t));
    // error carries the verdict: 1 appends the success paragraph and re-enables the buttons.
    QVERIFY(QMetaObject::invokeMethod(w, "error", Q_ARG(int, 1)));
    QCOMPARE(logLines(t.console),
             (QStringList{kStarted, "a line from the worker"} + kLogSuccessEnd));
    QVERIFY(idle(t));
}

void TestTabWSC::cancelRaisesOnlyTheCartridgeWorkers()
{
    TabWSC t;
    t.setEnabledButtons(false);
    // Cancel is clicked while busy, as it would be during a run.
    QTest::mouseClick(t.cancelButton, Qt::LeftButton);
    QCOMPARE(t.romThread->isCanceled.load(), 1);
    QCOMPARE(t.ramThread->isCanceled.load(), 1);
    QCOMPARE(t.writeRamThread->isCanceled.load(), 1);
    QCOMPARE(t.flashThread->isCanceled.load(), 1);
    // The firmware worker's flag stays 0.
    QCOMPARE(t.fwThread->isCanceled.load(), 0);
    QVERIFY(busy(t));  // a click changes no button by itself
}

// Built with no firmware, the update that the click starts refuses at once,
// before it looks for the reader; the simulated one is there all the same,
// so that the click can never reach a reader on this machine.
void TestTabWSC::updateButtonStartsTheFirmwareUpdate()
{
    sim::ReaderOnDrive r;
    r.reader.setDeviceName("WSC_PCB02_FW303");
    TabWSC t;
    QTest::mouseClick(t.updateButton, Qt::LeftButton);
    QVERIFY(busy(t));  // busy until the update's verdict
    QTRY_VERIFY_WITH_TIMEOUT(idle(t), 30000);
    QVERIFY(t.fwThread->wait(30000));
    QCOMPARE(logLines(t.console),
             (QStringList{kStarted,
                          "This build carries no reader firmware, so it cannot update the reader."}
              + kLogFailureEnd));
    // The refusal comes before any backend access or any HID enumeration on the simulated reader.
    QVERIFY(r.backend.accesses.isEmpty());
    QCOMPARE(r.hid.enumerations, 0);
}

void TestTabWSC::appendFollowsOnlyAViewAtTheBottom()
{
    TabWSC t;
    // Shown at a fixed size, so the console gets real geometry and a scroll range.
    t.resize(600, 400);
    t.show();
    // 200 lines overflow the view, which gives the scroll bar a range.
    for (int i = 0; i < 200; ++i)
        t.info(QString("line %1").arg(i));
    QScrollBar* bar = t.console->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);

    // At the bottom, a new line keeps the view at the new bottom.
    bar->setValue(bar->maximum());
    t.info("at the bottom");
    QCOMPARE(bar->value(), bar->maximum());

    // Scrolled to the top, a new line leaves the view where the user put it.
    bar->setValue(0);
    t.info("scrolled up");
    QCOMPARE(bar->value(), 0);
}

QTEST_MAIN(TestTabWSC)
#include "tst_tab_wsc.moc"
