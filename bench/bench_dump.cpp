// How much the driver adds to a ROM dump: 16 MB dumped from the simulated
// reader against the same 16 MB copied as carefully as the dump keeps its
// file (beside the target, synced, renamed over it, the folder synced),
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
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// Writes all of `data` to `fd`; false on an error.
bool writeAll(int fd, const char* data, ssize_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, size_t(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= n;
    }
    return true;
}

// A careful copy, durable as the dump's own file: written beside the target
// under another name, synced, renamed over the target, and the folder
// synced, so that a crash leaves either the old file or the whole new one.
double copyOnce(const QString& from, const QString& to)
{
    QElapsedTimer t;
    t.start();
    const QByteArray target = QFile::encodeName(to);
    const QByteArray beside = QFile::encodeName(QFileInfo(to).path() + "/.copy.part");
    const QByteArray folder = QFile::encodeName(QFileInfo(to).path());
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(beside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    QByteArray chunk(kChunk, '\0');
    ssize_t n = 0;
    while (ok && (n = ::read(in, chunk.data(), kChunk)) > 0)
        ok = writeAll(out, chunk.constData(), n);
    ok = ok && n == 0 && ::fsync(out) == 0;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    ok = ok && ::rename(beside.constData(), target.constData()) == 0;
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0)
        ::close(dir);
    if (!ok)
        ::unlink(beside.constData());
    return ok ? double(t.nsecsElapsed()) / 1e6 : -1;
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

int simulatedAgainstCarefulCopy(const QTemporaryDir& dir)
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
    const std::function<double()> carefulCopy = [&] { return copyOnce(source, copy); };

    std::vector<double> ratios;
    std::vector<double> medians;
    QElapsedTimer budget;
    bool failed = false;
    // Every dump prints the firmware name it found; those lines are no figures.
    captureStdout([&] {
        dump();  // warm-up of both paths
        carefulCopy();
        budget.start();
        while (!failed && int(ratios.size()) < kMaxSamples && budget.elapsed() < kBudgetMs) {
            for (int i = 0; i < kBatch && !failed; ++i) {
                // Alternating the order keeps a drift of the machine out of the ratio.
                const bool dumpFirst = ratios.size() % 2 == 0;
                const double first = repeated(kRepeatsPerSample, dumpFirst ? dump : carefulCopy);
                const double second = repeated(kRepeatsPerSample, dumpFirst ? carefulCopy : dump);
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
        std::printf("simulated dump or careful copy failed\n");
        return 1;
    }
    std::printf("16 MB dump from the simulated reader against a 16 MB copy that is written beside\n"
                "its target, synced, renamed over it and its folder synced, as the dump's is,\n"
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
    if (const int rc = simulatedAgainstCarefulCopy(dir))
        return rc;
    return throughLinuxBackend(dir);
}
