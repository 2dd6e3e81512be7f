/*
 * Builds the settings group: four combo boxes, each filled from a SizeEntry table, and a verify
 * check box. The chosen values are kept in public members, which the getters return. A user's
 * choice reaches the setters through the boxes' activated signals, and the setters map the item
 * index to that table row's value. Choosing a RAM type refills the RAM size box from that type's
 * table.
 */
#include "SettingWSC.h"

#include "SizeEntry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Lists the table's rows in the box with the first one current, and gives
// that row's value for the field the box stands for.
template <std::size_t N>
int offer(QComboBox* box, const std::array<SizeEntry, N>& table)
{
    // Each row is inserted at its own index, which keeps each item index in step with its table
    // row for rowAt.
    for (const SizeEntry& row : table)
        box->insertItem(row.index, QString::fromLatin1(row.name));
    box->setCurrentIndex(0);
    return table[0].value;
}

} // namespace

SettingWSC::SettingWSC(QWidget* parent)
    : QGroupBox(tr("Settings"), parent)
{
    labelLayout = new QVBoxLayout;
    boxLayout = new QVBoxLayout;
    checkLayout = new QVBoxLayout;
    rowLayout = new QHBoxLayout;
    mainLayout = new QVBoxLayout;

    // Creation order is also the keyboard focus order.
    romSizeLabel = new QLabel(tr("ROM SIZE:"), this);
    ramTypeLabel = new QLabel(tr("RAM TYPE:"), this);
    ramSizeLabel = new QLabel(tr("RAM SIZE:"), this);
    burnTypeLabel = new QLabel(tr("BURN TYPE:"), this);
    romSizeBox = new QComboBox(this);
    ramTypeBox = new QComboBox(this);
    ramSizeBox = new QComboBox(this);
    burnTypeBox = new QComboBox(this);
    verifyBox = new QCheckBox(tr("Verify the data after writing"), this);

    labelLayout->addWidget(romSizeLabel);
    labelLayout->addWidget(ramSizeLabel);
    labelLayout->addWidget(ramTypeLabel);
    labelLayout->addWidget(burnTypeLabel);
    boxLayout->addWidget(romSizeBox);
    boxLayout->addWidget(ramSizeBox);
    boxLayout->addWidget(ramTypeBox);
    boxLayout->addWidget(burnTypeBox);
    checkLayout->addWidget(verifyBox);
    rowLayout->addLayout(labelLayout);
    rowLayout->addLayout(boxLayout);
    mainLayout->addLayout(rowLayout);
    mainLayout->addLayout(checkLayout);
    setLayout(mainLayout);

    romSize = offer(romSizeBox, romSizeTable);
    ramType = offer(ramTypeBox, ramTypeTable);
    // Fills the RAM size box and sets ramSize from the first row's value.
    setRamType(ramType);
    flaType = offer(burnTypeBox, burnTypeTable);

    // activated fires only on a user's choice, never on setCurrentIndex or clear, so refilling a
    // box from code calls no setter.
    connect(romSizeBox, SIGNAL(activated(int)), this, SLOT(setRomSize(int)));
    connect(ramSizeBox, SIGNAL(activated(int)), this, SLOT(setRamSize(int)));
    connect(ramTypeBox, SIGNAL(activated(int)), this, SLOT(setRamType(int)));
    connect(burnTypeBox, SIGNAL(activated(int)), this, SLOT(setFlaType(int)));
}

SettingWSC::~SettingWSC() = default;

void SettingWSC::setRomSize(int index)
{
    if (const SizeEntry* row = rowAt(romSizeTable, index))
        romSize = row->value;
}

void SettingWSC::setRamSize(int index)
{
    const SizeEntry* row = nullptr;
    // Without save memory neither table applies, and ramSize stays 0. Example: with SRAM, index 2
    // gives 0x20000 bytes.
    if (ramType == kSaveSram)
        row = rowAt(sramSizeTable, index);
    else if (ramType == kSaveEeprom)
        row = rowAt(eepromSizeTable, index);
    if (row)
        ramSize = row->value;
}

void SettingWSC::setRamType(int index)
{
    // An out-of-range index returns before the box is cleared, so the type, the size and the box
    // stay as they were.
    if (!rowAt(ramTypeTable, index))
        return;
    ramType = index;
    ramSizeBox->clear();
    // Without save memory the box shows a single NONE item, so it is never left empty.
    if (index == kSaveNone) {
        ramSizeBox->insertItem(0, tr("NONE"));
        ramSizeBox->setCurrentIndex(0);
        ramSize = 0;
    } else if (index == kSaveSram) {
        ramSize = offer(ramSizeBox, sramSizeTable);
    } else {
        ramSize = offer(ramSizeBox, eepromSizeTable);
    }
}

void SettingWSC::setFlaType(int index)
{
    if (const SizeEntry* row = rowAt(burnTypeTable, index))
        flaType = row->value;
}

int SettingWSC::getRomSize() { return romSize; }
int SettingWSC::getRamSize() { return ramSize; }
int SettingWSC::getRamType() { return ramType; }
int SettingWSC::getFlaType() { return flaType; }
// Read from the check box on each call. A partly checked state counts as off.
bool SettingWSC::getCheckType() { return verifyBox->checkState() == Qt::Checked; }
