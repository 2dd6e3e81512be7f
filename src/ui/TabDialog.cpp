/*
 * Builds the main dialog with the WSC tab first and the About tab second, and lets the WSC tab
 * refuse a request to close.
 */
#include "TabDialog.h"

#include "TabAbout.h"
#include "TabWSC.h"

#include <QFileInfo>
#include <QTabWidget>
#include <QVBoxLayout>

QString buildDate()
{
    // __DATE__ is the date on which the compiler built this file.
    return QStringLiteral(__DATE__);
}

TabDialog::TabDialog(const QString& fileName, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Zarvo Driver 1.0 build - ") + buildDate());
    const QFileInfo fileInfo(fileName);
    tabWidget = new QTabWidget;
    tabWidget->addTab(new TabWSC, tr("WSC"));
    tabWidget->addTab(new TabAbout(fileInfo), tr("About"));
    QVBoxLayout* layout = new QVBoxLayout;
    layout->addWidget(tabWidget);
    setLayout(layout);
}

TabDialog::~TabDialog() = default;

void TabDialog::reject()
{
    // QDialog's close event also comes through reject().
    auto* wsc = qobject_cast<TabWSC*>(tabWidget->widget(0));
    // Index 0 is the WSC tab because it was added first. When that tab refuses, the dialog stays
    // open.
    if (wsc && !wsc->mayClose())
        return;
    QDialog::reject();
}
