// Using the window as a user would: picking in a combo box, clicking a
// button, and telling whether the WSC tab is idle or busy.
#pragma once

#include "TabWSC.h"

#include <QComboBox>
#include <QList>
#include <QPushButton>
#include <QtTest>

// What QComboBox does when the user picks an item, current or not.
inline void choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

inline void click(QPushButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

// The buttons that start an operation, in the order the tab lays them out.
inline QList<QPushButton*> actionButtons(const TabWSC& t)
{
    return {t.infoButton,  t.dumpButton,     t.readRamButton,
            t.flashButton, t.writeRamButton, t.updateButton};
}

// Idle: the six action buttons on, Cancel off; busy the other way round.
inline bool inState(const TabWSC& t, bool idle)
{
    for (QPushButton* b : actionButtons(t))
        if (b->isEnabled() != idle)
            return false;
    return t.cancelButton->isEnabled() == !idle;
}

inline bool idle(const TabWSC& t)
{
    return inState(t, true);
}

inline bool busy(const TabWSC& t)
{
    return inState(t, false);
}
