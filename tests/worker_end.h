// The end of a fixture whose test started a worker. A test that fails early
// can leave its worker running; the fixture waits for it, within a bound,
// before it frees what the worker uses.
#pragma once

#include <QString>
#include <QThread>
#include <QtTest>

#include <initializer_list>
#include <memory>

// As long as a Gate holds a worker, so that a test that failed before
// opening its gate sees the worker pass it and end.
constexpr int kWorkerEndMs = 60000;

// Waits, at most `ms`, for `worker` to end; one that still runs then fails
// the test function that is running.
inline bool workerEnded(QThread* worker, int ms = kWorkerEndMs)
{
    if (worker->wait(ms))
        return true;
    const QString what = QString("%1 still runs %2 ms after its test")
                             .arg(worker->metaObject()->className())
                             .arg(ms);
    QTest::qFail(qPrintable(what), __FILE__, __LINE__);
    return false;
}

// Frees `parts`, what `workers` use while they run, once they have all ended.
// A worker that does not end fails the test function and keeps `parts`:
// destroying a QThread that still runs aborts the whole test program, and
// freeing what a running worker uses would leave it writing into freed
// memory. So a hang fails one test function, and the others still run.
template <class Parts>
void freeOnceEnded(std::unique_ptr<Parts>& parts, std::initializer_list<QThread*> workers,
                   int ms = kWorkerEndMs)
{
    bool ended = true;
    for (QThread* worker : workers)
        ended = workerEnded(worker, ms) && ended;
    if (!ended)
        (void)parts.release();  // left to the worker, for the rest of the program
}
