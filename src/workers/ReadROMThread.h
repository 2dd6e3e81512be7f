#pragma once

#include <QString>
#include <QThread>

#include <atomic>

class ReadROMThread : public QThread {
    Q_OBJECT
public:
    ReadROMThread();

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
};
