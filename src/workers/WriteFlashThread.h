#pragma once

#include <QString>
#include <QThread>

#include <atomic>

class RunClock;

class WriteFlashThread : public QThread {
    Q_OBJECT
public:
    WriteFlashThread();
    // The clock the run times its erase and bank writes with; the system's
    // monotonic clock unless a test gives its own (not owned). Set before
    // start().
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
    bool verify = false;  // read back and compare after writing
    bool stable = false;  // stable write mode whatever the flash chip
    int fileSize = 0;     // bytes of the chosen file
protected:
    void run() override;

private:
    const RunClock* clock_ = nullptr;
};
