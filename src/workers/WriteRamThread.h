#pragma once

#include <QString>
#include <QThread>

#include <atomic>

class WriteRamThread : public QThread {
    Q_OBJECT
public:
    WriteRamThread();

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
    int fileSize = 0;     // bytes of the chosen file
protected:
    void run() override;

private:
    int write_eeprom();
    void write_sram();
};
