/*
 * Holds the reader's drive path and the shared bounce buffer, and maps each file operation onto
 * sector_io or the platform output files, building reader paths as "X:\NAME" from drivePath. A
 * null path or handle returns 0 or nullptr without reaching the lower layers.
 */
#include "cart_module.h"

#include "protocol.h"
#include "sector_io.h"

#include <cstdio>

// Stays "A:" until find_drive writes the letter of the drive it found; every reader_file path uses
// it.
char drivePath[3] = "A:";
uint8_t answerBuffer[1024] = {};
static_assert(sizeof(answerBuffer) == proto::kBounceSize, "the bounce is one 1024-byte read");

namespace cart_module {

std::string reader_file(const char* name)
{
    // A zeroed 260-byte buffer, formatted with a bound, as on the original
    // path API: the result is always terminated.
    char path[260] = {};
    std::snprintf(path, sizeof path, "%s\\%s", drivePath, name);
    return path;
}

} // namespace cart_module

int write_command_batch(uint8_t* buffer, int length)
{
    return sector_io::write_batch(cart_module::reader_file(proto::kCommandFile), buffer, length);
}

int read_dmp(int offset, void* buffer, int length)
{
    // Both readers give answerBuffer to read_bounced as its bounce, so they share it with
    // find_drive and read_device_id, which leave their answers there.
    return sector_io::read_bounced(cart_module::reader_file(proto::kAnswerFile), offset,
                                   static_cast<uint8_t*>(buffer), length, answerBuffer,
                                   proto::kBounceSize);
}

int read_dump_rom(int offset, void* buffer, int length)
{
    return sector_io::read_bounced(cart_module::reader_file(proto::kMemoryFile), offset,
                                   static_cast<uint8_t*>(buffer), length, answerBuffer,
                                   proto::kBounceSize);
}

int read_file_at(const char* path, void* buffer, int length, int offset)
{
    if (!path)
        return 0;
    return sector_io::read_uncached(path, buffer, length, offset);
}

int write_file_all(const char* path, const void* buffer, int length)
{
    return path ? sector_io::write_whole(path, buffer, length) : 0;
}

platform::OutputFile* create_file(const char* path)
{
    return path ? platform::createOutput(path) : nullptr;
}

int write_to_file(platform::OutputFile* handle, const void* buffer, int length)
{
    // Non-positive lengths return before writing, so the size_t cast never sees a negative value.
    if (!handle || !buffer || length <= 0)
        return 0;
    return int(platform::writeOutput(handle, buffer, size_t(length)));
}

int close_file(platform::OutputFile* handle)
{
    return platform::keepOutput(handle) ? 1 : 0;
}

void discard_file(platform::OutputFile* handle)
{
    platform::dropOutput(handle);
}
