// The program's only window: the "WSC" and "About" tabs.
#pragma once

#include <QDialog>

class QTabWidget;

class TabDialog : public QDialog {
    Q_OBJECT
public:
    explicit TabDialog(const QString& fileName, QWidget* parent = nullptr);
    ~TabDialog() override;

    // The title bar's close button and Escape both end here; while an
    // operation runs the window stays (see TabWSC::mayClose).
    void reject() override;

private:
    QTabWidget* tabWidget;
};

// The date the program was built, as the preprocessor writes it ("Mar  3 2021").
QString buildDate();
