// The HID transport against simulated HID devices: the open-device list, the
// report-buffer bound, the results of a transfer and what it prints, and a
// send that overlaps a receive.
#include "devicelink.h"
#include "sim_backend.h"
#include "stdout_capture.h"

#include <QtTest>

#include <chrono>
#include <future>
#include <thread>

namespace {

// The payload is 64 bytes. sendPutsReportIdFirst shows a send of kPayload bytes going out as one
// report-ID byte followed by the 64-byte nameRequest.
constexpr int kPayload = boot::kPayloadSize;
// The short timeout is for calls expected to time out or fail at once. The long one bounds waits
// between threads.
constexpr int kQuickTimeoutMs = 50;
constexpr int kLongTimeoutMs = 5000;
// Long enough for a receive that does not wait for its turn to reach the bus.
constexpr int kTurnWindowMs = 500;

// 11, then 63 zero bytes.
QByteArray nameRequest()
{
    return QByteArray::fromHex("11").leftJustified(64, '\0');
}

// One reader behind a simulated HID device, opened as device 0.
struct OneReader {
    // Members are constructed in declaration order, so `hid` exists before addDevice runs in the
    // body. `installed`, declared last, is destroyed first.
    OneReader()
    {
        reader.setDeviceName("WSC_PCB02_FW303");
        device = &hid.addDevice(&reader);
    }
    // Opens at most one device with the reader's vendor and product IDs and any usage. It succeeds
    // only when exactly one device was opened.
    bool open() { return hid_open(1, boot::kVendorId, boot::kProductId, -1, -1) == 1; }
    // Sends the name request to device 0 and returns the count of payload bytes sent.
    int ask() { return hid_send(0, nameRequest().constData(), kPayload, boot::kTimeoutMs); }

    sim::Reader reader;
    sim::Backend backend;
    sim::Hid hid;
    sim::HidDevice* device = nullptr;
    sim::Installed installed{backend, &hid};
};

} // namespace

class TestHidTransport : public QObject {
    Q_OBJECT
private slots:
    void lengthBound_data();
    void lengthBound();
    void deviceIndex_data();
    void deviceIndex();
    void receiveTimeoutLeavesBufferUntouched();
    void receiveTakesThePayloadAfterTheReportId_data();
    void receiveTakesThePayloadAfterTheReportId();
    void sendPutsReportIdFirst();
    void failures_data();
    void failures();
    void openFilters_data();
    void openFilters();
    void openClosesTheDevicesOpenedBefore();
    void sendOverlapsReceive();
    void receivesTakeTurns();
};

void TestHidTransport::lengthBound_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("systemBytes");  // asked of or given to the system, 0 = untouched

    // The system sees one more byte than asked for, the report ID, so 515 becomes 516. 516 and
    // negative lengths return -1 without reaching the device. A receive returns the size of the
    // answer, 64, not the length asked.
    QTest::newRow("receive 515") << false << 515 << kPayload << 516;
    QTest::newRow("receive 516") << false << 516 << -1 << 0;
    QTest::newRow("receive -1") << false << -1 << -1 << 0;
    QTest::newRow("send 515") << true << 515 << 515 << 516;
    QTest::newRow("send 516") << true << 516 << -1 << 0;
    QTest::newRow("send -1") << true << -1 << -1 << 0;
}

void TestHidTransport::lengthBound()
{
    QFETCH(bool, send);
    QFETCH(int, length);
    QFETCH(int, expected);
    QFETCH(int, systemBytes);

    OneReader f;
    QVERIFY(f.open());
    // A receive needs an answer already waiting. Without one it would time out and return 0.
    if (!send)
        QCOMPARE(f.ask(), kPayload);  // an answer waits to be received
    // Counts earlier writes so that the request sent by ask() is left out of the comparison.
    const int writesBefore = f.device->written.size();

    // 600 bytes covers any length up to 516 plus the report ID.
    QByteArray buffer(600, '\0');
    buffer[0] = char(boot::kReqName);
    const int result = send ? hid_send(0, buffer.constData(), length, kQuickTimeoutMs)
                            : hid_recv(0, buffer.data(), length, kQuickTimeoutMs);
    QCOMPARE(result, expected);
    if (send) {
        QCOMPARE(f.device->written.size() - writesBefore, systemBytes ? 1 : 0);
        if (systemBytes)
            QCOMPARE(f.device->written.last().size(), systemBytes);
    } else {
        QCOMPARE(f.device->readSizes.size(), systemBytes ? 1 : 0);
        if (systemBytes)
            QCOMPARE(f.device->readSizes.last(), systemBytes);
    }
}

