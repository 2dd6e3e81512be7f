// The settings group: what a user's choices leave in the fields the
// operations copy, and the tables the combo boxes show.
#include "SettingWSC.h"
#include "SizeEntry.h"
#include "window_driving.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Item texts of box in index order, so a whole table can be compared at once.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Maps the step names to the four combo boxes. An unknown name gives nullptr, which chooseSteps
// turns into false.
QComboBox* boxNamed(SettingWSC& s, const QString& name)
{
    if (name == "rom") return s.romSizeBox;
    if (name == "type") return s.ramTypeBox;
    if (name == "size") return s.ramSizeBox;
    if (name == "burn") return s.burnTypeBox;
    return nullptr;
}

// The field that a choice in box `name` sets.
const int* fieldOf(const SettingWSC& s, const QString& name)
{
    if (name == "rom") return &s.romSize;
    if (name == "type") return &s.ramType;
    if (name == "size") return &s.ramSize;
    if (name == "burn") return &s.flaType;
    return nullptr;
}

// Picks items as "box:index" steps, in order; false at a step naming no box.
bool chooseSteps(SettingWSC& s, const QString& steps)
{
    // SkipEmptyParts turns an empty string into zero steps, so rows with no setup return true at
    // once.
    for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
        const QStringList part = step.split(':');
        QComboBox* box = boxNamed(s, part[0]);
        // A step with no colon, or with more than one, fails here. split always yields part[0], so
        // the lookup before this check stays in range.
        if (!box || part.size() != 2)
            return false;
        // A non-numeric index becomes 0 through toInt.
        choose(box, part[1].toInt());
    }
    return true;
}

} // namespace

class TestSettingWSC : public QObject {
    Q_OBJECT
private slots:
    void initialState();
    void tablesFillTheirBoxes_data();
    void tablesFillTheirBoxes();
    void userChoices_data();
    void userChoices();
    void codeMovesNoField();
    void indexOutsideTableIsIgnored();
    void verifyCountsOnlyWhenChecked_data();
    void verifyCountsOnlyWhenChecked();
    void rowsAndFocusOrder();
};

void TestSettingWSC::initialState()
{
    SettingWSC s;
    QCOMPARE(s.title(), QString("Settings"));
    // The ROM box opens on its first row, whose field value is 524288 bytes.
    QCOMPARE(s.romSizeBox->currentText(), QString("4 Mb"));
    QCOMPARE(s.romSize, 524288);
    QCOMPARE(s.ramTypeBox->currentText(), QString("NONE"));
    QCOMPARE(s.ramType, 0);
    // Until a save type is chosen, the size box lists only NONE and the size is 0.
    QCOMPARE(items(s.ramSizeBox), QStringList{"NONE"});
    QCOMPARE(s.ramSize, 0);
    QCOMPARE(s.burnTypeBox->currentText(), QString("STABLE"));
    QCOMPARE(s.flaType, 0);
    QCOMPARE(s.verifyBox->checkState(), Qt::Unchecked);
    QCOMPARE(s.verifyBox->text(), QString("Verify the data after writing"));
    QCOMPARE(s.getRomSize(), 524288);
    QCOMPARE(s.getRamSize(), 0);
    QCOMPARE(s.getRamType(), 0);
    QCOMPARE(s.getFlaType(), 0);
    QVERIFY(!s.getCheckType());
}

