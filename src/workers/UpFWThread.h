#pragma once

#include <QString>
#include <QThread>

#include <atomic>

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
};
