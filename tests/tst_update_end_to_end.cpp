// Update from the window against the simulated reader, over the drive and
// over HID, and the window that stays open while the update runs.
#include "Console.h"
#include "TabDialog.h"
#include "TabWSC.h"
#include "UpFWThread.h"
#include "devicelink.h"
#include "gate.h"
#include "log_view.h"
#include "sim_backend.h"
#include "test_clock.h"
#include "test_firmware.h"
#include "window_driving.h"
#include "worker_end.h"

#include <QPushButton>
#include <QtTest>

namespace {

const QString kMustFinish = "The firmware update must finish before the program can close.";

// What the log shows of an update from "WSC_PCB02_FW303" into a reader
// whose pages are blank, up to its verdict.
QStringList updateLog()
{
    QStringList lines{"Start Update firmware.", "Device: WSC_PCB02_FW303",
                      "Reboot to bootloader mode, please wait...", "Start update firmware.",
                      "Updating..."};
    for (int k = fw::kPageCount - 1; k >= 0; --k)
        lines << QString("Update success for bank: %1").arg(k);
    return lines << "Update firmware successful.";
}

// A reader running "WSC_PCB02_FW303", and the window that updates it; the
// test clock lets the restart wait pass at once.
struct Bench {
    explicit Bench(bool overHid)
    {
        r.reader.setDeviceName("WSC_PCB02_FW303");
        r.reader.setBootloaderName(overHid ? "BOOT_WSC_V2_V002" : "BOOT_WSC_V2_400");
        if (overHid)
            r.hid.addDevice(&r.reader);
        d.show();
    }
    ~Bench() { freeOnceEnded(parts, {wsc->fwThread}); }

    struct Parts {
        TestClock clock;
        sim::ReaderOnDrive r;
    };
    std::unique_ptr<Parts> parts = std::make_unique<Parts>();
    TestClock& clock = parts->clock;
    sim::ReaderOnDrive& r = parts->r;
    TabDialog d{"."};
    TabWSC* wsc = d.findChild<TabWSC*>();
};

} // namespace

class TestUpdateEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void updateFromTheWindow_data();
    void updateFromTheWindow();
    void windowStaysWhileTheUpdateRuns();
};

void TestUpdateEndToEnd::updateFromTheWindow_data()
{
    QTest::addColumn<bool>("overHid");
    QTest::newRow("drive") << false;
    QTest::newRow("HID") << true;
}

void TestUpdateEndToEnd::updateFromTheWindow()
{
    QFETCH(bool, overHid);
    Bench b(overHid);
    QVERIFY(QTest::qWaitForWindowExposed(&b.d));

    QTest::mouseClick(b.wsc->updateButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(idle(*b.wsc), 30000);

    QCOMPARE(logLines(b.wsc->console), QStringList{kStarted} + updateLog() + kLogSuccessEnd);
    QCOMPARE(flashContent(b.r.reader), transferForm());
    QCOMPARE(b.r.reader.mode(), sim::Reader::Mode::Application);
    QCOMPARE(imageNow(), storedImage());
}

// Neither the close button nor Escape ends the program halfway through the
// reader's flash, and Cancel does not stop the update; once it has ended the
// window closes as usual.
void TestUpdateEndToEnd::windowStaysWhileTheUpdateRuns()
{
    Bench b(false);
    QVERIFY(QTest::qWaitForWindowExposed(&b.d));
    Gate firstWrite;
    b.r.reader.onCommand = [&](const sim::Command& c) {
        if (c.cls == proto::kClassReader && c.cmd == boot::kCmdWrite)
            firstWrite.pass();
    };

    QTest::mouseClick(b.wsc->updateButton, Qt::LeftButton);
    QVERIFY(firstWrite.waitReached());
    QTRY_VERIFY(logLines(b.wsc->console).contains("Updating..."));
    QVERIFY(!b.d.close());
    QTest::keyClick(&b.d, Qt::Key_Escape);
    QVERIFY(b.d.isVisible());
    QVERIFY(b.wsc->cancelButton->isEnabled());
    QTest::mouseClick(b.wsc->cancelButton, Qt::LeftButton);

    firstWrite.open();
    QTRY_VERIFY_WITH_TIMEOUT(idle(*b.wsc), 30000);
    QVERIFY(b.wsc->fwThread->wait(30000));
    QTest::qWait(0);
    QVERIFY(b.d.isVisible());
    // Each refusal says why, where the update stood.
    QStringList expected = QStringList{kStarted} + updateLog() + kLogSuccessEnd;
    const int refusedAt = expected.indexOf("Updating...") + 1;
    expected.insert(refusedAt, kMustFinish);
    expected.insert(refusedAt, kMustFinish);
    QCOMPARE(logLines(b.wsc->console), expected);
    QCOMPARE(flashContent(b.r.reader), transferForm());

    QVERIFY(b.d.close());
}

QTEST_MAIN(TestUpdateEndToEnd)
#include "tst_update_end_to_end.moc"
