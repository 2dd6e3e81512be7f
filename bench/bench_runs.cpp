/*
 * Sets up the benchmarks' reader as three files in a real directory named through ZARVO_DRIVES,
 * and times one ROM dump run by ReadROMThread.
 */
#include "bench_runs.h"

#include "ReadROMThread.h"
#include "file_content.h"
#include "signal_recorder.h"
#include "sim_reader.h"

#include <QDir>
#include <QElapsedTimer>

bool readerDirectory(const QString& root)
{
    QByteArray answer(0x8400, '\0');
    answer.replace(0x8000, 12, "WSC_FIRMWARE");
    if (!QDir().mkpath(root) || !writeContent(root + "/Z-DRIVER.DMP", answer)
        || !writeContent(root + "/DUMP.ROM", sim::Reader::patternRom(16))
        || !writeContent(root + "/CMD.CMD", QByteArray()))
        return false;
    // The variable is set only after all three files are written, so a failed write leaves it
    // unset.
    qputenv("ZARVO_DRIVES", ("F:removable:WSC_BENCH:" + root).toLocal8Bit());
    return true;
}

double dumpOnce(const QString& image, int romSize)
{
    ReadROMThread worker;
    SignalRecorder recorder(&worker, &ReadROMThread::log);
    worker.fileName = image;
    worker.romSize = romSize;
    QElapsedTimer t;
    t.start();
    worker.start();
    // Waits up to ten minutes for one verdict; wait() then holds until the thread ends.
    const bool ended = recorder.waitForVerdict(1, 600000);
    worker.wait();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // Only a last event of "error:1" counts as success; otherwise -1.
    return ended && recorder.events().last() == "error:1" ? ms : -1;
}
