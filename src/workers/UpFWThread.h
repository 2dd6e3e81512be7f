#pragma once

#include <QString>
#include <QThread>

#include <atomic>

// Busy-waits `ms` milliseconds on the calling thread (no sleep, no events);
// 0 or less returns after the first reading.
void delay_ms(int ms);

class UpFWThread : public QThread {
    Q_OBJECT
public:
    UpFWThread();

signals:
    void show(QString);
    void set_progress(int ile, int max);
    void error(int err);

public slots:
    void canceled();

public:
    std::atomic<int> isCanceled{0};
protected:
    void run() override;

private:
    bool needsUpdate(const QString& name);
    void restartIntoBootloader();
    bool bootloaderSupported() const;
    bool writeFirmware();
    bool writePage(int k);
    void stop(const QString& message, int verdict);
};
