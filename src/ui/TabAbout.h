// The "About" page: a fixed description of the program.
#pragma once

#include <QWidget>

class QFileInfo;
class QGroupBox;
class QLabel;
class QVBoxLayout;

class TabAbout : public QWidget {
    Q_OBJECT
public:
    // The file information is taken for the interface's sake; the page
    // shows nothing of it.
    explicit TabAbout(const QFileInfo& fileInfo, QWidget* parent = nullptr);
    ~TabAbout() override;

private:
    QVBoxLayout* mainLayout;
    QGroupBox* groupBox;
    QLabel* titleLabel;
    QLabel* descriptionLabel;
    QLabel* linkLabel;
    QVBoxLayout* groupLayout;
};
