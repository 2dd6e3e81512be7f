/*
 * Backend sends paths that name a drive letter to virtual drives and every other path to the
 * native file system. A lookup through drive() fails for a letter that is absent or whose reader
 * shows no drive, so type, label, read and write all fail together. Reads and writes log each
 * open. The reader gets only the command file. A write hands its handle's close to
 * closeOnReaderDrive when a close delay is set, and counts it in the shared openFiles_ until that
 * close runs.
 */
#include "sim_backend.h"

#include "native_file.h"
#include "protocol.h"
#include "reader_close.h"

#include <algorithm>
#include <cstring>

namespace sim {

Drive& Backend::addDrive(char letter, platform::DriveType type, const std::string& label,
                         Reader* reader)
{
    auto d = std::make_unique<Drive>();
    d->type = type;
    d->label = label;
    d->reader = reader;
    Drive& ref = *d;
    drives_[letter] = std::move(d);
    return ref;
}

Drive* Backend::drive(char letter)
{
    auto it = drives_.find(letter);
    if (it == drives_.end() || !it->second->present)
        return nullptr;
    const Reader* reader = it->second->reader;
    // A drive that holds a reader counts only while the reader shows it, even if present is set.
    return (reader && !reader->showsDrive()) ? nullptr : it->second.get();
}

uint32_t Backend::logicalDrives()
{
    uint32_t mask = 0;
    // This mask uses onDriveBus rather than showsDrive, so a letter can be listed here while
    // drive() returns null for it; F gives bit 5, 0x20.
    for (const auto& [letter, d] : drives_)
        if (d->present && (!d->reader || d->reader->onDriveBus()))
            mask |= 1u << (letter - 'A');
    return mask;
}

platform::DriveType Backend::driveType(char letter)
{
    Drive* d = drive(letter);
    return d ? d->type : platform::DriveType::NoDrive;
}

bool Backend::volumeLabel(char letter, std::string& label)
{
    Drive* d = drive(letter);
    if (!d || !d->hasLabel)
        return false;
    label = d->label;
    return true;
}

int64_t Backend::readFile(const std::string& path, uint64_t offset, void* buffer,
                          size_t length, bool uncached)
{
    char letter = 0;
    std::string name;
    if (!platform::splitDrivePath(path, letter, name)) {
        return platform::native::readFile(path, offset, buffer, length, uncached);
    }
    Drive* d = drive(letter);
    if (!d)
        return platform::kCannotOpen;
    // Logged only once the drive is found; a missing file on a present drive is still logged.
    accesses.append({letter, name, false});
    if (d->reader)
        return d->reader->readFile(name, offset, buffer, length, uncached);
    auto it = d->files.find(name);
    if (it == d->files.end())
        return platform::kCannotOpen;
    const QByteArray& content = it->second;
    // Reading at or past the end gives 0 bytes, not an error; 10 bytes read from offset 8 with
    // length 4 copy 2.
    if (offset >= uint64_t(content.size()))
        return 0;
    const size_t n = std::min(length, size_t(content.size() - offset));
    std::memcpy(buffer, content.constData() + offset, n);
    return int64_t(n);
}

int64_t Backend::writeWholeFile(const std::string& path, const void* data, size_t length)
{
    char letter = 0;
    std::string name;
    if (!platform::splitDrivePath(path, letter, name))
        return platform::native::writeWholeFile(path, data, length);
    Drive* d = drive(letter);
    if (!d || d->readOnly)
        return platform::kCannotOpen;
    accesses.append({letter, name, true});
    int64_t stored = int64_t(length);
    // Other names on a reader's drive are kept as plain files.
    if (d->reader && name == proto::kCommandFile) {
        stored = d->reader->writeCommandFile(data, length);
        if (stored < 0)
            return platform::kCannotOpen;
    } else {
        d->files[name] = QByteArray(static_cast<const char*>(data), int(length));
    }
    // A close that takes time goes where the Linux backend sends it; one
    // that takes none is over at once, and costs the model nothing.
    if (platform::readerCloseDelay().count() == 0)
        return stored;
    // The counter goes up before the close is handed over. The lambda holds its own shared_ptr, so
    // the close can drop the count after the backend is gone.
    openFiles_->fetch_add(1);
    platform::closeOnReaderDrive([open = openFiles_] { open->fetch_sub(1); },
                                 stored == int64_t(length));
    return stored;
}

} // namespace sim
