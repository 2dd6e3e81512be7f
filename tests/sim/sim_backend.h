// Virtual drives for the device link: each has a letter, a type, a label,
// can be present or gone, read-only, and may hold a simulated reader or a
// few plain files. Paths that name no drive are the test's own files and go
// to the real file system.
#pragma once

#include "platform.h"
#include "sim_hid.h"
#include "sim_reader.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace sim {

struct Drive {
    platform::DriveType type = platform::DriveType::Removable;
    std::string label;
    bool hasLabel = true;          // false: the label query fails
    std::atomic<bool> present{true};
    bool readOnly = false;         // no file can be created on it
    Reader* reader = nullptr;      // not owned
    std::map<std::string, QByteArray> files;  // plain files, by name
};

struct Access {
    char drive;
    std::string file;
    bool write;
};

class Backend : public platform::Backend {
public:
    // Adds (or replaces) drive `letter`.
    Drive& addDrive(char letter, platform::DriveType type, const std::string& label,
                    Reader* reader = nullptr);
    Drive* drive(char letter);

    uint32_t logicalDrives() override;
    platform::DriveType driveType(char letter) override;
    bool volumeLabel(char letter, std::string& label) override;
    int64_t readFile(const std::string& path, uint64_t offset, void* buffer, size_t length,
                     bool uncached) override;
    int64_t writeWholeFile(const std::string& path, const void* data, size_t length) override;

    // Every open of a file on a virtual drive, in order.
    QList<Access> accesses;

    // Files written on a virtual drive whose handle is not yet closed.
    int openFiles() const { return openFiles_->load(); }

private:
    std::map<char, std::unique_ptr<Drive>> drives_;
    // Shared with the closes still to come, which may outlive the backend.
    std::shared_ptr<std::atomic<int>> openFiles_ = std::make_shared<std::atomic<int>>(0);
};

// Installs a simulated backend and a simulated HID layer (`h`, or one
// without devices, so that no test reaches the machine's own HID devices)
// for the lifetime of the object.
class Installed {
public:
    explicit Installed(Backend& b, Hid* h = nullptr) : hid_(b, h ? *h : noHid_) {}
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    struct Both {
        Both(Backend& b, Hid& h) : hid(h) { platform::setBackend(&b); }
        ~Both() { platform::setBackend(nullptr); }
        HidInstalled hid;
    };
    Hid noHid_;
    Both hid_;
};

// A reader on removable drive F: labelled "WSC_READER", installed as the
// backend for the fixture's lifetime, with a HID layer where the test may
// add the reader's HID face.
struct ReaderOnDrive {
    explicit ReaderOnDrive(char letter = 'F', const std::string& label = "WSC_READER")
    {
        drive = &backend.addDrive(letter, platform::DriveType::Removable, label, &reader);
    }
    Reader reader;
    Backend backend;
    Hid hid;
    Drive* drive = nullptr;
    Installed installed{backend, &hid};
};

} // namespace sim
