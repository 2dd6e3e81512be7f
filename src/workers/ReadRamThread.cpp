#include "ReadRamThread.h"

#include "reporting.h"

ReadRamThread::ReadRamThread() = default;

void ReadRamThread::canceled()
{
    isCanceled.store(1);
}

// This operation is not available yet: it must never look like a success.
void ReadRamThread::run()
{
    reporting::finish(this, 0);
}
