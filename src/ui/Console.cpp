/*
 * A read-only log pane in a fixed monospace font on a coloured background. Each print appends a
 * paragraph at the end.
 */
#include "Console.h"

#include <QColor>
#include <QFont>
#include <QPalette>

namespace {
const QColor kBackground(112, 146, 190, 255);
const char* const kSeparator = "<hr><br>";
}

Console::Console(QWidget* parent)
    : QTextEdit(parent)
{
    setMinimumWidth(400);
    setReadOnly(true);
    QPalette palette;  // the application's, with only the text area's background changed
    palette.setColor(QPalette::Base, kBackground);
    setPalette(palette);
    setFont(QFont(QStringLiteral("Courier"), 9));
}

Console::~Console() = default;

void Console::print_line(const QString& text)
{
    append(text);
}

void Console::print_separator()
{
    // A horizontal rule and a line break, appended as a paragraph of their own.
    append(QString::fromLatin1(kSeparator));
}
