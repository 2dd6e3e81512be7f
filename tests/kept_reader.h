// The simulated reader on drive F: and a directory for a test's files, on
// the heap, so that a fixture can leave them to a worker that does not end
// (freeOnceEnded).
#pragma once

#include "sim_backend.h"
#include "worker_end.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

struct KeptReader {
    struct Parts {
        sim::ReaderOnDrive r;
        QTemporaryDir dir;
    };
    std::unique_ptr<Parts> parts = std::make_unique<Parts>();
    sim::ReaderOnDrive& r = parts->r;
    QTemporaryDir& dir = parts->dir;

    QString path(const QString& name) const { return dir.filePath(name); }
};
