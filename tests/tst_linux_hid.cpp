// The Linux HID layer on nodes of the test's own: which listed nodes the
// probe opens and keeps, the check of an opened node's identity, and the
// report moves, tried on a FIFO, which polls, reads and writes as a hidraw
// node does, and on a pseudo terminal, whose far end can be closed as an
// unplugged device's is. The listing and the nodes' identities come from a
// fixture: no test reaches a HID device of this machine.
#include "boot_protocol.h"
#include "hid.h"
#include "linux_hid.h"
#include "probe_module.h"
#include "stdout_capture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace {

constexpr int kQuickTimeoutMs = 20;

// The line a failed transfer prints for the system's error `code`.
QByteArray printedError(int code)
{
    return "err " + QByteArray::number(code) + ": " + QByteArray(std::strerror(code)) + "\n";
}

// The name of the file open as `fd`.
QString openFileName(int fd)
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd))).fileName();
}

// The HID devices of a described system: what the listing shows, and what
// each node, once opened, says it is. Nodes are FIFOs in a directory of the
// test's own unless a test lists another node.
class NodeSources : public platform::HidSources {
public:
    bool isValid() const { return dir_.isValid(); }
    QString directory() const { return dir_.path(); }
    std::string pathOf(const QString& name) const { return dir_.filePath(name).toStdString(); }

    // A FIFO named `name`, made on its first mention.
    bool makeNode(const QString& name)
    {
        const std::string path = pathOf(name);
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 || ::mkfifo(path.c_str(), 0600) == 0;
    }

    void list(const std::string& path, platform::HidIds listed)
    {
        listing.push_back(platform::HidDevice{listed.vendorId, listed.productId, 0, 0, path});
    }

    // The node at `path` says it is `ids` from now on.
    bool setIdentity(const std::string& path, platform::HidIds ids)
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return false;
        identities_[{st.st_dev, st.st_ino}] = ids;
        return true;
    }

    std::vector<platform::HidDevice> list() override { return listing; }

    bool identify(int fd, platform::HidIds& out) override
    {
        opened << openFileName(fd);
        if (askTheSystem)
            return platform::systemHidSources().identify(fd, out);
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return false;
        const auto it = identities_.find({st.st_dev, st.st_ino});
        if (it == identities_.end())
            return false;
        out = it->second;
        return true;
    }

    std::vector<platform::HidDevice> listing;
    // The identity of an open node is the hidraw driver's word.
    bool askTheSystem = false;
    // The nodes opened and asked who they are, in order.
    QStringList opened;

private:
    QTemporaryDir dir_;
    // Nodes by what they are, not by their path.
    std::map<std::pair<dev_t, ino_t>, platform::HidIds> identities_;
};

// The Linux layer on `sources`, under the device link for the object's
// lifetime; at its end the transport's devices are closed.
class LinuxHidInstalled {
public:
    explicit LinuxHidInstalled(platform::HidSources& sources)
        : hid_(platform::makeLinuxHid(sources))
    {
        platform::setHid(hid_.get());
    }
    ~LinuxHidInstalled()
    {
        hid_open(0, 0, 0, 0, 0);
        platform::setHid(nullptr);
    }
    LinuxHidInstalled(const LinuxHidInstalled&) = delete;
    LinuxHidInstalled& operator=(const LinuxHidInstalled&) = delete;

private:
    std::unique_ptr<platform::Hid> hid_;
};

// The names of the nodes in `dir` that this process holds open.
QStringList nodesHeldOpen(const QString& dir)
{
    const QString canonical = QDir(dir).canonicalPath();
    QStringList names;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    const QDir::Filters all = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    for (const QString& fd : fds.entryList(all)) {
        const QFileInfo target(QFile::symLinkTarget(fds.filePath(fd)));
        if (target.path() == canonical)
            names << target.fileName();
    }
    names.sort();
    return names;
}

platform::HidIds parseIds(const QString& text)
{
    const QStringList parts = text.split(':');
    return {parts.value(0).toInt(nullptr, 16), parts.value(1).toInt(nullptr, 16)};
}

// Lists the nodes of `entries`, each "NAME VID:PID" as the listing shows it,
// "NAME VID:PID is VID:PID" for a node that says it is another device, and
// "NAME VID:PID is unknown" for one that does not say. A name listed again
// is the same node under a further usage.
bool describe(NodeSources& sources, const QStringList& entries)
{
    for (const QString& entry : entries) {
        const QStringList words = entry.split(' ');
        if (words.size() != 2 && words.size() != 4)
            return false;
        const std::string path = sources.pathOf(words[0]);
        const platform::HidIds listed = parseIds(words[1]);
        if (!sources.makeNode(words[0]))
            return false;
        sources.list(path, listed);
        if (words.size() == 4 && words[3] == "unknown")
            continue;
        if (!sources.setIdentity(path, words.size() == 4 ? parseIds(words[3]) : listed))
            return false;
    }
    return true;
}


} // namespace

