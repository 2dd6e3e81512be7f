// Closing the files written on the reader's drive. A desktop mounts the
// reader's FAT drive with the option `flush`, under which the system sleeps
// a tenth of a second in the close of every file that was open for writing,
// whatever was written and even after an fsync: the thread that closes
// waits, long after the reader has its data. Such closes run here, on
// threads of their own once the data is on the device.
#pragma once

#include <chrono>
#include <functional>

namespace platform {

// At most this many such closes run at once. A dump or a flash bank loop
// has one or two running while the next command crosses the wire, the
// firmware update no more than three, and the Info report's six commands
// follow each other within milliseconds: none of them waits for a slot. The
// erase poll, a command every few milliseconds, may.
constexpr int kReaderClosesAtOnce = 8;

// Gives back the handle of a file written on the reader's drive: `release`
// closes it. With `dataOnDevice` (an fsync put everything written on the
// device) the close runs on a thread of its own and this returns at once,
// unless kReaderClosesAtOnce closes run already: then it waits for one of
// them to end. Otherwise the close runs here.
void closeOnReaderDrive(std::function<void()> release, bool dataOnDevice);

// Waits up to `limit` until every close handed over has ended; false when
// some still runs. The program's exit does the same by itself.
bool drainReaderCloses(std::chrono::milliseconds limit);

// For tests and benchmarks: every close of a file written on the reader's
// drive takes `delay` longer, as it does on a mount with `flush`. Zero, the
// default, adds nothing.
void setReaderCloseDelay(std::chrono::milliseconds delay);
std::chrono::milliseconds readerCloseDelay();

} // namespace platform
