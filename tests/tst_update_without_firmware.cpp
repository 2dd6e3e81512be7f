// A program built without a reader firmware image refuses the update before
// it touches the reader.
#include "UpFWThread.h"
#include "firmware_data.h"
#include "signal_recorder.h"
#include "sim_backend.h"
#include "worker_checks.h"

#include <QtTest>

class TestUpdateWithoutFirmware : public QObject {
    Q_OBJECT
private slots:
    void refusesWithoutTouchingTheReader();
};

void TestUpdateWithoutFirmware::refusesWithoutTouchingTheReader()
{
    // The test only means something in a build linked without a firmware image, so that is checked
    // first rather than assumed.
    QVERIFY(firmwareImage == nullptr);
    sim::ReaderOnDrive r;
    r.reader.setDeviceName("WSC_PCB02_FW303");
    UpFWThread worker;
    SignalRecorder recorder(&worker, &UpFWThread::show);
    // The expected events are the one refusal line plus the shared failure ending. The empty
    // access list and zero enumerations show the refusal comes before any drive I/O or HID
    // enumeration.
    QVERIFY(runToVerdict(worker, recorder));

    QCOMPARE(recorder.events(),
             QStringList{"log:This build carries no reader firmware, so it cannot update the reader."}
                 + kFailureEnd);
    QVERIFY(r.backend.accesses.isEmpty());
    QCOMPARE(r.hid.enumerations, 0);
}

QTEST_GUILESS_MAIN(TestUpdateWithoutFirmware)
#include "tst_update_without_firmware.moc"