void TestHidTransport::deviceIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("send");

    QTest::newRow("receive from index 1 of one") << 1 << false;
    QTest::newRow("send to index 1 of one") << 1 << true;
    QTest::newRow("receive from index -1") << -1 << false;
    QTest::newRow("send to index -1") << -1 << true;
}

void TestHidTransport::deviceIndex()
{
    QFETCH(int, index);
    QFETCH(bool, send);

    OneReader f;
    QVERIFY(f.open());
    QByteArray buffer = nameRequest();
    const int result = send ? hid_send(index, buffer.constData(), kPayload, kQuickTimeoutMs)
                            : hid_recv(index, buffer.data(), kPayload, kQuickTimeoutMs);
    // With one device open, only index 0 is valid. Index 1 and -1 return -1 and never touch the
    // device.
    QCOMPARE(result, -1);
    QVERIFY(f.device->written.isEmpty());
    QVERIFY(f.device->readSizes.isEmpty());
}

void TestHidTransport::receiveTimeoutLeavesBufferUntouched()
{
    OneReader f;
    QVERIFY(f.open());
    QByteArray buffer(kPayload, char(0xAA));
    const QByteArray printed = captureStdout([&] {
        // A timeout returns 0, prints nothing and writes nothing into the buffer.
        QCOMPARE(hid_recv(0, buffer.data(), kPayload, kQuickTimeoutMs), 0);
    });
    QCOMPARE(buffer, QByteArray(kPayload, char(0xAA)));
    QCOMPARE(printed, QByteArray());
}

void TestHidTransport::receiveTakesThePayloadAfterTheReportId_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expected");

    QTest::newRow("64 bytes asked as a 65-byte report") << 64 << 64;
    QTest::newRow("10 bytes of the report") << 10 << 10;
}

void TestHidTransport::receiveTakesThePayloadAfterTheReportId()
{
    QFETCH(int, length);
    QFETCH(int, expected);

    OneReader f;
    QVERIFY(f.open());
    QCOMPARE(f.ask(), kPayload);
    QByteArray buffer(kPayload + 8, char(0xAA));
    QCOMPARE(hid_recv(0, buffer.data(), length, kQuickTimeoutMs), expected);
    // The device is asked for one byte more than `length`, for the report ID. Only the payload
    // after that ID is copied, and buffer bytes past `length` keep their 0xAA.
    QCOMPARE(f.device->readSizes, QList<int>{length + 1});
    const QByteArray name = QByteArray("WSC_PCB02_FW303").leftJustified(kPayload, '\0');
    QCOMPARE(buffer.left(expected), name.left(expected));
    QCOMPARE(buffer.mid(expected), QByteArray(buffer.size() - expected, char(0xAA)));
}

void TestHidTransport::sendPutsReportIdFirst()
{
    OneReader f;
    QVERIFY(f.open());
    QCOMPARE(f.ask(), kPayload);
    // The report written carries a zero report ID before the payload. The reader sees only the
    // 64-byte payload.
    QCOMPARE(f.device->written, QList<QByteArray>{QByteArray(1, '\0') + nameRequest()});
    QCOMPARE(f.reader.hidRequests, QList<QByteArray>{nameRequest()});
}

