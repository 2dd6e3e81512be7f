#include "UpFWThread.h"

#include "reporting.h"

UpFWThread::UpFWThread() = default;

void UpFWThread::canceled()
{
    isCanceled.store(1);
}

// This operation is not available yet: it must never look like a success.
void UpFWThread::run()
{
    reporting::finish(this, 0);
}
