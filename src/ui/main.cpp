/*
 * Starts the Qt application with the Fusion style, sets a window icon except on Windows, and
 * installs a translation from the executable's directory. It then shows the dialog for the first
 * command-line argument, or "." when none is given, until the event loop ends.
 */
#include "TabDialog.h"
#include "Translation.h"

#include <QApplication>
#include <QIcon>
#include <QString>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
#ifndef Q_OS_WIN
    // On Windows the executable's icon resource serves the window too.
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/app_16.png"));
    icon.addFile(QStringLiteral(":/icons/app_32.png"));
    QApplication::setWindowIcon(icon);
#endif
    const QString fileName = argc < 2 ? QStringLiteral(".") : QString::fromLocal8Bit(argv[1]);
    const TranslationPaths paths = translationPaths(QCoreApplication::applicationDirPath());
    QTranslator translator;
    installTranslation(&translator, paths);

    TabDialog window(fileName);
    window.show();
    return app.exec();
}
