// What the benchmarks share: the reader's files in a real directory and a
// timed ROM dump.
#pragma once

#include <QString>

// The reader's three files in `root`, named by ZARVO_DRIVES as drive F:.
bool readerDirectory(const QString& root);

// Milliseconds of one dump of `romSize` bytes into `image`; negative when it
// failed.
double dumpOnce(const QString& image, int romSize);
