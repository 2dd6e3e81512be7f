// Records a worker's signals in the order they were emitted, on the worker's
// own thread, and lets the test wait for the verdict. Our own std::mutex and
// condition variable order the worker's writes before the test's reads in a
// way that ThreadSanitizer can see.
#pragma once

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

class SignalRecorder {
public:
    // `log` is the worker's line signal (log, or show for the updater).
    template <class Worker>
    SignalRecorder(Worker* worker, void (Worker::*log)(QString))
    {
        QObject::connect(worker, log, [this](const QString& line) { add("log:" + line); });
        QObject::connect(worker, &Worker::set_progress, [this](int ile, int max) {
            add(QString("progress:%1/%2").arg(ile).arg(max));
        });
        QObject::connect(worker, &Worker::error, [this](int err) {
            add(QString("error:%1").arg(err));
            std::lock_guard<std::mutex> lock(mutex_);
            ++verdicts_;
            done_.notify_all();
        });
    }

    // Waits (at most `ms`) until `count` verdicts in all have arrived.
    bool waitForVerdict(int count = 1, int ms = 60000)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return done_.wait_for(lock, std::chrono::milliseconds(ms),
                              [&] { return verdicts_ >= count; });
    }

    QStringList events() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }

private:
    void add(const QString& event)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.append(event);
    }

    mutable std::mutex mutex_;
    std::condition_variable done_;
    QStringList events_;
    int verdicts_ = 0;
};

// Starts `worker` and waits (bounded) for its `verdicts`-th verdict in all and
// for its end.
inline bool runToVerdict(QThread& worker, SignalRecorder& recorder, int verdicts = 1)
{
    worker.start();
    const bool ended = recorder.waitForVerdict(verdicts);
    return worker.wait(60000) && ended;
}