void TestSettingWSC::tablesFillTheirBoxes_data()
{
    // "box:index" steps that bring the box up (and, for a first row, move its
    // field away), the box and its item count, then one of its rows: index,
    // text, and the value that choosing it leaves in the box's field.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    // The field holds bytes and doubles with each row: 4 Mb is 4 × 2^20 bits / 8 = 0x80000. Only
    // the index-0 rows need a setup step, which moves the field off the value that the row then
    // restores.
    QTest::newRow("ROM 0: 4 Mb") << "rom:5" << "rom" << 6 << 0 << "4 Mb" << 0x80000;
    QTest::newRow("ROM 1: 8 Mb") << "" << "rom" << 6 << 1 << "8 Mb" << 0x100000;
    QTest::newRow("ROM 2: 16 Mb") << "" << "rom" << 6 << 2 << "16 Mb" << 0x200000;
    QTest::newRow("ROM 3: 32 Mb") << "" << "rom" << 6 << 3 << "32 Mb" << 0x400000;
    QTest::newRow("ROM 4: 64 Mb") << "" << "rom" << 6 << 4 << "64 Mb" << 0x800000;
    QTest::newRow("ROM 5: 128 Mb") << "" << "rom" << 6 << 5 << "128 Mb" << 0x1000000;
    // type:1 already selects 64 Kbit, so size:4 moves the field away first. 64 Kbit / 8 = 8192 =
    // 0x2000 bytes.
    QTest::newRow("SRAM 0: 64 Kbit") << "type:1 size:4" << "size" << 5 << 0 << "64 Kbit" << 0x2000;
    QTest::newRow("SRAM 1: 256 Kbit") << "type:1" << "size" << 5 << 1 << "256 Kbit" << 0x8000;
    QTest::newRow("SRAM 2: 1 Mbit") << "type:1" << "size" << 5 << 2 << "1 Mbit" << 0x20000;
    QTest::newRow("SRAM 3: 2 Mbit") << "type:1" << "size" << 5 << 3 << "2 Mbit" << 0x40000;
    QTest::newRow("SRAM 4: 4 Mbit") << "type:1" << "size" << 5 << 4 << "4 Mbit" << 0x80000;
    // EEPROM sizes follow the same bits-to-bytes rule: 1 Kbit is 128 bytes and 16 Kbit is 2048.
    QTest::newRow("EEPROM 0: 1 Kbit") << "type:2 size:2" << "size" << 3 << 0 << "1 Kbit" << 128;
    QTest::newRow("EEPROM 1: 8 Kbit") << "type:2" << "size" << 3 << 1 << "8 Kbit" << 1024;
    QTest::newRow("EEPROM 2: 16 Kbit") << "type:2" << "size" << 3 << 2 << "16 Kbit" << 2048;
    // The type box has three rows, and its field keeps the row index itself.
    QTest::newRow("type 0: NONE") << "type:2" << "type" << 3 << 0 << "NONE" << 0;
    QTest::newRow("type 1: SRAM") << "" << "type" << 3 << 1 << "SRAM" << 1;
    QTest::newRow("type 2: EEP") << "" << "type" << 3 << 2 << "EEP" << 2;
    // The burn field likewise keeps the row index: 0 for STABLE, 1 for FAST.
    QTest::newRow("burn 0: STABLE") << "burn:1" << "burn" << 2 << 0 << "STABLE" << 0;
    QTest::newRow("burn 1: FAST") << "" << "burn" << 2 << 1 << "FAST" << 1;
}

void TestSettingWSC::tablesFillTheirBoxes()
{
    QFETCH(QString, before);
    QFETCH(QString, box);
    QFETCH(int, index);
    SettingWSC s;
    // If a setup step names no box, the failing step string is printed.
    QVERIFY2(chooseSteps(s, before), qPrintable(before));
    QComboBox* combo = boxNamed(s, box);
    const int* field = fieldOf(s, box);
    QVERIFY(combo && field);

    QTEST(combo->count(), "count");
    QTEST(combo->itemText(index), "text");
    // Chosen as a user would pick it, the item must leave the row's value in the box's field.
    choose(combo, index);
    QTEST(*field, "value");
}

void TestSettingWSC::userChoices_data()
{
    // "box:index" steps, as the user picks items, then what they leave.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("romSize");
    QTest::addColumn<int>("ramType");
    QTest::addColumn<int>("ramSize");
    QTest::addColumn<int>("flaType");
    QTest::addColumn<QStringList>("sizeItems");
    QTest::addColumn<QString>("sizeShown");

    const QStringList sram{"64 Kbit", "256 Kbit", "1 Mbit", "2 Mbit", "4 Mbit"};
    const QStringList eep{"1 Kbit", "8 Kbit", "16 Kbit"};
    // Choosing SRAM fills the size box and selects its first item, so the size becomes 8192 with
    // no size step.
    QTest::newRow("SRAM") << "type:1" << 524288 << 1 << 8192 << 0 << sram << "64 Kbit";
    QTest::newRow("SRAM then 1 Mbit") << "type:1 size:2" << 524288 << 1 << 131072 << 0 << sram << "1 Mbit";
    QTest::newRow("EEP") << "type:2" << 524288 << 2 << 128 << 0 << eep << "1 Kbit";
    QTest::newRow("EEP then 16 Kbit") << "type:2 size:2" << 524288 << 2 << 2048 << 0 << eep << "16 Kbit";
    // Going back to NONE cuts the size list to its single NONE item and zeroes the size.
    QTest::newRow("NONE after SRAM") << "type:1 size:4 type:0" << 524288 << 0 << 0 << 0
                                     << QStringList{"NONE"} << "NONE";
    // Picking the type already shown still refills the size box, which undoes the 2 Mbit choice.
    QTest::newRow("current type chosen again resets size")
        << "type:1 size:3 type:1" << 524288 << 1 << 8192 << 0 << sram << "64 Kbit";
    // The NONE item can be chosen, and it leaves every field at its start value.
    QTest::newRow("NONE size item") << "size:0" << 524288 << 0 << 0 << 0 << QStringList{"NONE"} << "NONE";
    QTest::newRow("128 Mb") << "rom:5" << 16777216 << 0 << 0 << 0 << QStringList{"NONE"} << "NONE";
    QTest::newRow("FAST") << "burn:1" << 524288 << 0 << 0 << 1 << QStringList{"NONE"} << "NONE";
    QTest::newRow("FAST then STABLE") << "burn:1 burn:0" << 524288 << 0 << 0 << 0 << QStringList{"NONE"} << "NONE";
    // A ROM choice leaves the save type, the size and the size list as they were.
    QTest::newRow("EEP size kept across ROM choice")
        << "type:2 size:1 rom:3" << 4194304 << 2 << 1024 << 0 << eep << "8 Kbit";
}

