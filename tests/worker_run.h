// One cartridge worker against the simulated reader on drive F:, driven
// without a window, its signals recorded in order.
#pragma once

#include "file_content.h"
#include "signal_recorder.h"
#include "sim_backend.h"
#include "worker_end.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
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
    bool run()
    {
        worker.start();
        const bool ended = recorder.waitForVerdict();
        return worker.wait(60000) && ended;
    }

    // The banks selected through port 0xC1, in order.
    QList<int> sramBanks() const
    {
        QList<int> banks;
        for (const sim::Command& c :
             r.reader.commandsOf(proto::kClassCartridge, proto::kCmdWritePort))
            if (c.address == proto::kSramBankAddress)
                banks << c.value;
        return banks;
    }
};

// Save contents in which every byte tells its offset apart.
inline QByteArray patternSave(int size, int seed = 0)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 13 + (i >> 8) * 7 + (i >> 16) * 3 + seed) & 0xFF);
    return data;
}

// A bank's progress report after each of the first `banks` banks.
inline QStringList bankProgress(int banks, int total)
{
    QStringList out;
    for (int i = 1; i <= banks; ++i)
        out << QString("progress:%1/%2").arg(i * 65536).arg(total);
    return out;
}

// The events with the elapsed time of a timing line put as "T", so that a
// list can be compared whole.
inline QStringList withTimeAsT(QStringList events)
{
    static const QRegularExpression time("(time : )\\d+(ms)$");
    for (QString& e : events)
        e.replace(time, "\\1T\\2");
    return events;
}

const QStringList kFailureEnd{"progress:1/1", "error:0"};
const QStringList kSuccessEnd{"progress:1/1", "error:1"};
