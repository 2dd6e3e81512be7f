// The "Settings" box: what the next cartridge operation uses. The values
// live only while the program runs.
#pragma once

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class SettingWSC : public QGroupBox {
    Q_OBJECT
public:
    explicit SettingWSC(QWidget* parent = nullptr);
    ~SettingWSC() override;

public slots:
    // The setters answer the user's choice in a combo box; an index outside
    // the table concerned changes nothing.
    void setRomSize(int index);
    void setRamSize(int index);
    void setRamType(int index);
    void setFlaType(int index);
    int getRomSize();
    int getRamSize();
    int getRamType();
    int getFlaType();
    bool getCheckType();

public:
    QComboBox* romSizeBox;
    QComboBox* ramTypeBox;
    QComboBox* ramSizeBox;
    QComboBox* burnTypeBox;
    QCheckBox* verifyBox;
    QLabel* romSizeLabel;
    QLabel* ramTypeLabel;
    QLabel* ramSizeLabel;
    QLabel* burnTypeLabel;
    int romSize;  // bytes
    int ramType;  // kSave...
    int ramSize;  // bytes, 0 without save memory
    int flaType;  // BurnType
    QVBoxLayout* labelLayout;
    QVBoxLayout* boxLayout;
    QVBoxLayout* checkLayout;
    QHBoxLayout* rowLayout;
    QVBoxLayout* mainLayout;
};
