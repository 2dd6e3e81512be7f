// Simulated HID devices under the device link's transport. A device lists
// itself while the firmware behind it is on the bus, passes every output
// report to that firmware and queues the firmware's answers as input
// reports. Faults of the link are settings of the device.
#pragma once

#include "hid.h"

#include <QByteArray>
#include <QList>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace sim {

// The firmware behind a simulated HID device.
class HidFirmware {
public:
    virtual ~HidFirmware() = default;
    // Whether the device shows on the bus now; each call is one look.
    virtual bool onHidBus() = 0;
    // One output report's payload; the answers to queue as input payloads.
    virtual QList<QByteArray> hidRequest(const QByteArray& payload) = 0;
};

struct HidDevice {
    platform::HidDevice info;
    HidFirmware* firmware = nullptr;  // not owned; none: never answers
    int extraUsages = 0;              // listed this many more times, one per further usage

    // Fault settings.
    bool dropAnswers = false;         // answers never arrive: every read times out
    platform::HidError readError;     // code not 0: every read fails with it
    platform::HidError writeError;    // code not 0: every write fails with it
    bool emptyReports = false;        // reads deliver reports of 0 bytes
    // The answers to the next output report whose payload begins with this
    // byte come late: only once the read waiting for them has timed out.
    int lateAnswerTo = -1;
    // A gate: while set, a read stays pending, whatever its time-out, until
    // Hid::releaseReads; it then waits for a report as usual.
    bool holdReads = false;

    // What happened (read them once no transfer runs).
    int opens = 0;
    int openConnections = 0;
    QList<QByteArray> written;        // output reports as the system got them, report id first
    QList<int> readSizes;             // bytes asked of each read
    int maxConcurrentReads = 0;

private:
    friend class Hid;
    friend class HidLink;
    std::deque<QByteArray> input;     // queued input reports, report id first
    std::deque<QByteArray> late;      // input reports still on their way
    int pendingReads = 0;
};

class Hid : public platform::Hid {
public:
    static constexpr int kPayloadSize = 64;

    // A device with the reader's vendor and product id unless changed after.
    HidDevice& addDevice(HidFirmware* firmware, const std::string& path = std::string());

    std::vector<platform::HidDevice> enumerate() override;
    std::unique_ptr<platform::HidConnection> open(const std::string& path) override;

    // Waits up to `timeoutMs` until `count` reads are waiting on `device`.
    bool waitForPendingReads(const HidDevice& device, int count, int timeoutMs);
    // Opens the gate of `device`: its held reads go on.
    void releaseReads(HidDevice& device);

    int enumerations = 0;

private:
    friend class HidLink;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<HidDevice>> devices_;
};

// Installs a simulated HID layer for the lifetime of the object. At its end
// the transport's open devices are closed, so none outlives its simulation.
class HidInstalled {
public:
    explicit HidInstalled(Hid& h) { platform::setHid(&h); }
    ~HidInstalled();
    HidInstalled(const HidInstalled&) = delete;
    HidInstalled& operator=(const HidInstalled&) = delete;
};

} // namespace sim
