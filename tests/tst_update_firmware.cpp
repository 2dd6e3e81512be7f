// The reader firmware update against the simulated reader, on the drive road
// and over HID, with a clock that lets the 20-second wait pass at once.
#include "UpFWThread.h"
#include "devicelink.h"
#include "firmware_data.h"
#include "signal_recorder.h"
#include "sim_backend.h"
#include "test_clock.h"
#include "test_firmware.h"
#include "worker_checks.h"
#include "worker_end.h"

#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

const QString kStart = "log:Start Update firmware.";

using Mode = sim::Reader::Mode;

// The drive bootloader's commands (sector byte 2), as the reader knows them.
constexpr uint8_t kSectorErase = 0xE0;
constexpr uint8_t kSectorPageCrc = 0xE2;
constexpr uint8_t kSectorWrite = 0xE4;
constexpr uint8_t kSectorUpdateInit = 0x0A;

// Pages that an earlier firmware left: neither blank nor the image.
QByteArray olderFirmware()
{
    QByteArray pages;
    for (int k = 0; k < fw::kPageCount; ++k)
        pages += QByteArray(fw::kPageSize, char(0x40 + k));
    return pages;
}

// The pages the reader's bootloader erased and wrote, in order, over either
// road; a write counts once, at its page's first byte.
QList<int> pagesErased(const sim::Reader& r) { return r.programFlash.erasures; }
QList<int> pagesWritten(const sim::Reader& r) { return r.programFlash.pageWrites; }

// An older firmware whose page 5 differs from the image's page 5 only by the
// CRC-16 polynomial (x^16 + x^12 + x^5 + 1, bytes 88 10 80) XORed into it:
// the drive bootloader reports the same checksum for both.
QByteArray olderWithTheImagesCrc16()
{
    QByteArray pages = olderFirmware();
    QByteArray collision = page(transferForm(), 5);
    const QByteArray polynomial = QByteArray::fromHex("881080");
    for (int i = 0; i < polynomial.size(); ++i)
        collision[200 + i] = char(collision[200 + i] ^ polynomial[i]);
    pages.replace(5 * fw::kPageSize, fw::kPageSize, collision);
    return pages;
}

// An older firmware whose page 5 is blank but for bytes 200 to 202, which
// the CRC-16 polynomial (bytes 01 10 21) is XORed into: the drive
// bootloader reports 0xC084 for it, a blank page's checksum, yet its cells
// are not all erased.
QByteArray olderWithABlankPagesCrc16()
{
    QByteArray pages = olderFirmware();
    QByteArray blankLooking(fw::kPageSize, '\xFF');
    const QByteArray polynomial = QByteArray::fromHex("011021");
    for (int i = 0; i < polynomial.size(); ++i)
        blankLooking[200 + i] = char(blankLooking[200 + i] ^ polynomial[i]);
    pages.replace(5 * fw::kPageSize, fw::kPageSize, blankLooking);
    return pages;
}

// The checksum the HID bootloader reports for a page holding `content`.
uint32_t hidChecksum(const QByteArray& content)
{
    sim::BootFlash flash;
    flash.setPage(0, content);
    return flash.crc32(sim::BootFlash::kBase);
}

// `content` with its four bytes from `at` changed so that the HID bootloader
// reports `wanted` for it. CRC-32 is affine in the page's bits: flipping one
// bit changes the checksum by a fixed amount, and flips add up by XOR, so
// the flips that give `wanted` solve 32 linear equations over GF(2).
QByteArray withHidChecksum(QByteArray content, int at, uint32_t wanted)
{
    struct Row {
        uint32_t effect;  // what the flips change in the checksum
        uint32_t flips;   // which of the 32 bits are flipped
    };
    const uint32_t base = hidChecksum(content);
    std::vector<Row> rows;
    for (int b = 0; b < 32; ++b) {
        QByteArray flipped = content;
        flipped[at + b / 8] = char(flipped[at + b / 8] ^ (1 << (b % 8)));
        rows.push_back({hidChecksum(flipped) ^ base, 1u << b});
    }
    // Gauss-Jordan elimination: row i ends up changing checksum bit i alone.
    for (int bit = 0; bit < 32; ++bit) {
        const auto pivot = std::find_if(rows.begin() + bit, rows.end(),
                                        [bit](const Row& r) { return (r.effect >> bit) & 1; });
        if (pivot == rows.end())
            return QByteArray();
        std::swap(rows[size_t(bit)], *pivot);
        for (Row& r : rows)
            if (&r != &rows[size_t(bit)] && ((r.effect >> bit) & 1)) {
                r.effect ^= rows[size_t(bit)].effect;
                r.flips ^= rows[size_t(bit)].flips;
            }
    }
    uint32_t flips = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (((base ^ wanted) >> bit) & 1)
            flips ^= rows[size_t(bit)].flips;
    for (int b = 0; b < 32; ++b)
        if ((flips >> b) & 1)
            content[at + b / 8] = char(content[at + b / 8] ^ (1 << (b % 8)));
    return content;
}

