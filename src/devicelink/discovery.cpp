#include "discovery.h"

#include "cart_module.h"
#include "platform.h"
#include "protocol.h"
#include "sector_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kPrefixLength = 3;
constexpr int kLabelBufferSize = 100;
constexpr char kIdBlockName[] = "WSC_";
constexpr int kIdBlockNameLength = 4;
// The information block counts only when it was read up to here.
constexpr int kInfoBlockIdEnd = proto::kInfoDeviceIdOffset + proto::kDeviceIdSize;

bool label_matches(char letter, const char* prefix)
{
    char label[kLabelBufferSize] = {};
    std::string text;
    if (platform::backend().volumeLabel(letter, text))
        std::memcpy(label, text.data(), std::min(text.size(), sizeof label - 1));
    return std::memcmp(label, prefix, kPrefixLength) == 0;
}

// The reader's firmware name into answerBuffer, cut at 16 characters.
// False when the answer file does not hold even a prefix's worth.
bool read_firmware_name()
{
    const std::string path = cart_module::reader_file(proto::kAnswerFile);
    const int got = read_file_at(path.c_str(), answerBuffer, proto::kBounceSize,
                                 proto::kFirmwareNameOffset);
    if (got < kPrefixLength)
        return false;
    // A name shorter than 16 bytes delivered must not pick up the tail of
    // whatever answerBuffer held before.
    answerBuffer[std::min(got, proto::kFirmwareNameChars)] = 0;
    return true;
}

int no_device_id(uint8_t* id)
{
    std::memset(id, 0, proto::kDeviceIdSize);
    return 0;
}

} // namespace

bool find_drive(const char* prefix)
{
    const uint32_t drives = platform::backend().logicalDrives();
    std::strcpy(drivePath, "A:");
    for (int n = 0; n < 26; ++n) {
        if (!(drives & (1u << n)))
            continue;
        const char letter = char('A' + n);
        drivePath[0] = letter;
        if (platform::backend().driveType(letter) != platform::DriveType::Removable)
            continue;
        if (!label_matches(letter, prefix))
            continue;
        if (!read_firmware_name())
            continue;
        std::printf("FW:%s\n", reinterpret_cast<const char*>(answerBuffer));
        std::fflush(stdout);
        if (std::memcmp(answerBuffer, prefix, kPrefixLength) == 0)
            return true;
    }
    return false;
}

int read_device_id(uint8_t* id)
{
    uint8_t block[proto::kInfoBlockSize] = {};
    const std::string answerPath = cart_module::reader_file(proto::kAnswerFile);
    const int got = read_file_at(answerPath.c_str(), block, sizeof block, proto::kInfoBlockOffset);

    if (std::memcmp(block, kIdBlockName, kIdBlockNameLength) == 0) {
        // A block cut short before the ID's end would key the flash writes
        // with the zeros it was cleared to.
        if (got < kInfoBlockIdEnd)
            return no_device_id(id);
        std::memcpy(id, block + proto::kInfoDeviceIdOffset, proto::kDeviceIdSize);
        return 1;
    }

    // The get-ID sector is built over the block just read: its parameter
    // bytes are don't-care for the reader.
    block[proto::kOffClass] = proto::kClassReader;
    block[proto::kOffCommand] = proto::kCmdGetId;
    sector_io::stamp_batch(block, proto::kSectorSize);
    const std::string commandPath = cart_module::reader_file(proto::kCommandFile);
    // Without the command the answer area still holds an earlier answer:
    // taken for the ID, it would key the flash writes wrongly.
    if (write_file_all(commandPath.c_str(), block, proto::kSectorSize) != proto::kSectorSize)
        return no_device_id(id);

    const int answered = read_file_at(answerPath.c_str(), answerBuffer, proto::kBounceSize,
                                      proto::kAnswerOffset);
    // Only a whole ID counts: a failed or short answer read gives an all-zero
    // ID and 0, never the tail of an earlier answer.
    if (answered < proto::kDeviceIdSize)
        return no_device_id(id);
    std::memcpy(id, answerBuffer, proto::kDeviceIdSize);
    return answered;
}

bool reader_drive_present()
{
    // An open without a transfer: the drive layer refuses it once the
    // letter no longer shows the reader's device.
    uint8_t none = 0;
    const std::string path = cart_module::reader_file(proto::kAnswerFile);
    return platform::backend().readFile(path, proto::kAnswerOffset, &none, 0, true)
           != platform::kCannotOpen;
}
