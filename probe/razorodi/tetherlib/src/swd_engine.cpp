#include "swd_engine.h"

#include <vector>

#include "d2xx_loader.h"

namespace TetherLib {

namespace {

// One queued transfer.
struct TransferRecord {
    uint8_t kind;  // 0 write, 1 read
    uint8_t apNotDp;
    uint8_t registerAddress;
    uint32_t data;
};

struct CommandQueue {
    std::vector<TransferRecord> records;
    std::vector<uint8_t> commands;
    std::vector<uint8_t> responses;
    std::size_t recordCursor = 0;
    std::size_t commandCursor = 0;
    std::size_t responseCursor = 0;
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
    queue.recordCursor = queue.commandCursor = queue.responseCursor = 0;
}

void FreeQueueBuffers()
{
    CommandQueue& queue = Queue();
    std::vector<TransferRecord>().swap(queue.records);
    std::vector<uint8_t>().swap(queue.commands);
    std::vector<uint8_t>().swap(queue.responses);
    queue.recordCursor = queue.commandCursor = queue.responseCursor = 0;
}

constexpr uint32_t kBaseClockHz = 6000000;
constexpr uint8_t kPinMask = 0xCB;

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
    const std::vector<std::vector<uint8_t>> commands = {
        {0x86, low, high},
        {0x80, 0x08, 0xCB},
        {0x19, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x19, 0x06, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x19, 0x01, 0x00, 0x9E, 0xE7},
        {0x19, 0x06, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x1B, 0x07, 0x00},
    };
    for (const std::vector<uint8_t>& command : commands) {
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

bool SwdQueueHeld()
{
    return !Queue().commands.empty();
}

}  // namespace TetherLib
