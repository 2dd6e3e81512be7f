/*
 * Builds the About page: a group box with the title, a documentation link and a description. None
 * of it comes from the file information passed in.
 */
#include "TabAbout.h"

#include "build_config.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

TabAbout::TabAbout(const QFileInfo&, QWidget* parent)
    : QWidget(parent)
{
    mainLayout = new QVBoxLayout(this);
    groupBox = new QGroupBox(tr("Zarvo Cartridge Driver/Dumper"), this);
    groupLayout = new QVBoxLayout(groupBox);

    titleLabel = new QLabel(tr("Wonderswan Cartridge Dumper"), groupBox);
    groupLayout->addWidget(titleLabel);

    // %1 appears twice and arg fills both. Escaping keeps characters of the address from breaking
    // the anchor's markup.
    linkLabel = new QLabel(tr("Documentation: <a href=\"%1\">%1</a>")
                               .arg(QStringLiteral(ZARVO_DOC_URL).toHtmlEscaped()),
                           groupBox);
    linkLabel->setOpenExternalLinks(true);
    groupLayout->addWidget(linkLabel);

    descriptionLabel = new QLabel(groupBox);
    // Plain text, so the description is never read as markup and its line breaks show as written.
    descriptionLabel->setTextFormat(Qt::PlainText);
    descriptionLabel->setText(
        tr("This program and device, called set, enables to:\n"
           "- make game backups from owned cartridges and play them on PC,\n"
           "- transfer game saves between cartridge and PC,\n"
           "- test written by yourself games directly on console \n"
           "  (rewritable cartridge required).\n"));
    groupLayout->addWidget(descriptionLabel);

    mainLayout->addWidget(groupBox);
}

TabAbout::~TabAbout() = default;