// An older firmware whose page 5 the HID bootloader reports as 0x0000C084,
// the drive's checksum of a blank page, though it is far from blank.
QByteArray olderWithABlankPagesCrc16OverHid()
{
    QByteArray pages = olderFirmware();
    pages.replace(5 * fw::kPageSize, fw::kPageSize,
                  withHidChecksum(page(pages, 5), 200, 0x0000C084));
    return pages;
}

QList<int> countDown(int from, int to)
{
    QList<int> out;
    for (int k = from; k >= to; --k)
        out << k;
    return out;
}

// The page loop's reports for pages 19 down to 0, `written` among them.
QStringList pageLoopEvents(const QList<int>& written)
{
    QStringList out;
    for (int k = fw::kPageCount - 1; k >= 0; --k) {
        if (written.contains(k))
            out << QString("log:Update success for bank: %1").arg(k);
        out << QString("progress:%1/20").arg(20 - k);
    }
    return out;
}

// What happened around the restart, each with the test clock's time: the
// progress reports and the looks for the reader on the bus.
struct Timeline {
    QStringList events;
    QList<int64_t> times;
};

// The reports of the 20-second wait, with their times from the first one:
// 0 and 1 of 20 at once, each further second's report a second later, the
// last second after the report 20 of 20.
QStringList restartWaitTimes()
{
    QStringList out{"progress:0/20 at 0"};
    for (int s = 1; s <= 20; ++s)
        out << QString("progress:%1/20 at %2").arg(s).arg((s - 1) * 1000);
    return out;
}

QStringList restartWaitEvents()
{
    QStringList out{"log:Reboot to bootloader mode, please wait..."};
    for (int s = 0; s <= 20; ++s)
        out << QString("progress:%1/20").arg(s);
    return out;
}

const QStringList kSuccessfulEnd{"log:Update firmware successful.", "progress:100/100", "error:1"};
const QStringList kFailedPageEnd = QStringList{"log:Upgrade firmware failed!"} + kFailureEnd;
QList<int> waitSleeps()
{
    return QList<int>() << QVector<int>(20, 1000).toList() << 100;
}

// The rows of a test that runs on both roads.
void bothRoads()
{
    QTest::addColumn<bool>("overHid");
    QTest::newRow("drive") << false;
    QTest::newRow("HID") << true;
}

// One update worker and the reader it meets, on the drive road or over HID;
// the test clock is in place for as long as the worker may run.
struct Update {
    explicit Update(bool overHid = false) : bootName(overHid ? "BOOT_WSC_V2_V002" : "BOOT_WSC_V2_400")
    {
        if (overHid)
            device = &r.hid.addDevice(&r.reader);
        r.reader.setBootloaderName(bootName);
    }
    ~Update() { freeOnceEnded(parts, {&worker}); }

    // The reader runs its application, named `name`.
    void inApplication(const QByteArray& name) { r.reader.setDeviceName(name); }
    // The reader already runs its bootloader; its pages hold `pages`, or
    // stay blank.
    void inBootloader(const QByteArray& pages = QByteArray())
    {
        r.reader.setMode(Mode::Bootloader);
        if (!pages.isEmpty())
            holding(pages);
    }
    // The reader's pages hold `pages`, the image's size.
    void holding(const QByteArray& pages)
    {
        for (int k = 0; k < fw::kPageCount; ++k)
            r.reader.programFlash.setPage(k, page(pages, k));
    }

