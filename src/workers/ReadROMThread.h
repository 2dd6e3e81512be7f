#pragma once

#include <QString>
#include <QThread>

#include <atomic>

class RunClock;

class ReadROMThread : public QThread {
    Q_OBJECT
public:
    ReadROMThread();
    // The clock the run times the dump with; the system's monotonic clock
    // unless a test gives its own (not owned). Set before start().
    void setClock(const RunClock* clock);

signals:
    void log(QString);
    void set_progress(int ile, int max);
    void error(int err);

public slots:
    void canceled();

public:
    std::atomic<int> isCanceled{0};
    QString fileName;
    int romSize = 0;  // bytes
protected:
    void run() override;

private:
    const RunClock* clock_ = nullptr;
};
