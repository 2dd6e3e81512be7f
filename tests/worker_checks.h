// What the worker tests look for: how a run ends, its bank reports, the banks
// the reader was asked to select, the faults that stop a run before it
// touches the cartridge, and the context each line was translated in.
#pragma once

#include "protocol.h"
#include "sim_backend.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QtTest>

constexpr int kBank = 65536;

// How most runs end: the bar's reset, then the verdict.
inline const QStringList kSuccessEnd{"progress:1/1", "error:1"};
inline const QStringList kFailureEnd{"progress:1/1", "error:0"};

// The run failed with `message` as its last line.
inline void verifyFailureEnd(const QStringList& events, const QString& message)
{
    QVERIFY2(events.size() >= 3, qPrintable(events.join('\n')));
    QCOMPARE(events.mid(events.size() - 3), QStringList{"log:" + message} + kFailureEnd);
}

// One report per 64 KB bank, after each of the first `banks` banks: bytes
// done of `total`.
inline QStringList bankProgress(int banks, int total)
{
    QStringList out;
    for (int i = 1; i <= banks; ++i)
        out << QString("progress:%1/%2").arg(i * kBank).arg(total);
    return out;
}

// Banks `first` to `last`, both included; empty when `last` < `first`.
inline QList<int> bankRange(int first, int last)
{
    QList<int> out;
    for (int b = first; b <= last; ++b)
        out << b;
    return out;
}

// The values written to the bank register at `address`, in order.
inline QList<int> bankRegisterWrites(const sim::Reader& reader, uint32_t address)
{
    QList<int> banks;
    for (const sim::Command& c : reader.commandsOf(proto::kClassCartridge, proto::kCmdWritePort))
        if (c.address == address)
            banks << c.value;
    return banks;
}

inline QList<int> romBanksSelected(const sim::Reader& reader)
{
    return bankRegisterWrites(reader, proto::kRomBankAddress);
}

// The banks selected through port 0xC1.
inline QList<int> sramBanksSelected(const sim::Reader& reader)
{
    return bankRegisterWrites(reader, proto::kSramBankAddress);
}

// Sets the fault a row names among those that stop a run before it touches
// the cartridge; an empty or other name sets none.
inline void setStartFault(sim::ReaderOnDrive& r, const QString& fault)
{
    if (fault == "no drive")
        r.drive->present = false;
    else if (fault == "firmware")
        r.reader.setFirmwareName("BOOT_LOADER");
    else if (fault == "refuse")
        r.reader.refuseCommandFile = true;
    else if (fault == "torn")
        r.reader.commandFileLimit = 100;
    else if (fault == "bootloader")
        r.reader.setDeviceName("BOOT_WSC_V2");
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
