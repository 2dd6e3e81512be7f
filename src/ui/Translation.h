// Choosing the program's language: a compiled translation beside the
// executable switches it; Chinese wins over Japanese.
#pragma once

#include <QString>

class QTranslator;

struct TranslationPaths {
    QString chinese;
    QString japanese;
};

// The two files looked for in `dir` (the executable's directory).
TranslationPaths translationPaths(const QString& dir);

// Loads the first file that exists into `translator` and installs it, even
// when the load fails (it then translates nothing). Returns the file
// chosen, or an empty string when neither exists.
QString installTranslation(QTranslator* translator, const TranslationPaths& paths);
