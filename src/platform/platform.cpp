/*
 * Holds the backend in use in one atomic pointer, read on every call, so a test can install or
 * remove its backend between calls. Also turns drive paths and UTF-16 names into the forms the
 * backends take.
 */
#include "platform.h"

#include "linux_backend.h"

#include <QString>

#include <atomic>

namespace platform {

namespace {
std::atomic<Backend*> installed{nullptr};
}

Backend& backend()
{
    Backend* b = installed.load();
    return b ? *b : linuxBackend();
}

void setBackend(Backend* b)
{
    installed.store(b);
}

// Example: "f:\ROM\A.WS" gives 'F' and "ROM/A.WS". "F:" and "F:\" give an empty rest. "F:x" is
// refused.
bool splitDrivePath(const std::string& path, char& letter, std::string& rest)
{
    if (path.size() < 2 || path[1] != ':')
        return false;
    const char c = path[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return false;
    if (path.size() > 2 && path[2] != '\\')
        return false;
    letter = (c >= 'a') ? char(c - 'a' + 'A') : c;
    rest = path.size() > 3 ? path.substr(3) : std::string();
    for (char& ch : rest)
        if (ch == '\\')
            ch = '/';
    return true;
}

std::string fromUtf16(const char16_t* text)
{
    if (!text)
        return std::string();
    return QString::fromUtf16(text).toLocal8Bit().toStdString();
}

} // namespace platform