    // The signals of one more run.
    QStringList run()
    {
        recorder.clear();
        return runToVerdict(worker, recorder, ++runs) ? recorder.events() : QStringList{"no verdict"};
    }

    struct Parts {
        TestClock clock;
        sim::ReaderOnDrive r;
        UpFWThread worker;
        SignalRecorder recorder{&worker, &UpFWThread::show};
    };
    const QByteArray bootName;
    std::unique_ptr<Parts> parts = std::make_unique<Parts>();
    TestClock& clock = parts->clock;
    sim::ReaderOnDrive& r = parts->r;
    UpFWThread& worker = parts->worker;
    SignalRecorder& recorder = parts->recorder;
    sim::HidDevice* device = nullptr;  // the reader's HID face, over HID
    int runs = 0;
};

} // namespace

class TestUpdateFirmware : public QObject {
    Q_OBJECT
private slots:
    void noReader();
    void endsWithoutRestart_data();
    void endsWithoutRestart();
    void updateFromTheApplication_data();
    void updateFromTheApplication();
    void notBackInTheBootloader_data();
    void notBackInTheBootloader();
    void bootloaderName_data();
    void bootloaderName();
    void pageLoop_data();
    void pageLoop();
    void pausesBetweenTheSteps();
    void failedPageThenASecondRun_data();
    void failedPageThenASecondRun();
    void refusedUpdateInitTouchesNoPage();
    void readerGoneInThePageLoop_data();
    void readerGoneInThePageLoop();
    void lateHidAnswer();
    void delayMsBusyWaits_data();
    void delayMsBusyWaits();
};

void TestUpdateFirmware::noReader()
{
    Update u;
    u.r.drive->present = false;
    QCOMPARE(u.run(), (QStringList{kStart, "log:Can not found dump device."} + kFailureEnd));
    QVERIFY(u.r.reader.commands.isEmpty());
    QCOMPARE(imageNow(), storedImage());
}

void TestUpdateFirmware::endsWithoutRestart_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("message");

    const QString current = "Do not need update firmware: ";
    const QString unsupported = "Not support your device: ";
    QTest::newRow("FW304, the one we bring") << QByteArray("WSC_PCB02_FW304") << current;
    QTest::newRow("FW3040, compared as a number") << QByteArray("WSC_PCB02_FW3040") << current;
    QTest::newRow("FW305") << QByteArray("WSC_PCB02_FW305") << current;
    // 8 x 2^32 + 100: cut to 32 bits it would read as version 100.
    QTest::newRow("a version past the int range")
        << QByteArray("WSC_PCB02_FW34359738468") << current;
    QTest::newRow("a version past 64 bits") << QByteArray("WSC_PCB02_FW39999999999999999999") << current;
    QTest::newRow("FW300 of another board") << QByteArray("WSC_PCB01_FW300") << unsupported;
    QTest::newRow("12 characters of the prefix") << QByteArray("WSC_PCB02_FW") << unsupported;
    QTest::newRow("lower case") << QByteArray("wsc_pcb02_fw303") << unsupported;
    QTest::newRow("empty name") << QByteArray() << unsupported;
}

void TestUpdateFirmware::endsWithoutRestart()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, message);
    Update u;
    u.r.reader.setDeviceName(name);

    const QString shown = QString::fromLatin1(name);
    QCOMPARE(u.run(), (QStringList{kStart, "log:Device: " + shown, "log:" + message + shown}
                       + kSuccessEnd));
    QVERIFY(u.r.reader.commands.isEmpty());  // no restart
    QVERIFY(u.clock.sleeps().isEmpty());
}

void TestUpdateFirmware::updateFromTheApplication_data()
{
    QTest::addColumn<bool>("overHid");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("drive, FW303") << false << QByteArray("WSC_PCB02_FW303");
    QTest::newRow("HID, FW303") << true << QByteArray("WSC_PCB02_FW303");
    QTest::newRow("drive, the prefix alone is version 3") << false << QByteArray("WSC_PCB02_FW3");
    QTest::newRow("drive, FW31 is older though it sorts later") << false << QByteArray("WSC_PCB02_FW31");
}

