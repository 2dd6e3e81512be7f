// One cartridge worker against the simulated reader on drive F:, driven
// without a window, its signals recorded in order.
#pragma once

#include "elapsed_time.h"
#include "file_content.h"
#include "signal_recorder.h"
#include "sim_backend.h"
#include "worker_checks.h"
#include "worker_end.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

template <class Worker>
struct WorkerRun {
    struct Parts {
        sim::ReaderOnDrive r;
        Worker worker;
        SignalRecorder recorder{&worker, &Worker::log};
        QTemporaryDir dir;
    };
    std::unique_ptr<Parts> parts = std::make_unique<Parts>();
    sim::ReaderOnDrive& r = parts->r;
    Worker& worker = parts->worker;
    SignalRecorder& recorder = parts->recorder;
    QTemporaryDir& dir = parts->dir;

    ~WorkerRun() { freeOnceEnded(parts, {&worker}); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Starts the worker with its fields as the test set them and waits
    // (bounded) for its verdict and its end.
    bool run() { return runToVerdict(worker, recorder); }

    QList<int> sramBanks() const { return sramBanksSelected(r.reader); }
};

// Save contents in which every byte tells its offset apart.
inline QByteArray patternSave(int size, int seed = 0)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 13 + (i >> 8) * 7 + (i >> 16) * 3 + seed) & 0xFF);
    return data;
}