class TestLinuxHid : public QObject {
    Q_OBJECT
private slots:
    void listing_data();
    void listing();
    void probeOpensNoMoreThanTheListedReaders_data();
    void probeOpensNoMoreThanTheListedReaders();
    void identityOfTheOpenedNode_data();
    void identityOfTheOpenedNode();
    void cannotOpen_data();
    void cannotOpen();
    void reportsOnANode();
    void unplugged();

private:
    void probe(int maxDevices);
};

// Runs the probe's hid_open on the nodes of the row and compares the nodes
// it opened (in order) and kept open with the row's.
void TestLinuxHid::probe(int maxDevices)
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, kept);
    NodeSources sources;
    QVERIFY(sources.isValid());
    QVERIFY(describe(sources, entries));
    LinuxHidInstalled installed(sources);

    QCOMPARE(hid_open(maxDevices, boot::kVendorId, boot::kProductId, -1, -1), kept.size());
    QCOMPARE(sources.opened, opened);
    kept.sort();
    QCOMPARE(nodesHeldOpen(sources.directory()), kept);
}

// hidapi lists a device once per top-level usage, and lists every HID
// device of the machine: only the reader's nodes are opened, each once.
void TestLinuxHid::listing_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("reader listed once per usage")
        << QStringList{"reader 0483:5750", "reader 0483:5750", "reader 0483:5750",
                       "other 0483:5750"}
        << QStringList{"reader", "other"} << QStringList{"reader", "other"};
    QTest::newRow("other devices left alone")
        << QStringList{"keyboard 046d:c31c", "maker-only 0483:1234", "product-only 1234:5750",
                       "reader 0483:5750"}
        << QStringList{"reader"} << QStringList{"reader"};
    QTest::newRow("no reader") << QStringList{"keyboard 046d:c31c", "mouse 046d:c077"}
                               << QStringList{} << QStringList{};
}

void TestLinuxHid::listing()
{
    probe(2);
}

// The probe asks for one device: the first reader listed.
void TestLinuxHid::probeOpensNoMoreThanTheListedReaders_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("two readers: the first")
        << QStringList{"keyboard 046d:c31c", "first 0483:5750", "second 0483:5750"}
        << QStringList{"first"} << QStringList{"first"};
    QTest::newRow("one reader") << QStringList{"reader 0483:5750"} << QStringList{"reader"}
                                << QStringList{"reader"};
    QTest::newRow("none listed") << QStringList{} << QStringList{} << QStringList{};
}

void TestLinuxHid::probeOpensNoMoreThanTheListedReaders()
{
    probe(1);
}

// The listing is a look taken before the open: a node that is no longer the
// reader when opened counts as not found, and the probe goes on.
void TestLinuxHid::identityOfTheOpenedNode_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("still the reader") << QStringList{"reader 0483:5750 is 0483:5750"}
                                      << QStringList{"reader"} << QStringList{"reader"};
    QTest::newRow("another device took the node")
        << QStringList{"reader 0483:5750 is 046d:c31c"} << QStringList{"reader"}
        << QStringList{};
    QTest::newRow("same maker, another product")
        << QStringList{"reader 0483:5750 is 0483:5751"} << QStringList{"reader"}
        << QStringList{};
    QTest::newRow("node does not say") << QStringList{"reader 0483:5750 is unknown"}
                                       << QStringList{"reader"} << QStringList{};
    QTest::newRow("the next reader is taken")
        << QStringList{"first 0483:5750 is 046d:c31c", "second 0483:5750"}
        << QStringList{"first", "second"} << QStringList{"second"};
}

void TestLinuxHid::identityOfTheOpenedNode()
{
    probe(1);
}

void TestLinuxHid::cannotOpen_data()
{
    QTest::addColumn<QString>("node");

    QTest::newRow("listed node missing") << "missing";
    QTest::newRow("node not listed") << "unlisted";
    QTest::newRow("node that is no hidraw node") << "fifo";
}

void TestLinuxHid::cannotOpen()
{
    QFETCH(QString, node);
    NodeSources sources;
    QVERIFY(sources.isValid());
    const platform::HidIds reader{boot::kVendorId, boot::kProductId};
    if (node == "missing")
        sources.list(sources.pathOf(node), reader);
    QVERIFY(sources.makeNode("unlisted"));
    QVERIFY(describe(sources, {"fifo 0483:5750"}));
    sources.askTheSystem = true;
    const std::unique_ptr<platform::Hid> hid = platform::makeLinuxHid(sources);
    hid->enumerate();

    QVERIFY(!hid->open(sources.pathOf(node)));
    QCOMPARE(nodesHeldOpen(sources.directory()), QStringList{});
}

void TestLinuxHid::reportsOnANode()
{
    NodeSources sources;
    QVERIFY(sources.isValid());
    QVERIFY(describe(sources, {"node 0483:5750"}));
    const std::unique_ptr<platform::Hid> hid = platform::makeLinuxHid(sources);
    hid->enumerate();
    std::unique_ptr<platform::HidConnection> c = hid->open(sources.pathOf("node"));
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
    NodeSources sources;
    const platform::HidIds reader{boot::kVendorId, boot::kProductId};
    sources.list(near, reader);
    QVERIFY(sources.setIdentity(near, reader));
    LinuxHidInstalled installed(sources);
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
