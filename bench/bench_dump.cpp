// How much the driver adds to a ROM dump: 16 MB dumped from the simulated
// reader against the same 16 MB copied with a plain read-and-write loop,
// measured in one run until their ratio settles; then dumps through the Linux
// backend from reader files in a real directory, with the system calls that
// each bank costs there.
#include "bench_runs.h"
#include "devicelink.h"
#include "file_content.h"
#include "sim_backend.h"
#include "stdout_capture.h"
#include "syscall_count.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRomSize = 16 * 1024 * 1024;
constexpr int kBanks = kRomSize / proto::kBankSize;
constexpr int kChunk = 65536;

// One sample times several dumps against as many copies: a single 16 MB
// dump takes some 10 ms, too short for the timer and the scheduler to leave
// alone.
constexpr int kRepeatsPerSample = 4;
// Samples are taken in batches until the median of all of them moves less
// than kSettled over the last kSettledBatches batches, within bounds.
constexpr int kBatch = 5;
constexpr int kMinSamples = 30;
constexpr int kMaxSamples = 120;
constexpr int kSettledBatches = 3;
constexpr double kSettled = 0.025;
constexpr qint64 kBudgetMs = 30000;

// Banks dumped under the tracer, and the calls a client cannot do without
// per bank: open/write/fsync/close of CMD.CMD, open/read/close of DUMP.ROM.
constexpr int kTracedBanks = 64;
constexpr int kLeastCallsPerBank = 7;

double copyOnce(const QString& from, const QString& to)
{
    QElapsedTimer t;
    t.start();
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    QByteArray chunk(kChunk, '\0');
    qint64 n;
    while ((n = in.read(chunk.data(), kChunk)) > 0)
        if (out.write(chunk.constData(), n) != n)
            return -1;
    out.close();
    return double(t.nsecsElapsed()) / 1e6;
}

// Sum of `count` runs of `once`; negative as soon as one fails.
double repeated(int count, const std::function<double()>& once)
{
    double total = 0;
    for (int i = 0; i < count; ++i) {
        const double ms = once();
        if (ms < 0)
            return -1;
        total += ms;
    }
    return total;
}

// The value below which `q` of the sorted `values` lie.
double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double pos = q * double(values.size() - 1);
    const size_t lo = size_t(pos);
    const size_t hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (values[hi] - values[lo]) * (pos - double(lo));
}

bool settled(const std::vector<double>& medians)
{
    if (medians.size() < size_t(kSettledBatches))
        return false;
    const auto last = medians.end() - kSettledBatches;
    const auto [lo, hi] = std::minmax_element(last, medians.end());
    return *hi - *lo <= 2 * kSettled;
}

int simulatedAgainstPlainCopy(const QTemporaryDir& dir)
{
    const QByteArray rom = sim::Reader::patternRom(256);
    const QString source = dir.filePath("source.wsc");
    if (!writeContent(source, rom))
        return 1;

    sim::ReaderOnDrive r;
    r.reader.setRom(rom);
    const QString image = dir.filePath("dump.wsc");
    const QString copy = dir.filePath("copy.wsc");
    // The model records every command and read; keep only what one dump adds.
    const std::function<double()> dump = [&] {
        r.reader.batches.clear();
        r.reader.commands.clear();
        r.reader.reads.clear();
        r.backend.accesses.clear();
        return dumpOnce(image, kRomSize);
    };
    const std::function<double()> plainCopy = [&] { return copyOnce(source, copy); };

    std::vector<double> ratios;
    std::vector<double> medians;
    QElapsedTimer budget;
    bool failed = false;
    // Every dump prints the firmware name it found; those lines are no figures.
    captureStdout([&] {
        dump();  // warm-up of both paths
        plainCopy();
        budget.start();
        while (!failed && int(ratios.size()) < kMaxSamples && budget.elapsed() < kBudgetMs) {
            for (int i = 0; i < kBatch && !failed; ++i) {
                // Alternating the order keeps a drift of the machine out of the ratio.
                const bool dumpFirst = ratios.size() % 2 == 0;
                const double first = repeated(kRepeatsPerSample, dumpFirst ? dump : plainCopy);
                const double second = repeated(kRepeatsPerSample, dumpFirst ? plainCopy : dump);
                failed = first < 0 || second < 0;
                if (!failed)
                    ratios.push_back(dumpFirst ? first / second : second / first);
            }
            medians.push_back(quantile(ratios, 0.5));
            if (int(ratios.size()) >= kMinSamples && settled(medians))
                break;
        }
    });
    if (failed || ratios.empty()) {
        std::printf("simulated dump or plain copy failed\n");
        return 1;
    }
    std::printf("16 MB dump from the simulated reader against a plain 16 MB read-and-write copy,\n"
                "%d samples of %d dumps and %d copies each (%.1f s):\n",
                int(ratios.size()), kRepeatsPerSample, kRepeatsPerSample,
                double(budget.elapsed()) / 1000.0);
    std::printf("ratio dump / copy: median %.2f, quartiles %.2f .. %.2f, %s (target: at most 1.50)\n",
                quantile(ratios, 0.5), quantile(ratios, 0.25), quantile(ratios, 0.75),
                settled(medians) ? "settled" : "NOT settled within the budget");
    return 0;
}

// What one bank of the dump asks of the reader's drive.
bool dumpBank(int bank, uint8_t* buffer)
{
    return cart_write_port(int(proto::kRomBankAddress), uint16_t(bank)) > 0
           && read_dump_rom(int(proto::kRomWindow), buffer, proto::kBankSize) == proto::kBankSize;
}

int syscallsPerBank()
{
    bool found = false;
    captureStdout([&] { found = find_drive("WSC"); });
    if (!found)
        return 1;
    std::map<std::string, long> counts;
    const bool traced = countSyscalls(
        [&] {
            std::unique_ptr<uint8_t[]> buffer(new uint8_t[proto::kBankSize]);
            for (int bank = 0; bank < kTracedBanks; ++bank)
                if (!dumpBank(256 - kTracedBanks + bank, buffer.get()))
                    _exit(3);
        },
        counts);
    if (!traced) {
        std::printf("system calls could not be counted (no ptrace here?)\n");
        return 0;  // the timing above stands on its own
    }
    long total = 0;
    std::printf("system calls of %d banks through the Linux backend:\n", kTracedBanks);
    for (const auto& [name, n] : counts) {
        std::printf("  %-12s %5ld  (%.2f per bank)\n", name.c_str(), n, double(n) / kTracedBanks);
        total += n;
    }
    std::printf("per bank: %.2f system calls; the least a client can do: %d\n"
                "(the direct-I/O alignment was learnt once, by the discovery's first read)\n",
                double(total) / kTracedBanks, kLeastCallsPerBank);
    return 0;
}

int throughLinuxBackend(const QTemporaryDir& dir)
{
    if (!readerDirectory(dir.filePath("reader")))
        return 1;
    double ms = -1;
    captureStdout([&] { ms = dumpOnce(dir.filePath("linux.wsc"), kRomSize); });
    if (ms < 0) {
        std::printf("dump through the Linux backend failed\n");
        return 1;
    }
    std::printf("16 MB dump through the Linux backend (uncached reads, synced commands): "
                "%.1f ms, %.1f MB/s, %.3f ms per bank\n",
                ms, 16.0 / (ms / 1000.0), ms / kBanks);
    return syscallsPerBank();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    if (const int rc = simulatedAgainstPlainCopy(dir))
        return rc;
    return throughLinuxBackend(dir);
}
