// Reading back what the log view shows.
#pragma once

#include <QString>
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

// The line a new tab's log begins with.
inline const QString kStarted = QStringLiteral("Zarvo Driver Series for WS/WSC 1.0 started.");

// What the separator "<hr><br>" leaves: a paragraph break, the rule, the
// empty line.
inline const QStringList kSeparator{QString(), QStringLiteral("<hr>"), QStringLiteral("<br>")};

// How the log closes a run: the verdict's line, then the separator.
inline const QStringList kLogSuccessEnd = QStringList{QStringLiteral(">Success!")} + kSeparator;
inline const QStringList kLogFailureEnd =
    QStringList{QStringLiteral(">Operation failure.")} + kSeparator;
