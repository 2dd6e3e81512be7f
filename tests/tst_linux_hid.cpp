// The Linux HID layer for real: the listing of this machine's HID devices
// (none need be there), and the report moves on a node, tried on a FIFO,
// which polls, reads and writes as a hidraw node does.
#include "boot_protocol.h"
#include "hid.h"
#include "linux_hid.h"
#include "probe_module.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <set>

namespace {

constexpr int kQuickTimeoutMs = 20;

} // namespace

class TestLinuxHid : public QObject {
    Q_OBJECT
private slots:
    void listing();
    void probeFindsNoOtherDevice();
    void cannotOpen();
    void reportsOnANode();
};

void TestLinuxHid::listing()
{
    const std::vector<platform::HidDevice> devices = platform::linuxHid().enumerate();
    for (const platform::HidDevice& d : devices)
        QVERIFY(!d.path.empty());
    qInfo("%d HID entries listed", int(devices.size()));
}

// Only the reader's ids are opened, each path once.
void TestLinuxHid::probeFindsNoOtherDevice()
{
    std::set<std::string> readers;
    for (const platform::HidDevice& d : platform::linuxHid().enumerate())
        if (d.vendorId == boot::kVendorId && d.productId == boot::kProductId)
            readers.insert(d.path);
    const int opened = hid_open(1, boot::kVendorId, boot::kProductId, -1, -1);
    QVERIFY(opened >= 0 && opened <= 1);
    QVERIFY(opened <= int(readers.size()));
    hid_open(0, 0, 0, 0, 0);
}

void TestLinuxHid::cannotOpen()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!platform::linuxHid().open(dir.filePath("no-such-node").toStdString()));
}

void TestLinuxHid::reportsOnANode()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string node = dir.filePath("node").toStdString();
    QCOMPARE(mkfifo(node.c_str(), 0600), 0);
    std::unique_ptr<platform::HidConnection> c = platform::linuxHid().open(node);
    QVERIFY(c);

    uint8_t report[boot::kPayloadSize + 1];
    std::memset(report, 0xAA, sizeof report);
    platform::HidError error;
    QCOMPARE(c->readReport(report, sizeof report, kQuickTimeoutMs, error), platform::kHidTimedOut);
    QCOMPARE(int(report[0]), 0xAA);

    const uint8_t sent[] = {0, 0x11, 0x22, 0x33};
    QCOMPARE(c->writeReport(sent, sizeof sent, error), int(sizeof sent));
    // The node gives the bytes back without an id; the layer puts id 0 first.
    QCOMPARE(c->readReport(report, sizeof report, kQuickTimeoutMs, error), int(sizeof sent) + 1);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(report), 5),
             QByteArray::fromHex("0000112233"));
    QCOMPARE(error.code, 0L);
}

QTEST_GUILESS_MAIN(TestLinuxHid)
#include "tst_linux_hid.moc"
