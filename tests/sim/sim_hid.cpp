/*
 * Simulates a HID bus: Hid keeps its devices, enumerate lists those whose firmware is on the bus,
 * and open hands out an HidLink bound to one device. A write on a link records the output report,
 * passes its payload (report id stripped) to the firmware outside the lock, and queues the answers
 * with the report id prefixed, either as input or as late reports. A read first waits for the
 * device's gate, then for input. All device state is guarded by the one bus mutex, and each change
 * notifies the shared condition variable so waiting reads and waitForPendingReads check again.
 */
#include "sim_hid.h"

#include "probe_module.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace sim {

namespace {
constexpr int kReaderVendor = 0x0483;
constexpr int kReaderProduct = 0x5750;
constexpr int kVendorUsagePage = 0xFF00;
constexpr int kFirstUsage = 1;
// Prefixed to every queued answer, so input reports begin with their report id as written ones do.
constexpr char kReportId = 0;
// A held read goes on after this at the latest, so a test that never opens
// the gate fails instead of hanging.
constexpr std::chrono::seconds kLongestHold(60);
} // namespace

class HidLink : public platform::HidConnection {
public:
    HidLink(Hid& bus, HidDevice& device) : bus_(bus), device_(device) {}
    // openConnections therefore counts the links that are still alive.
    ~HidLink() override
    {
        std::lock_guard<std::mutex> hold(bus_.mutex_);
        --device_.openConnections;
    }

    // Faults are checked before any wait, and an empty-report read returns at once without
    // counting as pending.
    int readReport(uint8_t* report, size_t size, int timeoutMs, platform::HidError& error) override
    {
        std::unique_lock<std::mutex> hold(bus_.mutex_);
        device_.readSizes.append(int(size));
        if (device_.readError.code != 0) {
            error = device_.readError;
            return platform::kHidFailed;
        }
        if (device_.emptyReports)
            return 0;
        ++device_.pendingReads;
        device_.maxConcurrentReads = std::max(device_.maxConcurrentReads, device_.pendingReads);
        // Wakes waitForPendingReads so it sees the new count.
        bus_.changed_.notify_all();
        bus_.changed_.wait_for(hold, kLongestHold, [this] { return !device_.holdReads; });
        // The time-out runs only once the gate is open, so a held read can wait far longer than
        // timeoutMs in all.
        const bool arrived = bus_.changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                                    [this] { return !device_.input.empty(); });
        --device_.pendingReads;
        if (!arrived) {
            // The next read then finds these answers already queued.
            arriveLate();
            return platform::kHidTimedOut;
        }
        const QByteArray next = device_.input.front();
        device_.input.pop_front();
        // A longer report is cut to the caller's size; the return is the bytes copied.
        const size_t n = std::min(size, size_t(next.size()));
        std::memcpy(report, next.constData(), n);
        return int(n);
    }

    int writeReport(const uint8_t* report, size_t size, platform::HidError& error) override
    {
        const QByteArray raw(reinterpret_cast<const char*>(report), int(size));
        HidFirmware* firmware = nullptr;
        {
            std::lock_guard<std::mutex> hold(bus_.mutex_);
            device_.written.append(raw);
            if (device_.writeError.code != 0) {
                error = device_.writeError;
                return platform::kHidFailed;
            }
            firmware = device_.firmware;
        }
        // The firmware runs outside the bus lock, as a device answers on its
        // own while the host may be waiting in a read.
        const QList<QByteArray> answers =
            firmware ? firmware->hidRequest(raw.mid(1)) : QList<QByteArray>();
        std::lock_guard<std::mutex> hold(bus_.mutex_);
        // raw[1] is the first payload byte; lateAnswerTo is cleared, so only one report is
        // delayed, e.g. the first whose payload starts with 0x10 when it is 0x10.
        const bool late = raw.size() > 1 && uint8_t(raw[1]) == device_.lateAnswerTo;
        if (late)
            device_.lateAnswerTo = -1;
        // With dropAnswers the firmware still runs; only its answers are lost.
        if (!device_.dropAnswers) {
            for (const QByteArray& payload : answers)
                (late ? device_.late : device_.input).push_back(QByteArray(1, kReportId) + payload);
        }
        bus_.changed_.notify_all();
        return int(size);
    }

private:
    // Under the bus lock: the late answers arrive just after the host gave
    // up waiting for them.
    void arriveLate()
    {
        device_.input.insert(device_.input.end(), device_.late.begin(), device_.late.end());
        device_.late.clear();
    }

    Hid& bus_;
    HidDevice& device_;
};

HidDevice& Hid::addDevice(HidFirmware* firmware, const std::string& path)
{
    std::lock_guard<std::mutex> hold(mutex_);
    auto d = std::make_unique<HidDevice>();
    // The default path numbers devices in the order added: the first is "sim-hid-0".
    d->info = {kReaderVendor, kReaderProduct, kVendorUsagePage, kFirstUsage,
               path.empty() ? "sim-hid-" + std::to_string(devices_.size()) : path};
    d->firmware = firmware;
    devices_.push_back(std::move(d));
    return *devices_.back();
}

std::vector<platform::HidDevice> Hid::enumerate()
{
    std::lock_guard<std::mutex> hold(mutex_);
    ++enumerations;
    std::vector<platform::HidDevice> list;
    for (const auto& d : devices_) {
        // A device without firmware is always listed; one with firmware is asked once per
        // enumeration.
        if (d->firmware && !d->firmware->onHidBus())
            continue;
        // extraUsages 2 lists the device three times, with usages 1, 2 and 3 under one path.
        for (int u = 0; u <= d->extraUsages; ++u) {
            platform::HidDevice entry = d->info;
            entry.usage += u;
            list.push_back(entry);
        }
    }
    return list;
}

std::unique_ptr<platform::HidConnection> Hid::open(const std::string& path)
{
    std::lock_guard<std::mutex> hold(mutex_);
    for (const auto& d : devices_) {
        if (d->info.path != path)
            continue;
        ++d->opens;
        ++d->openConnections;
        d->input.clear();  // a new opener sees only reports from now on
        d->late.clear();
        return std::make_unique<HidLink>(*this, *d);
    }
    // An unknown path opens nothing.
    return nullptr;
}

bool Hid::waitForPendingReads(const HidDevice& device, int count, int timeoutMs)
{
    std::unique_lock<std::mutex> hold(mutex_);
    // False when the time-out passes first.
    return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                             [&] { return device.pendingReads >= count; });
}

void Hid::releaseReads(HidDevice& device)
{
    std::lock_guard<std::mutex> hold(mutex_);
    device.holdReads = false;
    changed_.notify_all();
}

HidInstalled::~HidInstalled()
{
    // Runs before setHid(nullptr), so the transport's devices are closed while the simulated layer
    // is still installed.
    hid_open(0, 0, 0, 0, 0);
    platform::setHid(nullptr);
}

} // namespace sim
