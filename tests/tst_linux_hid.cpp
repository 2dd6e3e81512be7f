// The Linux HID layer for real: the listing of this machine's HID devices
// (none need be there), and the report moves on a node, tried on a FIFO,
// which polls, reads and writes as a hidraw node does, and on a pseudo
// terminal, whose far end can be closed as an unplugged device's is.
#include "boot_protocol.h"
#include "hid.h"
#include "linux_hid.h"
#include "probe_module.h"
#include "stdout_capture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>

namespace {

constexpr int kQuickTimeoutMs = 20;

// The line a failed transfer prints for the system's error `code`.
QByteArray printedError(int code)
{
    return "err " + QByteArray::number(code) + ": " + QByteArray(std::strerror(code)) + "\n";
}

// Lists one node as the reader and opens it through the Linux layer, which
// cannot be handed a node of a test's own through its listing.
class OneReaderNode : public platform::Hid {
public:
    explicit OneReaderNode(std::string path) : path_(std::move(path))
    {
        platform::setHid(this);
    }
    ~OneReaderNode() override
    {
        hid_open(0, 0, 0, 0, 0);
        platform::setHid(nullptr);
    }
    OneReaderNode(const OneReaderNode&) = delete;
    OneReaderNode& operator=(const OneReaderNode&) = delete;

    std::vector<platform::HidDevice> enumerate() override
    {
        return {platform::HidDevice{boot::kVendorId, boot::kProductId, 0, 0, path_}};
    }
    std::unique_ptr<platform::HidConnection> open(const std::string& path) override
    {
        return platform::linuxHid().open(path);
    }

private:
    std::string path_;
};

} // namespace

class TestLinuxHid : public QObject {
    Q_OBJECT
private slots:
    void listing();
    void probeOpensNoMoreThanTheListedReaders();
    void cannotOpen();
    void reportsOnANode();
    void unplugged();
};

void TestLinuxHid::listing()
{
    const std::vector<platform::HidDevice> devices = platform::linuxHid().enumerate();
    for (const platform::HidDevice& d : devices)
        QVERIFY(!d.path.empty());
    qInfo("%d HID entries listed", int(devices.size()));
}

// Only the reader's ids are opened, each path once. Where no reader is
// plugged in, this shows no more than that nothing is opened; the probe's
// filters themselves are tried on simulated devices.
void TestLinuxHid::probeOpensNoMoreThanTheListedReaders()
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

// The reader is pulled out while it is open: its node reports a hang-up,
// and each transfer fails with the system's reason printed.
void TestLinuxHid::unplugged()
{
    // A session leader without a terminal would take the pseudo terminal as
    // its own and be hung up with it.
    if (getsid(0) == getpid())
        QSKIP("runs as a session leader");
    const int far = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(far >= 0);
    const char* near = (grantpt(far) == 0 && unlockpt(far) == 0) ? ptsname(far) : nullptr;
    if (!near)
        ::close(far);
    QVERIFY(near);
    OneReaderNode hid(near);
    QCOMPARE(hid_open(1, boot::kVendorId, boot::kProductId, -1, -1), 1);
    QCOMPARE(::close(far), 0);

    uint8_t payload[boot::kPayloadSize];
    std::memset(payload, 0xAA, sizeof payload);
    int got = 0;
    QByteArray printed = captureStdout(
        [&] { got = hid_recv(0, payload, boot::kPayloadSize, boot::kTimeoutMs); });
    QCOMPARE(got, -1);
    QCOMPARE(printed, printedError(ENODEV));
    QCOMPARE(int(payload[0]), 0xAA);

    printed = captureStdout(
        [&] { got = hid_send(0, payload, boot::kPayloadSize, boot::kTimeoutMs); });
    QCOMPARE(got, -1);
    QCOMPARE(printed, printedError(EIO));
}

QTEST_GUILESS_MAIN(TestLinuxHid)
#include "tst_linux_hid.moc"
