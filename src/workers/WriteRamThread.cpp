#include "WriteRamThread.h"

#include "reporting.h"

WriteRamThread::WriteRamThread() = default;

void WriteRamThread::canceled()
{
    isCanceled.store(1);
}

// This operation is not available yet: it must never look like a success.
void WriteRamThread::run()
{
    reporting::finish(this, 0);
}
