// HID devices under the device link, beside the drive Backend: listing the
// present devices, opening one by path, and moving single reports. The Linux
// layer runs unless a test installed a simulated one; nothing above this
// header knows which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One entry of the listing. A device with several top-level usages is listed
// once per usage, all with the same path.
struct HidDevice {
    int vendorId = 0;
    int productId = 0;
    int usagePage = 0;
    int usage = 0;
    std::string path;
};

// Why a transfer failed: the system's error number and its text, handed back
// to the caller of that transfer alone, so that a send and a receive running
// at the same time never see each other's error.
struct HidError {
    long code = 0;
    std::string text;
};

// Results of a read other than a byte count.
constexpr int kHidFailed = -1;
constexpr int kHidTimedOut = -2;

// An open device; closed when destroyed.
class HidConnection {
public:
    virtual ~HidConnection() = default;

    // Waits at most `timeoutMs` for one input report and puts it into
    // `report` as the report id (0 for a device without numbered reports)
    // followed by its payload, at most `size` bytes. Returns the bytes put
    // there, report id included (0 when the report was empty), kHidTimedOut,
    // or kHidFailed with `error` filled.
    virtual int readReport(uint8_t* report, size_t size, int timeoutMs, HidError& error) = 0;

    // Sends one output report, report id first. Returns the bytes the system
    // took, report id included, or kHidFailed with `error` filled. There is no
    // time-out of ours: the call returns when the system has delivered the
    // report or given up on it.
    virtual int writeReport(const uint8_t* report, size_t size, HidError& error) = 0;
};

class Hid {
public:
    virtual ~Hid() = default;
    // Every present HID device; empty when the listing cannot be had.
    virtual std::vector<HidDevice> enumerate() = 0;
    // `path` as the last enumerate() gave it. nullptr when the device cannot
    // be opened for reading and writing, or when the node opened is no
    // longer the device listed there (another took its place after a
    // replug).
    virtual std::unique_ptr<HidConnection> open(const std::string& path) = 0;
};

// The HID layer in use; the Linux one unless a test installed another.
Hid& hid();
// Installs `h` (not owned); nullptr restores the Linux layer.
void setHid(Hid* h);

} // namespace platform
