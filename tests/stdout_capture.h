// Captures what a call prints on the standard output (the device link's
// diagnostics go there, not to the log).
#pragma once

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>
#include <functional>
#include <unistd.h>

inline QByteArray captureStdout(const std::function<void()>& call)
{
    QTemporaryFile sink;
    if (!sink.open())
        return QByteArray("<no capture file>");
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(sink.handle(), STDOUT_FILENO);
    call();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    sink.seek(0);
    return sink.readAll();
}
