// How much the driver adds to a ROM dump: 16 MB dumped from the simulated
// reader against the same 16 MB copied with a plain read-and-write loop,
// measured in one run; then 16 MB dumped through the Linux backend from
// reader files in a real directory.
#include "ReadROMThread.h"
#include "devicelink.h"
#include "signal_recorder.h"
#include "sim_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRomSize = 16 * 1024 * 1024;
constexpr int kChunk = 65536;
constexpr int kRounds = 5;

// Milliseconds of one dump into `image`; negative when it failed.
double dumpOnce(const QString& image)
{
    ReadROMThread worker;
    SignalRecorder recorder(&worker, &ReadROMThread::log);
    worker.fileName = image;
    worker.romSize = kRomSize;
    QElapsedTimer t;
    t.start();
    worker.start();
    const bool ended = recorder.waitForVerdict(1, 600000);
    worker.wait();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return ended && recorder.events().last() == "error:1" ? ms : -1;
}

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

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

double best(const std::function<double()>& once)
{
    double b = 1e300;
    for (int i = 0; i < kRounds; ++i) {
        const double ms = once();
        if (ms < 0)
            return -1;
        b = std::min(b, ms);
    }
    return b;
}

int simulatedAgainstPlainCopy(const QTemporaryDir& dir)
{
    const QByteArray rom = sim::Reader::patternRom(256);
    const QString source = dir.filePath("source.wsc");
    if (!writeFile(source, rom))
        return 1;

    sim::ReaderOnDrive r;
    r.reader.setRom(rom);
    const QString image = dir.filePath("dump.wsc");
    const QString copy = dir.filePath("copy.wsc");
    dumpOnce(image);  // warm-up of both paths
    copyOnce(source, copy);
    // The model records every command and read; keep only what one round adds.
    const double dumpMs = best([&] {
        r.reader.batches.clear();
        r.reader.commands.clear();
        r.reader.reads.clear();
        r.backend.accesses.clear();
        return dumpOnce(image);
    });
    const double copyMs = best([&] { return copyOnce(source, copy); });
    if (dumpMs < 0 || copyMs < 0) {
        std::printf("simulated dump or plain copy failed\n");
        return 1;
    }
    std::printf("16 MB dump from the simulated reader: %.1f ms (best of %d)\n", dumpMs, kRounds);
    std::printf("16 MB plain read-and-write copy:      %.1f ms (best of %d)\n", copyMs, kRounds);
    std::printf("ratio dump / copy: %.2f (target: at most 1.50)\n", dumpMs / copyMs);
    return 0;
}

int throughLinuxBackend(const QTemporaryDir& dir)
{
    const QString root = dir.filePath("reader");
    QDir().mkpath(root);
    QByteArray answer(0x8400, '\0');
    answer.replace(0x8000, 12, "WSC_FIRMWARE");
    QByteArray memory = sim::Reader::patternRom(16);
    if (!writeFile(root + "/Z-DRIVER.DMP", answer) || !writeFile(root + "/DUMP.ROM", memory)
        || !writeFile(root + "/CMD.CMD", QByteArray()))
        return 1;
    qputenv("ZARVO_DRIVES", ("F:removable:WSC_BENCH:" + root).toLocal8Bit());

    const double ms = dumpOnce(dir.filePath("linux.wsc"));
    if (ms < 0) {
        std::printf("dump through the Linux backend failed\n");
        return 1;
    }
    std::printf("16 MB dump through the Linux backend (uncached reads, synced commands): "
                "%.1f ms, %.1f MB/s\n",
                ms, 16.0 / (ms / 1000.0));
    return 0;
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