// The whole road: restart, the 20-second wait, the bootloader, every page,
// the restart into the application.
void TestUpdateFirmware::updateFromTheApplication()
{
    QFETCH(bool, overHid);
    QFETCH(QByteArray, name);
    Timeline timeline;  // the worker's thread writes it until the verdict
    Update u(overHid);
    u.inApplication(name);
    QObject::connect(&u.worker, &UpFWThread::set_progress, [&](int ile, int max) {
        timeline.events << QString("progress:%1/%2").arg(ile).arg(max);
        timeline.times << u.clock.time();
    });
    u.r.reader.onBusLook = [&] {
        timeline.events << "bus";
        timeline.times << u.clock.time();
    };

    const QList<int> all = countDown(19, 0);
    QCOMPARE(u.run(), (QStringList{kStart, "log:Device: " + QString(name)} + restartWaitEvents()
                       + QStringList{"log:Start update firmware.", "log:Updating..."}
                       + pageLoopEvents(all) + kSuccessfulEnd));
    QCOMPARE(u.clock.sleeps(), waitSleeps());
    // Nobody looks for the reader while it restarts; the second probe comes
    // once the last second has passed.
    const int first = timeline.events.indexOf("progress:0/20");
    QVERIFY(first >= 0 && first + 21 < timeline.events.size());
    const int64_t t0 = timeline.times[first];
    QStringList wait;
    for (int i = first; i < first + 21; ++i)
        wait << QString("%1 at %2").arg(timeline.events[i]).arg(timeline.times[i] - t0);
    QCOMPARE(wait, restartWaitTimes());
    QCOMPARE(timeline.events[first + 21], QString("bus"));
    QVERIFY2(timeline.times[first + 21] >= t0 + 20000,
             qPrintable(QString::number(timeline.times[first + 21] - t0)));
    QCOMPARE(flashContent(u.r.reader), transferForm());
    QCOMPARE(u.r.reader.mode(), Mode::Application);
    QCOMPARE(u.r.reader.restarts, 2);
    QCOMPARE(u.r.reader.updateInits, overHid ? 0 : 1);
    QCOMPARE(pagesWritten(u.r.reader), all);
    QCOMPARE(u.r.reader.refusedBootCommands, 0);
    QCOMPARE(imageNow(), storedImage());
}

void TestUpdateFirmware::notBackInTheBootloader_data()
{
    QTest::addColumn<bool>("overHid");
    QTest::addColumn<bool>("staysAway");
    QTest::addColumn<QString>("message");
    const QString notFound = "log:Can not found dump device.";
    const QString again = "log:Please try again.";
    QTest::newRow("drive, not back after the restart") << false << true << notFound;
    QTest::newRow("HID, not back after the restart") << true << true << notFound;
    QTest::newRow("drive, back in its application") << false << false << again;
    QTest::newRow("HID, back in its application") << true << false << again;
}

void TestUpdateFirmware::notBackInTheBootloader()
{
    QFETCH(bool, overHid);
    QFETCH(bool, staysAway);
    QFETCH(QString, message);
    Update u(overHid);
    u.inApplication("WSC_PCB02_FW303");
    if (staysAway)
        u.r.reader.absentPollsAfterRestart = 1000;
    else
        u.r.reader.bootloaderBroken = true;

    QCOMPARE(u.run(), (QStringList{kStart, "log:Device: WSC_PCB02_FW303"} + restartWaitEvents()
                       + QStringList{message} + kFailureEnd));
    QVERIFY(pagesErased(u.r.reader).isEmpty());
    QVERIFY(pagesWritten(u.r.reader).isEmpty());
    QCOMPARE(u.r.reader.updateInits, 0);
    QCOMPARE(imageNow(), storedImage());
}

