// What the worker tests look for: the reports of a banked run, the ROM banks
// the reader was asked to select, and the context each line was translated in.
#pragma once

#include "protocol.h"
#include "sim_reader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTranslator>

inline const QStringList kFailureEnd{"progress:1/1", "error:0"};

// One report per 64 KB bank: bytes done of `total`.
inline QStringList progressOf(int banks, int total)
{
    QStringList out;
    for (int i = 1; i <= banks; ++i)
        out << QString("progress:%1/%2").arg(i * proto::kBankSize).arg(total);
    return out;
}

// The values written to the ROM bank register, in order.
inline QList<int> romBanksSelected(const sim::Reader& reader)
{
    QList<int> banks;
    for (const sim::Command& c : reader.commandsOf(proto::kClassCartridge, proto::kCmdWritePort))
        if (c.address == proto::kRomBankAddress)
            banks << c.value;
    return banks;
}

// Marks every text with the context it was looked up in.
class ContextMarker : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QString("[%1]%2").arg(context, source);
    }
    bool isEmpty() const override { return false; }
};