void TestHidTransport::failures_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<int>("fault");  // 0 read error, 1 write error, 2 empty report
    QTest::addColumn<QByteArray>("printed");

    QTest::newRow("receive fails in the system") << false << 0
                                                 << QByteArray("err 5: Input/output error\n");
    QTest::newRow("send fails in the system") << true << 1
                                              << QByteArray("err 19: No such device\n");
    QTest::newRow("report of 0 bytes") << false << 2 << QByteArray();
}

void TestHidTransport::failures()
{
    QFETCH(bool, send);
    QFETCH(int, fault);
    QFETCH(QByteArray, printed);

    OneReader f;
    // Faults are set before opening so they apply to the first transfer. System errors print "err
    // <code>: <message>". A 0-byte report prints nothing, yet every case returns -1 and leaves the
    // buffer alone.
    if (fault == 0)
        f.device->readError = {5, "Input/output error"};
    else if (fault == 1)
        f.device->writeError = {19, "No such device"};
    else
        f.device->emptyReports = true;
    QVERIFY(f.open());
    QByteArray buffer(kPayload, char(0xAA));
    int result = 0;
    const QByteArray out = captureStdout([&] {
        result = send ? hid_send(0, nameRequest().constData(), kPayload, kQuickTimeoutMs)
                      : hid_recv(0, buffer.data(), kPayload, kQuickTimeoutMs);
    });
    QCOMPARE(result, -1);
    QCOMPARE(out, printed);
    QCOMPARE(buffer, QByteArray(kPayload, char(0xAA)));
}

void TestHidTransport::openFilters_data()
{
    QTest::addColumn<int>("maxDevices");
    QTest::addColumn<int>("vendorId");
    QTest::addColumn<int>("productId");
    QTest::addColumn<int>("usagePage");
    QTest::addColumn<int>("usage");
    QTest::addColumn<QString>("opened");

    // A: a reader listed with three usages; K: a keyboard; B: a second reader.
    QTest::newRow("no filter") << 9 << -1 << -1 << -1 << -1 << "A K B";
    // A 0 in any filter acts like -1 and matches every device.
    QTest::newRow("0 matches every device") << 9 << 0 << 0 << 0 << 0 << "A K B";
    QTest::newRow("the reader's ids") << 9 << 0x0483 << 0x5750 << -1 << -1 << "A B";
    // maxDevices caps the count, and devices are taken in the order they were added, so only A is
    // opened.
    QTest::newRow("one of two readers") << 1 << 0x0483 << 0x5750 << -1 << -1 << "A";
    QTest::newRow("product alone") << 9 << -1 << 0xC31C << -1 << -1 << "K";
    QTest::newRow("usage page") << 9 << -1 << -1 << 0x0001 << -1 << "K";
    QTest::newRow("A's third usage") << 9 << -1 << -1 << 0xFF00 << 3 << "A";
    QTest::newRow("no such product") << 9 << 0x0483 << 0x1234 << -1 << -1 << "";
    QTest::newRow("none asked for") << 0 << -1 << -1 << -1 << -1 << "";
}

void TestHidTransport::openFilters()
{
    QFETCH(int, maxDevices);
    QFETCH(int, vendorId);
    QFETCH(int, productId);
    QFETCH(int, usagePage);
    QFETCH(int, usage);
    QFETCH(QString, opened);

    sim::Backend backend;
    sim::Hid hid;
    sim::Installed installed(backend, &hid);
    sim::Reader a;
    sim::Reader b;
    sim::HidDevice& devA = hid.addDevice(&a, "A");
    // A is listed three times, once per usage. The check `opens <= 1` below confirms that it is
    // opened only once.
    devA.extraUsages = 2;
    sim::HidDevice& devK = hid.addDevice(nullptr, "K");
    // K gets its own vendor, product, usage page, usage and path, so the filters can tell it apart
    // from the readers.
    devK.info = {0x046D, 0xC31C, 0x0001, 0x0006, "K"};
    sim::HidDevice& devB = hid.addDevice(&b, "B");

    const int count = hid_open(maxDevices, vendorId, productId, usagePage, usage);
    QStringList names;
    for (const sim::HidDevice* d : {&devA, &devK, &devB}) {
        QVERIFY(d->opens <= 1);
        if (d->openConnections)
            names << QString::fromStdString(d->info.path);
    }
    QCOMPARE(names.join(' '), opened);
    // The return value is the number of devices left open.
    QCOMPARE(count, names.size());
}