void TestUpdateFirmware::bootloaderName_data()
{
    QTest::addColumn<bool>("overHid");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("HID, BOOT_WSC_V2_V001") << true << QByteArray("BOOT_WSC_V2_V001") << true;
    QTest::newRow("HID, BOOT_WSC_V2_V00 alone") << true << QByteArray("BOOT_WSC_V2_V00") << true;
    QTest::newRow("HID, BOOT_WSC_V2_400") << true << QByteArray("BOOT_WSC_V2_400") << false;
    QTest::newRow("HID, 14 characters of the prefix") << true << QByteArray("BOOT_WSC_V2_V0") << false;
    QTest::newRow("drive, BOOT_WSC_V2_401") << false << QByteArray("BOOT_WSC_V2_401") << true;
    QTest::newRow("drive, BOOT_WSC_V2_4 alone") << false << QByteArray("BOOT_WSC_V2_4") << true;
    QTest::newRow("drive, BOOT_WSC_V2_V002") << false << QByteArray("BOOT_WSC_V2_V002") << false;
    QTest::newRow("drive, 12 characters of the prefix") << false << QByteArray("BOOT_WSC_V2_") << false;
}

// A reader already in its bootloader: no restart and no wait; the second
// probe follows at once and its name decides.
void TestUpdateFirmware::bootloaderName()
{
    QFETCH(bool, overHid);
    QFETCH(QByteArray, name);
    QFETCH(bool, accepted);
    Update u(overHid);
    u.r.reader.setBootloaderName(name);
    u.inBootloader();

    const QStringList events = u.run();
    const QStringList start{kStart, "log:Device: " + QString(name)};
    if (!accepted) {
        QCOMPARE(events, start + QStringList{"log:Bootloader not support."} + kFailureEnd);
        QCOMPARE(u.r.reader.restarts, 0);
        QVERIFY(pagesErased(u.r.reader).isEmpty());
        QCOMPARE(u.r.reader.updateInits, 0);
        return;
    }
    QCOMPARE(events.mid(0, 3), start + QStringList{"log:Start update firmware."});
    QCOMPARE(events.mid(events.size() - 3), kSuccessfulEnd);
    QCOMPARE(u.clock.sleeps(), QList<int>{100});
    QCOMPARE(u.r.reader.restarts, 1);  // into the application, at the end
    QCOMPARE(flashContent(u.r.reader), transferForm());
}

void TestUpdateFirmware::pageLoop_data()
{
    QTest::addColumn<bool>("overHid");
    QTest::addColumn<QByteArray>("pages");
    QTest::addColumn<QList<int>>("written");
    QTest::addColumn<QList<int>>("erased");

    const QList<int> all = countDown(19, 0);
    const QByteArray blank(fw::kImageSize, '\xFF');
    // Page 0 is erased before the loop, and every page written is erased
    // first. Over the drive every page is written: its 16-bit checksum
    // cannot tell an older page from the new one.
    const QList<int> driveErases = QList<int>{0} + all;
    QTest::newRow("drive, all blank") << false << blank << all << driveErases;
    QTest::newRow("HID, all blank") << true << blank << all << (QList<int>{0} + all);
    QTest::newRow("drive, all holding the image") << false << transferForm() << all << driveErases;
    QTest::newRow("HID, all holding the image") << true << transferForm() << QList<int>{0}
                                                << QList<int>{0, 0};
    QTest::newRow("drive, an older firmware") << false << olderFirmware() << all << driveErases;
    QTest::newRow("HID, an older firmware") << true << olderFirmware() << all << (QList<int>{0} + all);
    QTest::newRow("drive, an older page with the new one's CRC-16")
        << false << olderWithTheImagesCrc16() << all << driveErases;
    QTest::newRow("drive, an older page with a blank page's CRC-16")
        << false << olderWithABlankPagesCrc16() << all << driveErases;
    const QByteArray hidLooksBlank = olderWithABlankPagesCrc16OverHid();
    QCOMPARE(hidChecksum(page(hidLooksBlank, 5)), uint32_t(0x0000C084));
    QTest::newRow("HID, an older page whose checksum is 0000C084")
        << true << hidLooksBlank << all << (QList<int>{0} + all);
}

