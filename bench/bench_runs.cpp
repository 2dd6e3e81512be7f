#include "bench_runs.h"

#include "ReadROMThread.h"
#include "signal_recorder.h"
#include "sim_reader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

bool readerDirectory(const QString& root)
{
    QByteArray answer(0x8400, '\0');
    answer.replace(0x8000, 12, "WSC_FIRMWARE");
    if (!QDir().mkpath(root) || !writeFile(root + "/Z-DRIVER.DMP", answer)
        || !writeFile(root + "/DUMP.ROM", sim::Reader::patternRom(16))
        || !writeFile(root + "/CMD.CMD", QByteArray()))
        return false;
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
    const bool ended = recorder.waitForVerdict(1, 600000);
    worker.wait();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return ended && recorder.events().last() == "error:1" ? ms : -1;
}
