#include "swd_engine.h"

#include <algorithm>
#include <vector>

#include "d2xx_loader.h"
#include "osal.h"

namespace TetherLib {

namespace {

using Bytes = std::vector<uint8_t>;

// One queued transfer.
struct TransferRecord {
    uint8_t kind;  // 0 write, 1 read
    uint8_t apNotDp;
    uint8_t registerAddress;
    uint32_t data;
};

constexpr uint8_t kWriteKind = 0;
constexpr uint8_t kReadKind = 1;

struct CommandQueue {
    std::vector<TransferRecord> records;
    Bytes commands;
    Bytes responses;
    std::size_t recordCursor = 0;
    std::size_t commandCursor = 0;
    std::size_t responseCursor = 0;
    // How many answer bytes the last execution took in.
    std::size_t responsesReceived = 0;
};

CommandQueue& Queue()
{
    static CommandQueue& queue = *new CommandQueue;
    return queue;
}

void MakeQueueBuffers()
{
    CommandQueue& queue = Queue();
    queue.records.assign(kSwdQueueTransfers, TransferRecord{});
    queue.commands.assign(kSwdQueueCommandBytes, 0);
    queue.responses.assign(kSwdQueueTransfers * kSwdResponseBytes, 0);
    queue.recordCursor = queue.commandCursor = queue.responseCursor = queue.responsesReceived = 0;
}

void FreeQueueBuffers()
{
    CommandQueue& queue = Queue();
    std::vector<TransferRecord>().swap(queue.records);
    Bytes().swap(queue.commands);
    Bytes().swap(queue.responses);
    queue.recordCursor = queue.commandCursor = queue.responseCursor = queue.responsesReceived = 0;
}

constexpr uint32_t kBaseClockHz = 6000000;
constexpr uint8_t kPinMask = 0xCB;

// The line driven by the host (ADBUS3 high, ADBUS1 an output) or released.
constexpr uint8_t kHostDrives[] = {0x80, 0x08, 0xCB};
constexpr uint8_t kTargetDrives[] = {0x80, 0x00, 0xC9};
constexpr uint8_t kLineReset[] = {0x19, 0x06, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint8_t kIdleCycles[] = {0x1B, 0x07, 0x00};
// The read's answer: 3 bits in (the ack), 4 bytes in, 3 bits in.
constexpr uint8_t kReadAnswer[] = {0x2E, 0x02, 0x2C, 0x03, 0x00, 0x2E, 0x02};
// Five cycles on TMS with the line released: turnaround, ack, turnaround.
constexpr uint8_t kWriteTurnaround[] = {0x4B, 0x04, 0x00};

constexpr uint32_t kAckOk = 1;
constexpr uint32_t kHardwareResetPauseMs = 10;

template <std::size_t Length>
void Append(Bytes& bytes, const uint8_t (&part)[Length])
{
    bytes.insert(bytes.end(), part, part + Length);
}

uint8_t RequestByte(uint32_t registerAddress, uint32_t apNotDp, bool read)
{
    const uint32_t fields = (apNotDp & 0x2) | (read ? 0x4u : 0u) | ((registerAddress << 1) & 0x18);
    const uint32_t parity = (__builtin_popcount(fields) & 1) != 0 ? 0x20 : 0;
    return static_cast<uint8_t>(0x81 | fields | parity);
}

void AppendWrite(Bytes& bytes, uint32_t registerAddress, uint32_t apNotDp, uint32_t value)
{
    bytes.insert(bytes.end(), {0x1B, 0x07, RequestByte(registerAddress, apNotDp, false)});
    Append(bytes, kTargetDrives);
    Append(bytes, kWriteTurnaround);
    Append(bytes, kHostDrives);
    bytes.insert(bytes.end(), {0x19, 0x03, 0x00, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
    // The parity bit, then two idle cycles.
    bytes.insert(bytes.end(), {0x1B, 0x02, static_cast<uint8_t>(__builtin_popcount(value) & 1)});
}

void AppendRead(Bytes& bytes, uint32_t registerAddress, uint32_t apNotDp)
{
    bytes.insert(bytes.end(), {0x1B, 0x07, RequestByte(registerAddress, apNotDp, true)});
    Append(bytes, kTargetDrives);
    Append(bytes, kReadAnswer);
    Append(bytes, kHostDrives);
}

uint32_t AckOf(const uint8_t* answer)
{
    return static_cast<uint32_t>(answer[0] >> 5);
}

uint32_t DataOf(const uint8_t* answer)
{
    return answer[1] | (answer[2] << 8) | (answer[3] << 16) | (static_cast<uint32_t>(answer[4]) << 24);
}

// One FT_Write: 0, its D2XX status, or 1 when it was short.
uint32_t Send(FT_HANDLE handle, const uint8_t* bytes, std::size_t count)
{
    const FtdiJtagKit::D2xxFunctions* d2xx = FtdiJtagKit::D2xx();
    if (d2xx == nullptr) {
        return FT_INVALID_HANDLE;
    }
    uint32_t written = 0;
    const FT_STATUS status = d2xx->Write(handle, bytes, static_cast<uint32_t>(count), &written);
    if (status != FT_OK) {
        return status;
    }
    return written == count ? TETHER_STATUS_OK : TETHER_STATUS_FAILED;
}

// One FT_Read of count bytes: 0, its D2XX status, or 1 when fewer came.
uint32_t Receive(FT_HANDLE handle, uint8_t* buffer, std::size_t count)
{
    const FtdiJtagKit::D2xxFunctions* d2xx = FtdiJtagKit::D2xx();
    if (d2xx == nullptr) {
        return FT_INVALID_HANDLE;
    }
    uint32_t received = 0;
    const FT_STATUS status = d2xx->Read(handle, buffer, static_cast<uint32_t>(count), &received);
    if (status != FT_OK) {
        return status;
    }
    return received == count ? TETHER_STATUS_OK : TETHER_STATUS_FAILED;
}

// Appends a transfer and its record: 0, or 1 without room.
uint32_t AddTransfer(uint8_t kind, uint32_t registerAddress, uint32_t apNotDp, uint32_t value)
{
    CommandQueue& queue = Queue();
    const std::size_t length = kind == kWriteKind ? kSwdWriteTransferBytes : kSwdReadTransferBytes;
    if (queue.recordCursor >= queue.records.size() || queue.commandCursor + length > queue.commands.size()) {
        return 1;
    }
    Bytes transfer;
    if (kind == kWriteKind) {
        AppendWrite(transfer, registerAddress, apNotDp, value);
    } else {
        AppendRead(transfer, registerAddress, apNotDp);
    }
    std::copy(transfer.begin(), transfer.end(),
              queue.commands.begin() + static_cast<std::ptrdiff_t>(queue.commandCursor));
    queue.commandCursor += transfer.size();
    queue.records[queue.recordCursor++] = TransferRecord{kind, static_cast<uint8_t>(apNotDp),
                                                         static_cast<uint8_t>(registerAddress), value};
    return 0;
}

}  // namespace

uint32_t SWDOpen(const TetherEnumEntry& entry, uint32_t frequencyHz, FT_HANDLE* handle)
{
    const FtdiJtagKit::D2xxFunctions* d2xx = FtdiJtagKit::D2xx();
    if (d2xx == nullptr || handle == nullptr) {
        return FT_INVALID_HANDLE;
    }
    *handle = nullptr;
    MakeQueueBuffers();
    FT_HANDLE device = nullptr;
    FT_STATUS status = d2xx->OpenEx(entry.identity, FT_OPEN_BY_SERIAL_NUMBER, &device);
    if (status == FT_OK && (status = d2xx->SetBitMode(device, kPinMask, FT_BITMODE_MPSSE)) != FT_OK) {
        d2xx->Close(device);
    }
    if (status != FT_OK) {
        FreeQueueBuffers();
        return status;
    }
    const uint32_t frequency = frequencyHz < kBaseClockHz ? frequencyHz : kBaseClockHz;
    uint32_t divisor = frequency > 0 ? kBaseClockHz / frequency - 1 : 0xFFFF;
    // The divisor register has 16 bits: the slowest clock below 92 Hz.
    divisor = divisor < 0xFFFF ? divisor : 0xFFFF;
    const uint8_t low = static_cast<uint8_t>(divisor & 0xFF);
    const uint8_t high = static_cast<uint8_t>(divisor >> 8);
    // Drive the line low, then a line reset, the JTAG-to-SWD sequence
    // 0xE79E, another line reset and idle cycles. What these writes answer
    // is not looked at: the first read of the link tells.
    const std::vector<Bytes> commands = {
        {0x86, low, high},
        {std::begin(kHostDrives), std::end(kHostDrives)},
        {0x19, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {std::begin(kLineReset), std::end(kLineReset)},
        {0x19, 0x01, 0x00, 0x9E, 0xE7},
        {std::begin(kLineReset), std::end(kLineReset)},
        {std::begin(kIdleCycles), std::end(kIdleCycles)},
    };
    for (const Bytes& command : commands) {
        FtdiJtagKit::WriteWhole(device, command);
    }
    d2xx->Purge(device, FT_PURGE_RX | FT_PURGE_TX);
    *handle = device;
    return FT_OK;
}

uint32_t SWDClose(FT_HANDLE handle)
{
    const FtdiJtagKit::D2xxFunctions* d2xx = FtdiJtagKit::D2xx();
    const uint32_t status = d2xx != nullptr ? d2xx->Close(handle) : FT_INVALID_HANDLE;
    FreeQueueBuffers();
    return status;
}

uint32_t SWDHardwareReset(FT_HANDLE handle)
{
    Send(handle, kHostDrives, sizeof kHostDrives);
    OSALSleepMs(kHardwareResetPauseMs);
    return Send(handle, kHostDrives, sizeof kHostDrives);
}

bool SwdQueueHeld()
{
    return !Queue().commands.empty();
}

uint32_t SWDWrite(FT_HANDLE handle, uint32_t registerAddress, uint32_t apNotDp, uint32_t value)
{
    Bytes transfer;
    AppendWrite(transfer, registerAddress, apNotDp, value);
    return Send(handle, transfer.data(), transfer.size());
}

uint32_t SWDRead(FT_HANDLE handle, uint32_t registerAddress, uint32_t apNotDp, uint32_t* value)
{
    Bytes transfer;
    AppendRead(transfer, registerAddress, apNotDp);
    uint8_t answer[kSwdResponseBytes] = {};
    uint32_t status = Send(handle, transfer.data(), transfer.size());
    if (status == TETHER_STATUS_OK) {
        status = Receive(handle, answer, sizeof answer);
    }
    if (status != TETHER_STATUS_OK) {
        return status;
    }
    if (AckOf(answer) == kAckOk) {
        *value = DataOf(answer);
        return TETHER_STATUS_OK;
    }
    // Refused, even when the line answers again: no value came.
    *value = 0;
    status = SWDErrorRecovery(handle);
    return status == TETHER_STATUS_OK ? TETHER_STATUS_ACCESS_FAULT : status;
}

void SWDClearCmdSequence()
{
    CommandQueue& queue = Queue();
    queue.recordCursor = queue.commandCursor = queue.responseCursor = queue.responsesReceived = 0;
}

uint32_t SWDAddWriteCmd(uint32_t registerAddress, uint32_t apNotDp, uint32_t value)
{
    return AddTransfer(kWriteKind, registerAddress, apNotDp, value);
}

uint32_t SWDAddReadCmd(uint32_t registerAddress, uint32_t apNotDp)
{
    return AddTransfer(kReadKind, registerAddress, apNotDp, 0);
}

uint32_t SWDExecuteCmdSequence(FT_HANDLE handle)
{
    CommandQueue& queue = Queue();
    const std::size_t reads =
        std::count_if(queue.records.begin(), queue.records.begin() + static_cast<std::ptrdiff_t>(queue.recordCursor),
                      [](const TransferRecord& record) { return record.kind == kReadKind; });
    queue.responseCursor = queue.responsesReceived = 0;
    if (queue.commandCursor == 0) {
        return TETHER_STATUS_OK;
    }
    uint32_t status = Send(handle, queue.commands.data(), queue.commandCursor);
    if (status == TETHER_STATUS_OK && reads > 0) {
        status = Receive(handle, queue.responses.data(), reads * kSwdResponseBytes);
    }
    if (status == TETHER_STATUS_OK) {
        queue.responsesReceived = reads * kSwdResponseBytes;
    }
    return status;
}

uint32_t SWDGetCmdSequenceData(FT_HANDLE handle, uint32_t* value)
{
    CommandQueue& queue = Queue();
    *value = 0;
    if (queue.responseCursor + kSwdResponseBytes > queue.responsesReceived) {
        return TETHER_STATUS_ACCESS_FAULT;
    }
    const uint8_t* answer = queue.responses.data() + queue.responseCursor;
    if (AckOf(answer) == kAckOk) {
        *value = DataOf(answer);
        queue.responseCursor += kSwdResponseBytes;
        return 1;
    }
    // A recovery that failed on the link is a failed one.
    return SWDErrorRecovery(handle) == TETHER_STATUS_OK ? TETHER_STATUS_ACCESS_FAULT
                                                        : TETHER_STATUS_LINE_RECOVERY_FAILED;
}

uint32_t SWDErrorRecovery(FT_HANDLE handle)
{
    // A line reset, idle cycles and a read of IDCODE: 29 bytes.
    Bytes recovery;
    Append(recovery, kLineReset);
    Append(recovery, kIdleCycles);
    AppendRead(recovery, 0x0, kSwdDebugPort);
    uint8_t answer[kSwdResponseBytes] = {};
    uint32_t status = Send(handle, recovery.data(), recovery.size());
    if (status == TETHER_STATUS_OK) {
        status = Receive(handle, answer, sizeof answer);
    }
    if (status != TETHER_STATUS_OK) {
        return status;
    }
    return AckOf(answer) == kAckOk ? TETHER_STATUS_OK : TETHER_STATUS_LINE_RECOVERY_FAILED;
}

}  // namespace TetherLib
