// What a desktop's mount of the reader costs the driver. A FAT drive mounted
// with `flush` takes a tenth of a second in the close of every file written,
// the command file among them. Behind a wire that moves 1000 KB/s, a ROM
// dump and a flash bank loop (program and verify) through the Linux backend,
// from reader files in a real directory, are each timed with and without a
// 100 ms close; then the Info report against the simulated reader with it.
#include "TabWSC.h"
#include "bench_runs.h"
#include "devicelink.h"
#include "linux_backend.h"
#include "reader_close.h"
#include "sim_backend.h"
#include "stdout_capture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr double kWireBytesPerSecond = 1e6;
constexpr std::chrono::milliseconds kFlushClose(100);
constexpr int kBanks = 32;
constexpr int kRomSize = kBanks * proto::kBankSize;
constexpr double kTargetRatio = 1.1;
constexpr double kTargetInfoMs = 150;

// Forwards to another backend; a read or write of a file on a drive first
// takes the time its bytes need on the wire.
class WireBackend : public platform::Backend {
public:
    explicit WireBackend(platform::Backend& inner) : inner_(inner) {}

    uint32_t logicalDrives() override { return inner_.logicalDrives(); }
    platform::DriveType driveType(char letter) override { return inner_.driveType(letter); }
    bool volumeLabel(char letter, std::string& label) override
    {
        return inner_.volumeLabel(letter, label);
    }
    int64_t readFile(const std::string& path, uint64_t offset, void* buffer, size_t length,
                     bool uncached) override
    {
        cross(path, length);
        return inner_.readFile(path, offset, buffer, length, uncached);
    }
    int64_t writeWholeFile(const std::string& path, const void* data, size_t length) override
    {
        cross(path, length);
        return inner_.writeWholeFile(path, data, length);
    }

private:
    static void cross(const std::string& path, size_t bytes)
    {
        char letter = 0;
        std::string rest;
        if (platform::splitDrivePath(path, letter, rest))
            std::this_thread::sleep_for(
                std::chrono::duration<double>(double(bytes) / kWireBytesPerSecond));
    }

    platform::Backend& inner_;
};

// Installs `b` for the object's lifetime.
struct Installed {
    explicit Installed(platform::Backend& b) { platform::setBackend(&b); }
    ~Installed() { platform::setBackend(nullptr); }
};

// Milliseconds of `run`, negative when it failed.
double timed(const std::function<bool()>& run)
{
    QElapsedTimer t;
    t.start();
    const bool done = run();
    return done ? double(t.nsecsElapsed()) / 1e6 : -1;
}

// What the flash programming does for each bank, and then its verify pass,
// without the chip's erase and the image file.
bool flashBankLoop()
{
    bool found = false;
    captureStdout([&] { found = find_drive("WSC"); });
    if (!found)
        return false;
    const uint8_t key[proto::kCipherKeySize] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    blowfish_init(key);
    std::unique_ptr<uint8_t[]> bank(new uint8_t[proto::kBankSize]());
    const int firstBank = proto::kBankCount - kBanks;
    for (int i = 0; i < kBanks; ++i)
        if (cart_write_port(int(proto::kRomBankAddress), uint16_t(firstBank + i)) <= 0
            || flash_write_fast(int(proto::kRomWindow), bank.get(), proto::kBankSize) <= 0)
            return false;
    for (int i = 0; i < kBanks; ++i)
        if (cart_write_port(int(proto::kRomBankAddress), uint16_t(firstBank + i)) <= 0
            || read_dump_rom(int(proto::kRomWindow), bank.get(), proto::kBankSize)
                   != proto::kBankSize)
            return false;
    return true;
}

// Times `run` without and with the close delay and prints the fastest of
// each and their ratio; false when a run failed. A first run, not timed,
// warms the caches, and the two kinds take turns, so that neither gains from
// going first.
bool compare(const char* what, const std::function<bool()>& run)
{
    constexpr int kRounds = 2;
    double plain = -1;
    double delayed = -1;
    bool ok = run();
    for (int round = 0; ok && round < kRounds; ++round) {
        platform::setReaderCloseDelay(std::chrono::milliseconds(0));
        const double p = timed(run);
        platform::setReaderCloseDelay(kFlushClose);
        const double d = timed(run);
        platform::setReaderCloseDelay(std::chrono::milliseconds(0));
        ok = p >= 0 && d >= 0;
        plain = round == 0 ? p : std::min(plain, p);
        delayed = round == 0 ? d : std::min(delayed, d);
    }
    if (!ok) {
        std::printf("%s failed\n", what);
        return false;
    }
    std::printf("%s: %.0f ms, with a %d ms close %.0f ms: ratio %.2f (target: at most %.2f)\n",
                what, plain, int(kFlushClose.count()), delayed, delayed / plain, kTargetRatio);
    return true;
}

int throughLinuxBackend(const QTemporaryDir& dir)
{
    if (!readerDirectory(dir.filePath("reader")))
        return 1;
    WireBackend wire(platform::linuxBackend());
    Installed installed(wire);
    const QString image = dir.filePath("dump.wsc");
    const bool dumped = compare("2 MB dump through the Linux backend at 1000 KB/s", [&] {
        double ms = -1;
        captureStdout([&] { ms = dumpOnce(image, kRomSize); });
        return ms >= 0;
    });
    const bool flashed = compare("2 MB flash bank loop (program, verify) through the Linux "
                                 "backend at 1000 KB/s",
                                 flashBankLoop);
    return dumped && flashed ? 0 : 1;
}

// A fast 8 MB flash cartridge holding a 4 MB game with 32 KB of SRAM.
void cartridge(sim::Reader& reader)
{
    QByteArray rom = sim::Reader::patternRom(16);
    const int footer = rom.size() - proto::kFooterSize;
    rom[footer + proto::kFooterRomSizeOffset] = char(0x06);
    rom[footer + proto::kFooterSaveOffset] = char(0x02);
    reader.setRom(rom);
    reader.setFlashChip(0x01, 0x7E);
    reader.setFirmwareName("WSC_FIRMWARE");
}

int infoReport()
{
    sim::ReaderOnDrive r;
    cartridge(r.reader);
    WireBackend wire(r.backend);
    Installed installed(wire);
    TabWSC tab;
    platform::setReaderCloseDelay(kFlushClose);
    double ms = 0;
    captureStdout([&] { ms = timed([&] { tab.push_info(); return true; }); });
    platform::setReaderCloseDelay(std::chrono::milliseconds(0));
    std::printf("Info report against the simulated reader at 1000 KB/s with a %d ms close, "
                "%d commands: %.0f ms on the GUI thread (target: at most %.0f ms)\n",
                int(kFlushClose.count()), r.reader.batches.size(), ms, kTargetInfoMs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    if (const int rc = throughLinuxBackend(dir))
        return rc;
    return infoReport();
}
