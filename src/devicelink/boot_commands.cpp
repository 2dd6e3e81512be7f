#include "boot_commands.h"

#include "boot_protocol.h"
#include "probe_module.h"
#include "protocol.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace {

using Payload = std::array<uint8_t, boot::kPayloadSize>;

// The longest write whose sectors still fit one batch length.
constexpr int kMaxSectorsPerBatch = INT_MAX / proto::kSectorSize;
constexpr int kMaxDriveWrite = kMaxSectorsPerBatch * boot::kMaxSectorPiece;

void put_le(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint32_t get_le(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(at[i]) << (8 * i);
    return value;
}

// ---- HID road --------------------------------------------------------------

Payload request(uint8_t code, uint32_t address)
{
    Payload p{};
    p[boot::kOffRequest] = code;
    put_le(p.data() + boot::kOffHidAddress, address, boot::kHidAddressBytes);
    return p;
}

bool send_request(const Payload& p)
{
    return hid_send(boot::kDeviceIndex, p.data(), boot::kPayloadSize, boot::kTimeoutMs)
        == boot::kPayloadSize;
}

// An answer that came after its time-out waits for the next read and would
// pass for the next request's answer: every report already waiting is read
// off, without waiting, so that a late answer costs only its own step. The
// system keeps no more than this many reports for a reader.
constexpr int kMaxWaitingReports = 64;
constexpr int kNoWaitMs = 0;

void drop_waiting_reports()
{
    Payload stale{};
    for (int i = 0; i < kMaxWaitingReports; ++i) {
        if (hid_recv(boot::kDeviceIndex, stale.data(), boot::kPayloadSize, kNoWaitMs) <= 0)
            return;
    }
}

// The answer to `p`, zero when none came. A request that did not go out
// waits for no answer: a late report of an earlier request would pass for it.
Payload exchange(const Payload& p)
{
    drop_waiting_reports();
    Payload answer{};
    if (send_request(p))
        hid_recv(boot::kDeviceIndex, answer.data(), boot::kPayloadSize, boot::kTimeoutMs);
    return answer;
}

int write_over_hid(uint32_t address, const uint8_t* data, int length)
{
    for (int offset = 0; offset < length; offset += boot::kMaxHidPiece) {
        const int piece = std::min(boot::kMaxHidPiece, length - offset);
        Payload p = request(boot::kReqWrite, address + uint32_t(offset));
        put_le(p.data() + boot::kOffHidPieceLength, uint32_t(piece), 2);
        std::memcpy(p.data() + boot::kOffHidPiece, data + offset, size_t(piece));
        exchange(p);
    }
    return 1;
}

// ---- drive road ------------------------------------------------------------

void compose(uint8_t* sector, uint8_t command, uint32_t address)
{
    sector[proto::kOffClass] = proto::kClassReader;
    sector[proto::kOffCommand] = command;
    put_le(sector + boot::kOffSectorAddress, address, 4);
}

int send_sector(uint8_t command, uint32_t address)
{
    uint8_t sector[proto::kSectorSize] = {};
    compose(sector, command, address);
    return write_command_file(sector, proto::kSectorSize);
}

int write_over_drive(uint32_t address, const uint8_t* data, int length)
{
    if (length == 0)
        return write_command_file(nullptr, 0);
    const int sectors = (length - 1) / boot::kMaxSectorPiece + 1;
    const int batchLength = sectors * proto::kSectorSize;
    std::unique_ptr<uint8_t[]> batch(new (std::nothrow) uint8_t[size_t(batchLength)]());
    if (!batch)
        return 0;
    for (int k = 0; k < sectors; ++k) {
        uint8_t* sector = batch.get() + size_t(k) * proto::kSectorSize;
        const int done = k * boot::kMaxSectorPiece;
        const int piece = std::min(boot::kMaxSectorPiece, length - done);
        compose(sector, boot::kCmdWrite, address + uint32_t(done));
        put_le(sector + boot::kOffSectorPieceLength, uint32_t(piece), 2);
        std::memcpy(sector + boot::kOffSectorPiece, data + done, size_t(piece));
    }
    return write_command_file(batch.get(), batchLength);
}

} // namespace

int boot_erase_page(uint32_t address)
{
    if (!hidMode)
        return send_sector(boot::kCmdErasePage, address);
    exchange(request(boot::kReqErasePage, address));
    return 1;
}

int boot_page_crc(uint32_t address)
{
    if (hidMode) {
        const Payload answer = exchange(request(boot::kReqPageCrc, address));
        return int(get_le(answer.data() + boot::kOffCrcAnswer, 4));
    }
    // Without the request the answer file still holds the last answer, which
    // may be the checksum of another page with the same content.
    if (send_sector(boot::kCmdPageCrc, address) != proto::kSectorSize)
        return 0;
    uint8_t answer[boot::kCrcAnswerSize] = {};
    if (read_response(boot::kCrcAnswerOffset, answer, boot::kCrcAnswerSize) <= 0)
        return 0;
    return int(get_le(answer, boot::kCrcAnswerSize));
}

int boot_write(uint32_t address, const uint8_t* data, int length)
{
    if (length < 0 || (length > 0 && !data))
        return 0;
    if (hidMode)
        return write_over_hid(address, data, length);
    if (length > kMaxDriveWrite)
        return 0;
    return write_over_drive(address, data, length);
}

int boot_update_init()
{
    return send_sector(boot::kCmdUpdateInit, 0);
}

int reboot_device(uint8_t mode)
{
    if (hidMode) {
        Payload p = request(boot::kReqRestart, 0);
        if (mode != boot::kModeApplication)
            put_le(p.data() + boot::kOffRestartValue, boot::kBootloaderRequest, 4);
        send_request(p);
        return 1;
    }
    uint8_t sector[proto::kSectorSize] = {};
    compose(sector, boot::kCmdRestart, 0);
    sector[boot::kOffRestartMode] = mode;
    sector[boot::kOffRestartModeCopy] = mode;
    write_command_file(sector, proto::kSectorSize);
    sector[proto::kOffCommand] = boot::kCmdRestartConfirm;
    return write_command_file(sector, proto::kSectorSize);
}
