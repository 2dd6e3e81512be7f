#include "linux_hid.h"

#include <hidapi.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

// hidapi serves the listing only. Its reads and writes both replace one
// error string kept per device, so a send that overlaps a receive would race
// on it; the reports are moved here on the hidraw node instead, each call
// with its own errno.

namespace platform {

namespace {

constexpr size_t kErrorTextSize = 256;

HidError systemError(int code)
{
    char text[kErrorTextSize] = {};
    // GNU strerror_r: the text may come back in `text` or in a static string.
    const char* message = strerror_r(code, text, sizeof text);
    return HidError{code, message ? message : ""};
}

class HidrawConnection : public HidConnection {
public:
    explicit HidrawConnection(int fd) : fd_(fd) {}
    ~HidrawConnection() override { ::close(fd_); }

    int readReport(uint8_t* report, size_t size, int timeoutMs, HidError& error) override
    {
        if (!report || size < 1) {
            error = systemError(EINVAL);
            return kHidFailed;
        }
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now());
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, left.count() > 0 ? int(left.count()) : 0);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                error = systemError(errno);
                return kHidFailed;
            }
            if (ready == 0)
                return kHidTimedOut;
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
                // The device was unplugged or the node closed under us.
                error = systemError(ENODEV);
                return kHidFailed;
            }
            // hidraw gives a report of an unnumbered device without its id;
            // the id 0 goes in front so every layer sees the same shape.
            const ssize_t got = ::read(fd_, report + 1, size - 1);
            if (got < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    continue;  // woken without a report; the deadline still holds
                error = systemError(errno);
                return kHidFailed;
            }
            if (got == 0)
                return 0;
            report[0] = 0;
            return int(got) + 1;
        }
    }

    int writeReport(const uint8_t* report, size_t size, HidError& error) override
    {
        // The kernel sends the report synchronously and bounds it itself
        // (about 5 s on the USB interrupt or control pipe); a non-blocking
        // node does not change that.
        for (;;) {
            const ssize_t put = ::write(fd_, report, size);
            if (put >= 0)
                return int(put);
            if (errno == EINTR)
                continue;
            error = systemError(errno);
            return kHidFailed;
        }
    }

private:
    int fd_;
};

bool sameIds(const HidIds& a, const HidIds& b)
{
    return a.vendorId == b.vendorId && a.productId == b.productId;
}

class LinuxHid : public Hid {
public:
    explicit LinuxHid(HidSources& sources) : sources_(sources) {}

    std::vector<HidDevice> enumerate() override
    {
        std::vector<HidDevice> devices = sources_.list();
        std::lock_guard<std::mutex> lock(mutex_);
        listed_.clear();
        for (const HidDevice& d : devices)
            listed_.emplace(d.path, HidIds{d.vendorId, d.productId});
        return devices;
    }

    // The listing is only a look at sysfs: a node named there is given to
    // the next device plugged in once the one listed is pulled out. The
    // open node itself says whose it is, and a node that is no longer the
    // device listed counts as not found, so no request meant for the reader
    // reaches another device.
    std::unique_ptr<HidConnection> open(const std::string& path) override
    {
        HidIds expected;
        if (!listedAs(path, expected))
            return nullptr;
        // Non-blocking, so a read that poll announced but another reader of
        // the node took first comes back instead of hanging.
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return nullptr;
        auto connection = std::make_unique<HidrawConnection>(fd);
        HidIds now;
        if (!sources_.identify(fd, now) || !sameIds(now, expected))
            return nullptr;
        return connection;
    }

private:
    bool listedAs(const std::string& path, HidIds& out)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = listed_.find(path);
        if (it == listed_.end())
            return false;
        out = it->second;
        return true;
    }

    HidSources& sources_;
    std::mutex mutex_;
    // The ids of each node as the last listing gave them.
    std::map<std::string, HidIds> listed_;
};

// hidapi's listing and the hidraw driver's own word on a node.
class SystemHidSources : public HidSources {
public:
    std::vector<HidDevice> list() override
    {
        std::vector<HidDevice> devices;
        if (!initialised())
            return devices;
        hid_device_info* list = hid_enumerate(0, 0);
        for (const hid_device_info* d = list; d; d = d->next) {
            if (!d->path)
                continue;
            devices.push_back(HidDevice{d->vendor_id, d->product_id, d->usage_page, d->usage,
                                        d->path});
        }
        hid_free_enumeration(list);
        return devices;
    }

    bool identify(int fd, HidIds& out) override
    {
        hidraw_devinfo info{};
        if (::ioctl(fd, HIDIOCGRAWINFO, &info) != 0)
            return false;
        // The driver hands the ids over as signed 16-bit numbers.
        out = HidIds{info.vendor & kIdMask, info.product & kIdMask};
        return true;
    }

private:
    static constexpr int kIdMask = 0xFFFF;

    bool initialised()
    {
        std::call_once(once_, [this] { ready_ = hid_init() == 0; });
        return ready_;
    }

    std::once_flag once_;
    bool ready_ = false;
};

} // namespace

HidSources& systemHidSources()
{
    static SystemHidSources instance;
    return instance;
}

Hid& linuxHid()
{
    static LinuxHid instance(systemHidSources());
    return instance;
}

std::unique_ptr<Hid> makeLinuxHid(HidSources& sources)
{
    return std::make_unique<LinuxHid>(sources);
}

} // namespace platform
