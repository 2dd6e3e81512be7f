// The probe module's HID transport: the list of open devices and single
// reports moved through the platform's HID layer.
#include "probe_module.h"

#include "boot_protocol.h"
#include "hid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// Opened by the last hid_open; a transfer names a device by its index here.
std::vector<std::unique_ptr<platform::HidConnection>> openDevices;

// A receive and a send may run at the same time, two receives (or two
// sends) may not.
std::mutex rxLock;
std::mutex txLock;

// Each thread's last failed transfer, so an overlapping send and receive
// never print each other's error.
thread_local platform::HidError lastError;

bool matches(int filter, int value)
{
    return filter <= 0 || filter == value;
}

// The report id and `length` payload bytes must fit the report buffer.
bool fits(const void* buffer, int length)
{
    if (length < 0 || length > boot::kReportBufferSize - boot::kReportIdSize)
        return false;
    return buffer || length == 0;
}

platform::HidConnection* device(int deviceIndex)
{
    if (deviceIndex < 0 || size_t(deviceIndex) >= openDevices.size())
        return nullptr;
    return openDevices[size_t(deviceIndex)].get();
}

int fail(const platform::HidError& error)
{
    lastError = error;
    print_last_error();
    return -1;
}

} // namespace

int hid_open(int maxDevices, int vendorId, int productId, int usagePage, int usage)
{
    openDevices.clear();
    if (maxDevices < 1)
        return 0;
    // A device with several top-level usages is listed once for each.
    std::set<std::string> tried;
    for (const platform::HidDevice& d : platform::hid().enumerate()) {
        if (!matches(vendorId, d.vendorId) || !matches(productId, d.productId)
            || !matches(usagePage, d.usagePage) || !matches(usage, d.usage))
            continue;
        if (!tried.insert(d.path).second)
            continue;
        std::unique_ptr<platform::HidConnection> connection = platform::hid().open(d.path);
        if (!connection)
            continue;
        openDevices.push_back(std::move(connection));
        if (openDevices.size() >= size_t(maxDevices))
            break;
    }
    return int(openDevices.size());
}

int hid_recv(int deviceIndex, void* buffer, int length, int timeoutMs)
{
    if (!fits(buffer, length))
        return -1;
    platform::HidConnection* connection = device(deviceIndex);
    if (!connection)
        return -1;
    uint8_t report[boot::kReportBufferSize];
    platform::HidError error;
    int got = 0;
    {
        std::lock_guard<std::mutex> hold(rxLock);
        got = connection->readReport(report, size_t(length) + boot::kReportIdSize, timeoutMs,
                                     error);
    }
    if (got == platform::kHidTimedOut)
        return 0;
    if (got < 0)
        return fail(error);
    if (got == 0)
        return -1;
    const int payload = std::min(got - boot::kReportIdSize, length);
    std::memcpy(buffer, report + boot::kReportIdSize, size_t(payload));
    return payload;
}

int hid_send(int deviceIndex, const void* buffer, int length, int /*timeoutMs*/)
{
    if (!fits(buffer, length))
        return -1;
    platform::HidConnection* connection = device(deviceIndex);
    if (!connection)
        return -1;
    uint8_t report[boot::kReportBufferSize] = {boot::kReportId};
    if (length > 0)
        std::memcpy(report + boot::kReportIdSize, buffer, size_t(length));
    platform::HidError error;
    int put = 0;
    {
        std::lock_guard<std::mutex> hold(txLock);
        put = connection->writeReport(report, size_t(length) + boot::kReportIdSize, error);
    }
    if (put < 0)
        return fail(error);
    if (put == 0)
        return -1;
    return put - boot::kReportIdSize;
}

void print_last_error()
{
    std::printf("err %ld: %s\n", lastError.code, lastError.text.c_str());
    std::fflush(stdout);
}