void TestUpdateFirmware::pageLoop()
{
    QFETCH(bool, overHid);
    QFETCH(QByteArray, pages);
    QFETCH(QList<int>, written);
    QFETCH(QList<int>, erased);
    Update u(overHid);
    u.inBootloader(pages);

    QCOMPARE(u.run(), (QStringList{kStart, "log:Device: " + u.bootName, "log:Start update firmware.",
                                   "log:Updating..."}
                       + pageLoopEvents(written) + kSuccessfulEnd));
    QCOMPARE(pagesWritten(u.r.reader), written);
    QCOMPARE(pagesErased(u.r.reader), erased);
    QCOMPARE(u.r.reader.programFlash.overUnerased, QList<int>());
    QCOMPARE(flashContent(u.r.reader), transferForm());
    QCOMPARE(u.r.reader.mode(), Mode::Application);
    QCOMPARE(imageNow(), storedImage());
}

// The reader needs its time after an erase and after a write before it
// answers for the page: the first erase is slept off, the others waited out.
void TestUpdateFirmware::pausesBetweenTheSteps()
{
    Update u;
    u.inBootloader(olderFirmware());
    QList<QPair<uint8_t, int64_t>> timeline;
    u.r.reader.onCommand = [&](const sim::Command& c) {
        if (c.cls == proto::kClassReader)
            timeline.append({c.cmd, u.clock.time()});
    };
    QCOMPARE(u.run().last(), QString("error:1"));

    int checked = 0;
    for (int i = 0; i + 1 < timeline.size(); ++i) {
        const uint8_t now = timeline[i].first;
        const uint8_t next = timeline[i + 1].first;
        const bool settles = (now == kSectorErase && next != kSectorErase)
                             || (now == kSectorWrite && next == kSectorPageCrc);
        if (!settles)
            continue;
        QVERIFY2(timeline[i + 1].second - timeline[i].second >= 100, qPrintable(QString::number(i)));
        ++checked;
    }
    QCOMPARE(checked, 1 + 20 + 20);  // the first erase, 20 erases in the loop, 20 writes
}

void TestUpdateFirmware::failedPageThenASecondRun_data()
{
    bothRoads();
}

// Page 7 does not take its write: the run stops there, leaves the reader in
// its bootloader and the image in its stored form; the next run starts in
// the bootloader and writes what still differs (over HID) or every page
// (over the drive).
void TestUpdateFirmware::failedPageThenASecondRun()
{
    QFETCH(bool, overHid);
    Update u(overHid);
    u.inApplication("WSC_PCB02_FW303");
    const QByteArray older = olderFirmware();
    u.holding(older);
    u.r.reader.programFlash.stuckPage = 7;

    QStringList expected{kStart, "log:Device: WSC_PCB02_FW303"};
    expected << restartWaitEvents() << "log:Start update firmware." << "log:Updating...";
    expected << pageLoopEvents(countDown(19, 8)).mid(0, 2 * 12);
    expected << "log:Error Write Firmware: 7" << kFailedPageEnd;
    QCOMPARE(u.run(), expected);
    QCOMPARE(imageNow(), storedImage());
    QCOMPARE(u.r.reader.mode(), Mode::Bootloader);
    QCOMPARE(u.r.reader.restarts, 1);
    const QByteArray transfer = transferForm();
    for (int k = 19; k >= 8; --k)
        QCOMPARE(u.r.reader.programFlash.page(k), page(transfer, k));
    for (int k = 6; k >= 1; --k)
        QCOMPARE(u.r.reader.programFlash.page(k), page(older, k));
    QCOMPARE(u.r.reader.programFlash.page(0), QByteArray(fw::kPageSize, '\xFF'));

    u.r.reader.programFlash.stuckPage = -1;
    u.r.reader.programFlash.erasures.clear();
    u.r.reader.programFlash.pageWrites.clear();
    const QList<int> rewritten = overHid ? countDown(7, 0) : countDown(19, 0);
    QCOMPARE(u.run(), (QStringList{kStart, "log:Device: " + u.bootName, "log:Start update firmware.",
                                   "log:Updating..."}
                       + pageLoopEvents(rewritten) + kSuccessfulEnd));
    QCOMPARE(pagesWritten(u.r.reader), rewritten);
    QCOMPARE(flashContent(u.r.reader), transfer);
    QCOMPARE(u.r.reader.mode(), Mode::Application);
    QCOMPARE(imageNow(), storedImage());
}

