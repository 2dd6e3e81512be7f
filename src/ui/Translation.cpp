/*
 * Builds the two candidate file paths inside a directory and installs the first one that exists.
 * Chinese is checked before Japanese, and at most one translator is installed per call.
 */
#include "Translation.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

TranslationPaths translationPaths(const QString& dir)
{
    return {dir + QStringLiteral("/rombrik_chs.qm"), dir + QStringLiteral("/rombrik_jpn.qm")};
}

QString installTranslation(QTranslator* translator, const TranslationPaths& paths)
{
    for (const QString& path : {paths.chinese, paths.japanese}) {
        if (QFile::exists(path)) {
            translator->load(path, QString(), QString(), QString());
            QCoreApplication::installTranslator(translator);
            return path;
        }
    }
    return QString();
}
