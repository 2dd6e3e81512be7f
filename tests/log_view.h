// Reading back what the log view shows.
#pragma once

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

// The log's paragraphs as the document holds them: text as it stands (an
// empty paragraph as ""), a horizontal rule as "<hr>", a line break of its
// own as "<br>".
inline QStringList logLines(const QTextEdit* view)
{
    QStringList out;
    const QTextDocument* doc = view->document();
    for (QTextBlock b = doc->begin(); b != doc->end(); b = b.next()) {
        const bool rule = b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        if (rule && b.text().isEmpty())
            out << QStringLiteral("<hr>");
        else if (b.text() == QString(QChar(QChar::LineSeparator)))
            out << QStringLiteral("<br>");
        else
            out << b.text();
    }
    return out;
}

// What the separator "<hr><br>" leaves: a paragraph break, the rule, the
// empty line.
inline const QStringList kSeparator{QString(), QStringLiteral("<hr>"), QStringLiteral("<br>")};
