// Closing the files written on the reader's drive. A desktop mounts the
// reader's FAT drive with the option `flush`, under which the system sleeps
// a tenth of a second in the close of every file that was open for writing,
// whatever was written and even after an fsync: the thread that closes
// waits, long after the reader has its data.
#pragma once

#include <chrono>
#include <functional>

namespace platform {

// Gives back the handle of a file written on the reader's drive: `release`
// closes it. `dataOnDevice` tells that an fsync put everything written on
// the device.
void closeOnReaderDrive(std::function<void()> release, bool dataOnDevice);

// For tests and benchmarks: every close of a file written on the reader's
// drive takes `delay` longer, as it does on a mount with `flush`. Zero, the
// default, adds nothing.
void setReaderCloseDelay(std::chrono::milliseconds delay);

} // namespace platform
