// Whether building a flash bank's batch keeps up with the wire: the time to
// build one 64 KB bank's batch in each write mode (blank test, cipher step,
// sectors, CRC) against the time the batch takes to cross a USB full-speed
// link of about 1 MB/s. The batch goes to a backend that drops it, so only
// the building is timed.
#include "devicelink.h"
#include "sim_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kRounds = 501;  // odd: the median is one round's time
constexpr double kWireBytesPerSecond = 1e6;

// Takes every command file whole and keeps nothing.
class DroppingBackend : public platform::Backend {
public:
    uint32_t logicalDrives() override { return 0; }
    platform::DriveType driveType(char) override { return platform::DriveType::NoDrive; }
    bool volumeLabel(char, std::string&) override { return false; }
    int64_t readFile(const std::string&, uint64_t, void*, size_t, bool) override
    {
        return platform::kCannotOpen;
    }
    int64_t writeWholeFile(const std::string&, const void*, size_t length) override
    {
        return int64_t(length);
    }
};

struct Mode {
    const char* name;
    int (*write)(int, uint8_t*, int);
};

const Mode kModes[] = {
    {"stable", flash_write_stable},
    {"high", flash_write_high},
    {"fast", flash_write_fast},
};

// A bank as a game has it: data, with erased runs among it.
QByteArray sampleBank()
{
    QByteArray bank = sim::Reader::patternRom(1);
    bank.replace(20000, 6000, QByteArray(6000, '\xFF'));
    return bank;
}

// Median milliseconds of building one bank's batch; `bytes` receives its size.
double medianBuildMs(const Mode& mode, const QByteArray& plain, int& bytes)
{
    std::vector<uint8_t> buffer(size_t(plain.size()));
    std::vector<double> ms;
    ms.reserve(kRounds);
    for (int i = 0; i < kRounds; ++i) {
        // A fresh copy each round: the write enciphers the chunks in place.
        std::memcpy(buffer.data(), plain.constData(), buffer.size());
        QElapsedTimer t;
        t.start();
        bytes = mode.write(int(proto::kRomWindow), buffer.data(), proto::kBankSize);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::nth_element(ms.begin(), ms.begin() + kRounds / 2, ms.end());
    return ms[kRounds / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    DroppingBackend dropping;
    platform::setBackend(&dropping);
    const uint8_t key[proto::kCipherKeySize] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    blowfish_init(key);

    const QByteArray bank = sampleBank();
    double lowest = 1e300;
    for (const Mode& mode : kModes) {
        int bytes = 0;
        const double buildMs = medianBuildMs(mode, bank, bytes);
        if (bytes <= 0) {
            std::printf("%s: the batch was not built\n", mode.name);
            return 1;
        }
        const double wireMs = bytes / kWireBytesPerSecond * 1000.0;
        const double ratio = wireMs / buildMs;
        lowest = std::min(lowest, ratio);
        std::printf("%-6s 64 KB bank: batch of %d bytes built in %.3f ms (median of %d), "
                    "%.1f ms on the wire: ratio %.0f\n",
                    mode.name, bytes, buildMs, kRounds, wireMs, ratio);
    }
    std::printf("ratio wire / build, lowest of the three modes: %.0f (target: at least 100)\n",
                lowest);
    platform::setBackend(nullptr);
    return 0;
}
