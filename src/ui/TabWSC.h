// The "WSC" page: settings, the six action buttons, the log view, the
// progress bar and Cancel. It owns the five workers and receives their
// reports.
#pragma once

#include <QString>
#include <QWidget>

#include <array>

class Console;
struct GameInfo;
class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QThread;
class QVBoxLayout;
class ReadROMThread;
class ReadRamThread;
class SettingWSC;
class UpFWThread;
class WriteFlashThread;
class WriteRamThread;

class TabWSC : public QWidget {
    Q_OBJECT
public:
    explicit TabWSC(QWidget* parent = nullptr);
    ~TabWSC() override;

    // Asked before the window closes. True when nothing runs. A running
    // cartridge operation is asked to stop and the window closes once it has
    // ended; a running firmware update keeps the window open, since cutting
    // it off can leave the reader without firmware.
    bool mayClose();

public slots:
    void push_info();
    void push_read_rom();
    void push_read_ram();
    void push_write_flash();
    void push_write_ram();
    // Hides QWidget::update(): the Update button starts the firmware update.
    void update();
    void info(QString);
    void setProgress(int ile, int max);
    void setEnabledButtons(bool stan);
    void print_error(int err);

public:
    SettingWSC* setting;
    Console* console;
    QProgressBar* progress;
    QPushButton* cancelButton;
    QPushButton* infoButton;
    QPushButton* dumpButton;
    QPushButton* readRamButton;
    QPushButton* flashButton;
    QPushButton* writeRamButton;
    QPushButton* updateButton;
    QVBoxLayout* buttonLayout;
    QHBoxLayout* topLayout;
    QVBoxLayout* consoleLayout;
    QHBoxLayout* bottomLayout;
    QVBoxLayout* mainLayout;
    ReadROMThread* romThread;
    ReadRamThread* ramThread;
    WriteRamThread* writeRamThread;
    WriteFlashThread* flashThread;
    UpFWThread* fwThread;

private:
    std::array<QThread*, 4> cartridgeWorkers() const;
    QThread* runningCartridgeWorker() const;
    void closeIfPending(QThread* worker);
    void setActionButtons(bool enabled);
    // Steps of the Info report.
    void reportFlashChip();
    void reportGame(const GameInfo& game);
    void followCartridge(const GameInfo& game);
    // The chosen file's size for a worker's 32-bit field; false (and a log
    // line) when it does not fit.
    bool narrowFileSize(const QString& name, int* size);
    void startWorker(QThread* worker);
    // Busy state, start, then the line that names the file.
    void launch(QThread* worker, const QString& what, const QString& fileName);

    bool closePending = false;  // a close waits for a cartridge operation to end
};
