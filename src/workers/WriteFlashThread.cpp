#include "WriteFlashThread.h"

#include "reporting.h"

WriteFlashThread::WriteFlashThread() = default;

void WriteFlashThread::canceled()
{
    isCanceled.store(1);
}

// This operation is not available yet: it must never look like a success.
void WriteFlashThread::run()
{
    reporting::finish(this, 0);
}
