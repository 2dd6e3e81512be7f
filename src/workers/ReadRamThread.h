/*
 * Declares the save-reading worker. The GUI sets fileName, ramSize and ramType before start(), and
 * run() picks SRAM or EEPROM reading from ramType.
 */
#pragma once

#include <QString>
#include <QThread>

#include <atomic>

class ReadRamThread : public QThread {
    Q_OBJECT
public:
    ReadRamThread();

signals:
    void log(QString);
    void set_progress(int ile, int max);
    void error(int err);

public slots:
    void canceled();

public:
    std::atomic<int> isCanceled{0};
    QString fileName;
    int ramSize = 0;  // bytes
    int ramType = 0;  // 0 none, 1 SRAM, 2 EEPROM
protected:
    void run() override;

private:
    int read_eeprom();
    void read_sram();
};
