#include "syscall_count.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

// The child marks the start and the end of `body` with this call, which
// nothing else in it makes.
constexpr long kMarker = SYS_getppid;

struct Name {
    long number;
    const char* name;
};

// The calls a file client makes; others show by number.
constexpr Name kNames[] = {
    {SYS_openat, "openat"},   {SYS_close, "close"},   {SYS_read, "read"},
    {SYS_pread64, "pread64"}, {SYS_write, "write"},   {SYS_pwrite64, "pwrite64"},
    {SYS_fsync, "fsync"},     {SYS_fdatasync, "fdatasync"}, {SYS_statx, "statx"},
    {SYS_newfstatat, "newfstatat"}, {SYS_fstat, "fstat"}, {SYS_lseek, "lseek"},
    {SYS_fcntl, "fcntl"},     {SYS_fadvise64, "fadvise64"}, {SYS_mmap, "mmap"},
    {SYS_munmap, "munmap"},   {SYS_brk, "brk"},
};

std::string nameOf(long number)
{
    for (const Name& n : kNames)
        if (n.number == number)
            return n.name;
    return "#" + std::to_string(number);
}

[[noreturn]] void runTraced(const std::function<void()>& body)
{
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || raise(SIGSTOP) != 0)
        _exit(2);
    syscall(kMarker);
    body();
    syscall(kMarker);
    // No exit handlers: they belong to the parent's copy of the program.
    _exit(0);
}

using Clock = std::chrono::steady_clock;

// Waits for the child's next stop or end, until `deadline`. `reaped` is set
// when the child has ended and is gone.
bool waitForChild(pid_t child, int& status, Clock::time_point deadline, bool& reaped)
{
    for (;;) {
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child) {
            reaped = WIFEXITED(status) || WIFSIGNALED(status);
            return true;
        }
        if (r < 0) {
            reaped = errno == ECHILD;  // not ours to kill any more
            return false;
        }
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

// Counts the entries between the two markers; true once the child has exited
// normally.
bool traceChild(pid_t child, std::map<std::string, long>& counts, int limitMs, bool& reaped)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    int status = 0;
    if (!waitForChild(child, status, deadline, reaped) || !WIFSTOPPED(status))
        return false;
    if (ptrace(PTRACE_SETOPTIONS, child, nullptr,
               reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL))
        != 0)
        return false;
    int markers = 0;
    int pass = 0;  // signal to hand on to the child
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(intptr_t(pass))) != 0)
            return false;
        pass = 0;
        if (!waitForChild(child, status, deadline, reaped))
            return false;
        if (WIFEXITED(status))
            return WEXITSTATUS(status) == 0 && markers == 2;
        if (WIFSIGNALED(status))
            return false;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info {};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info) <= 0)
            return false;
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        const long number = long(info.entry.nr);
        if (number == kMarker)
            ++markers;
        else if (markers == 1)
            ++counts[nameOf(number)];
    }
}

} // namespace

bool countSyscalls(const std::function<void()>& body, std::map<std::string, long>& counts,
                   int limitMs)
{
    counts.clear();
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        runTraced(body);
    bool reaped = false;
    const bool ok = traceChild(child, counts, limitMs, reaped);
    if (!reaped) {
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    }
    return ok;
}
