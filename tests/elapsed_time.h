// Lines that carry the machine's elapsed time, made comparable.
#pragma once

#include <QRegularExpression>
#include <QStringList>

// The lines with the milliseconds of a timing line put as "T", so that a
// list can be compared whole.
inline QStringList withTimeAsT(QStringList lines)
{
    static const QRegularExpression time("(time : )\\d+(ms)$");
    for (QString& line : lines)
        line.replace(time, "\\1T\\2");
    return lines;
}