// A drive bootloader that will not start the update is sent no page
// command: one failure verdict, the pages as they were. It refuses the
// update-init alone, so any later command would have reached it.
void TestUpdateFirmware::refusedUpdateInitTouchesNoPage()
{
    Update u;
    const QByteArray before = transferForm();
    u.inBootloader(before);
    u.r.reader.refuseUpdateInit = true;

    QCOMPARE(u.run(), (QStringList{kStart, "log:Device: BOOT_WSC_V2_400", "log:Start update firmware.",
                                   "log:Update init error."}
                       + kFailureEnd));
    QCOMPARE(u.r.reader.updateInits, 0);
    QCOMPARE(u.r.reader.refusedBatches.size(), 1);
    QCOMPARE(uint8_t(u.r.reader.refusedBatches[0][proto::kOffCommand]), kSectorUpdateInit);
    for (uint8_t cmd : {kSectorErase, kSectorPageCrc, kSectorWrite})
        QVERIFY2(u.r.reader.commandsOf(proto::kClassReader, cmd).isEmpty(), qPrintable(QString::number(cmd)));
    QCOMPARE(flashContent(u.r.reader), before);
    QVERIFY(u.clock.sleeps().isEmpty());
    QCOMPARE(imageNow(), storedImage());
}

void TestUpdateFirmware::readerGoneInThePageLoop_data()
{
    bothRoads();
}

// Gone when the loop asks for page 10's checksum (the drive vanishes, the
// HID face falls silent): page 10 cannot pass, the run fails there and
// leaves the image as it was stored.
void TestUpdateFirmware::readerGoneInThePageLoop()
{
    QFETCH(bool, overHid);
    Update u(overHid);
    u.inBootloader();
    sim::Drive* drive = u.r.drive;
    sim::HidDevice* device = u.device;
    constexpr uint32_t kPage10 = 0x08006800;
    const QByteArray hidPage10Crc = QByteArray::fromHex("16006800");  // low 24 address bits
    u.r.reader.onCommand = [drive](const sim::Command& c) {
        if (c.cls == proto::kClassReader && c.cmd == kSectorPageCrc && c.address == kPage10)
            drive->present = false;
    };
    u.r.reader.onHidRequest = [device, hidPage10Crc](const QByteArray& p) {
        if (p.startsWith(hidPage10Crc))
            device->dropAnswers = true;
    };

    QCOMPARE(u.run(), (QStringList{kStart, "log:Device: " + u.bootName, "log:Start update firmware.",
                                   "log:Updating..."}
                       + pageLoopEvents(countDown(19, 11)).mid(0, 2 * 9)
                       + QStringList{"log:Error Write Firmware: 10"} + kFailedPageEnd));
    QCOMPARE(imageNow(), storedImage());
    QCOMPARE(u.r.reader.restarts, 0);
}

// The answer to the first erase comes after its time-out; the page loop
// still reads each page's own checksum.
void TestUpdateFirmware::lateHidAnswer()
{
    Update u(true);
    u.inBootloader();
    constexpr int kHidErasePage = 0x17;
    u.device->lateAnswerTo = kHidErasePage;

    QCOMPARE(u.run(), (QStringList{kStart, "log:Device: " + u.bootName, "log:Start update firmware.",
                                   "log:Updating..."}
                       + pageLoopEvents(countDown(19, 0)) + kSuccessfulEnd));
    QCOMPARE(flashContent(u.r.reader), transferForm());
    QCOMPARE(u.r.reader.mode(), Mode::Application);
}

void TestUpdateFirmware::delayMsBusyWaits_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("readings");  // the test clock moves 1 ms a reading
    QTest::newRow("100 ms") << 100 << 101;
    QTest::newRow("1 ms") << 1 << 2;
    QTest::newRow("0 ms: one reading after the start") << 0 << 2;
    QTest::newRow("negative: one reading after the start") << -5 << 2;
}

void TestUpdateFirmware::delayMsBusyWaits()
{
    QFETCH(int, ms);
    TestClock clock;
    delay_ms(ms);
    QTEST(int(clock.time()), "readings");
    QVERIFY(clock.sleeps().isEmpty());
}

QTEST_GUILESS_MAIN(TestUpdateFirmware)
#include "tst_update_firmware.moc"