void TestSettingWSC::userChoices()
{
    QFETCH(QString, steps);
    SettingWSC s;
    QVERIFY2(chooseSteps(s, steps), qPrintable(steps));
    QTEST(s.romSize, "romSize");
    QTEST(s.ramType, "ramType");
    QTEST(s.ramSize, "ramSize");
    QTEST(s.flaType, "flaType");
    QTEST(items(s.ramSizeBox), "sizeItems");
    QTEST(s.ramSizeBox->currentText(), "sizeShown");
}

void TestSettingWSC::codeMovesNoField()
{
    SettingWSC s;
    // Indexes set from code, not through choose, must leave every field and the size list
    // untouched.
    s.romSizeBox->setCurrentIndex(5);
    s.ramTypeBox->setCurrentIndex(1);
    s.ramSizeBox->setCurrentIndex(0);
    s.burnTypeBox->setCurrentIndex(1);
    QCOMPARE(s.romSize, 524288);
    QCOMPARE(s.ramType, 0);
    // Even with the type box on SRAM, the size box was not refilled.
    QCOMPARE(items(s.ramSizeBox), QStringList{"NONE"});
    QCOMPARE(s.ramSize, 0);
    QCOMPARE(s.flaType, 0);
}

void TestSettingWSC::indexOutsideTableIsIgnored()
{
    SettingWSC s;
    // Setting SRAM through the setter does fill the size box, so index 1 then means 32768 bytes.
    s.setRamType(kSaveSram);
    s.setRamSize(1);
    // -1 lies below every table, 6 is one past the six ROM rows, and 100 is beyond all of them.
    for (int bad : {-1, 6, 100}) {
        s.setRomSize(bad);
        s.setRamSize(bad);
        s.setRamType(bad);
        s.setFlaType(bad);
    }
    // No bad index changed any field or the size list, which still holds the five SRAM sizes.
    QCOMPARE(s.romSize, 524288);
    QCOMPARE(s.ramType, 1);
    QCOMPARE(s.ramSize, 32768);
    QCOMPARE(s.ramSizeBox->count(), 5);
    QCOMPARE(s.flaType, 0);
}

void TestSettingWSC::verifyCountsOnlyWhenChecked_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("on");
    QTest::newRow("unchecked") << int(Qt::Unchecked) << false;
    // On a tristate box the partial state counts as unchecked; only Qt::Checked turns verification
    // on.
    QTest::newRow("partially checked") << int(Qt::PartiallyChecked) << false;
    QTest::newRow("checked") << int(Qt::Checked) << true;
}

void TestSettingWSC::verifyCountsOnlyWhenChecked()
{
    QFETCH(int, state);
    SettingWSC s;
    // Tristate is switched on here so that the partial state can be set at all.
    s.verifyBox->setTristate(true);
    s.verifyBox->setCheckState(Qt::CheckState(state));
    QTEST(s.getCheckType(), "on");
}

void TestSettingWSC::rowsAndFocusOrder()
{
    SettingWSC s;
    // On screen RAM SIZE stands above RAM TYPE, each caption beside its box.
    const QList<QWidget*> captions{s.romSizeLabel, s.ramSizeLabel, s.ramTypeLabel, s.burnTypeLabel};
    const QList<QWidget*> boxes{s.romSizeBox, s.ramSizeBox, s.ramTypeBox, s.burnTypeBox};
    const QStringList texts{"ROM SIZE:", "RAM SIZE:", "RAM TYPE:", "BURN TYPE:"};
    // Index i of the caption column and index i of the box column form one row.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(s.labelLayout->itemAt(i)->widget(), captions[i]);
        QCOMPARE(s.boxLayout->itemAt(i)->widget(), boxes[i]);
        QCOMPARE(static_cast<QLabel*>(captions[i])->text(), texts[i]);
    }

    // The keyboard follows creation order, not the rows.
    QList<QWidget*> chain;
    QWidget* w = s.romSizeBox;
    // do-while counts the start widget before stepping. Qt's focus chain is a ring, so the walk
    // ends when it returns to romSizeBox. Only widgets that take Tab focus are kept, which leaves
    // the captions out.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
        w = w->nextInFocusChain();
    } while (w != s.romSizeBox);
    // ramTypeBox comes before ramSizeBox here, although it sits below it on screen.
    const QList<QWidget*> expected{s.romSizeBox, s.ramTypeBox, s.ramSizeBox, s.burnTypeBox, s.verifyBox};
    QCOMPARE(chain, expected);
}

QTEST_MAIN(TestSettingWSC)
#include "tst_setting_wsc.moc"
