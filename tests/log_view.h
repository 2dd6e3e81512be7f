// Reading back what the log view shows.
#pragma once

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

// The log's paragraphs as the user reads them: blank lines left out, a
// horizontal rule written as "<hr>".
inline QStringList logLines(const QTextEdit* view)
{
    QStringList out;
    const QTextDocument* doc = view->document();
    for (QTextBlock b = doc->begin(); b != doc->end(); b = b.next()) {
        if (b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            out << QStringLiteral("<hr>");
        else if (!b.text().trimmed().isEmpty())
            out << b.text();
    }
    return out;
}