void TestHidTransport::openClosesTheDevicesOpenedBefore()
{
    OneReader f;
    QVERIFY(f.open());
    // Opening again first closes what the earlier open left open, so two opens leave one
    // connection.
    QVERIFY(f.open());
    QCOMPARE(f.device->opens, 2);
    QCOMPARE(f.device->openConnections, 1);
    // maxDevices 0 opens nothing but still closes the earlier connection. After that, index 0 is
    // invalid and a send returns -1.
    QCOMPARE(hid_open(0, -1, -1, -1, -1), 0);
    QCOMPARE(f.device->openConnections, 0);
    QCOMPARE(f.ask(), -1);
}

// A receive waits for the answer while the request goes out. The receive is
// held pending in the bus until the send has returned: with one lock for
// both directions the send could not return meanwhile.
void TestHidTransport::sendOverlapsReceive()
{
    OneReader f;
    QVERIFY(f.open());
    // Holds every read pending in the simulated bus until releaseReads is called.
    f.device->holdReads = true;
    QByteArray answer(kPayload, '\0');
    int received = 0;
    std::thread receiver([&] { received = hid_recv(0, answer.data(), kPayload, kLongTimeoutMs); });
    // Makes sure the receive has reached the device before the send starts, so the two calls
    // really overlap.
    const bool pending = f.hid.waitForPendingReads(*f.device, 1, kLongTimeoutMs);
    std::future<int> sent = std::async(std::launch::async, [&] { return f.ask(); });
    const bool sentWhileHeld =
        sent.wait_for(std::chrono::milliseconds(kLongTimeoutMs)) == std::future_status::ready;
    // Released before join. Otherwise the join would wait out the receive's long timeout.
    f.hid.releaseReads(*f.device);
    receiver.join();
    QVERIFY(pending);
    QVERIFY(sentWhileHeld);
    QCOMPARE(sent.get(), kPayload);
    QCOMPARE(received, kPayload);
    QVERIFY(answer.startsWith("WSC_PCB02_FW303"));
}

// While the first receive is held pending in the bus, a second one waits for
// its turn and does not reach the device.
void TestHidTransport::receivesTakeTurns()
{
    OneReader f;
    QVERIFY(f.open());
    f.device->holdReads = true;
    QByteArray first(kPayload, '\0');
    QByteArray second(kPayload, '\0');
    // -9 is no result the calls return, so a thread that never stored its result is noticed.
    int results[2] = {-9, -9};
    std::thread one([&] { results[0] = hid_recv(0, first.data(), kPayload, kQuickTimeoutMs); });
    const bool firstPending = f.hid.waitForPendingReads(*f.device, 1, kLongTimeoutMs);
    std::thread two([&] { results[1] = hid_recv(0, second.data(), kPayload, kQuickTimeoutMs); });
    // This wait is expected to fail after kTurnWindowMs, because the second receive is blocked
    // behind the first and never becomes pending.
    const bool secondPending = f.hid.waitForPendingReads(*f.device, 2, kTurnWindowMs);
    f.hid.releaseReads(*f.device);
    one.join();
    two.join();
    QVERIFY(firstPending);
    QVERIFY(!secondPending);
    // With no answer waiting, both receives time out and return 0.
    QCOMPARE(results[0], 0);
    QCOMPARE(results[1], 0);
    // Both reads reached the device, but never more than one at a time.
    QCOMPARE(f.device->readSizes.size(), 2);
    QCOMPARE(f.device->maxConcurrentReads, 1);
}

QTEST_GUILESS_MAIN(TestHidTransport)
#include "tst_hid_transport.moc"
