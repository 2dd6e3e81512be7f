// Counts the system calls a piece of code makes: it runs in a child process
// that this one traces with ptrace, so what is counted is what the kernel
// saw, whatever library made the call.
#pragma once

#include <functional>
#include <map>
#include <string>

// System-call name (or "#number" for one without a name here) -> calls made
// by `body`, which runs in a forked child on its one thread. False when the
// child could not be traced or did not finish within `limitMs`.
bool countSyscalls(const std::function<void()>& body, std::map<std::string, long>& counts,
                   int limitMs = 60000);
