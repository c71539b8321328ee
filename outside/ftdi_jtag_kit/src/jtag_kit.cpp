#include "ftdi_jtag_kit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "d2xx_loader.h"

namespace FtdiJtagKit {

namespace {

// The JTAG pins of the low byte: TCK (ADBUS0), TDI (ADBUS1) and TMS
// (ADBUS3) are outputs, TDO (ADBUS2) an input; TMS rests high.
constexpr uint8_t kJtagPinDirection = 0x0B;
constexpr uint8_t kJtagPinValue = 0x08;
constexpr uint8_t kFirstGpioBit = 4;

constexpr uint8_t kBadCommand = 0xAA;

// A scan's paths from Run-Test/Idle, and its end: TMS 1, 1, 0 from the last
// bit to Run-Test/Idle.
const std::vector<uint8_t> kToShiftIr = {0x4B, 0x03, 0x03};
const std::vector<uint8_t> kToShiftDr = {0x4B, 0x02, 0x01};
constexpr uint8_t kLastBitToIdle = 0x03;
// Clocking opcodes: bytes, bits and TMS bits out, and with the capture.
constexpr uint8_t kBytesOut = 0x19;
constexpr uint8_t kBitsOut = 0x1B;
constexpr uint8_t kTmsOut = 0x4B;
constexpr uint8_t kCapture = 0x20;
constexpr uint32_t kLongestTmsRun = 7;
constexpr uint32_t kMostClockPulses = 65536;

uint32_t BytesOf(uint32_t bitCount)
{
    return (bitCount + 7) / 8;
}

// What the engine sends back for a capturing scan: the whole bytes, a byte
// for the remaining bits, a byte for the last bit.
uint32_t RawBytesOf(uint32_t bitCount)
{
    const uint32_t body = bitCount - 1;
    return body / 8 + (body % 8 != 0 ? 1 : 0) + 1;
}

// The engine's bytes of one capture unpacked into bits, least significant
// first. Bits clocked in by bit commands enter at bit 7 and move down.
void Unpack(const uint8_t* raw, uint32_t bitCount, uint8_t* captured)
{
    std::fill(captured, captured + BytesOf(bitCount), 0);
    const uint32_t whole = (bitCount - 1) / 8;
    const uint32_t remaining = (bitCount - 1) % 8;
    std::copy(raw, raw + whole, captured);
    std::size_t next = whole;
    if (remaining != 0) {
        captured[whole] = static_cast<uint8_t>(raw[next++] >> (8 - remaining));
    }
    // Of the last command's three bits the first is the scan's last.
    if (((raw[next] >> 5) & 1) != 0) {
        const uint32_t last = bitCount - 1;
        captured[last / 8] = static_cast<uint8_t>(captured[last / 8] | (1u << (last % 8)));
    }
}
constexpr uint8_t kBadCommandAnswer = 0xFA;

// The location of the device of that serial number in the driver's list;
// the status of a list call that failed, or FT_DEVICE_NOT_FOUND.
FT_STATUS LocationOf(const D2xxFunctions& d2xx, const char* serial, uint32_t& location)
{
    uint32_t count = 0;
    FT_STATUS status = d2xx.CreateDeviceInfoList(&count);
    if (status != FT_OK) {
        return status;
    }
    std::vector<FT_DEVICE_LIST_INFO_NODE> records(count);
    if (count > 0 && (status = d2xx.GetDeviceInfoList(records.data(), &count)) != FT_OK) {
        return status;
    }
    for (uint32_t index = 0; index < count && index < records.size(); ++index) {
        const FT_DEVICE_LIST_INFO_NODE& record = records[index];
        if (std::strncmp(record.SerialNumber, serial, sizeof record.SerialNumber) == 0) {
            location = record.LocId;
            return FT_OK;
        }
    }
    return FT_DEVICE_NOT_FOUND;
}

}  // namespace

JtagKit::Channel* JtagKit::Find(KitHandle handle)
{
    const auto channel = channels_.find(handle);
    return channel != channels_.end() ? &channel->second : nullptr;
}

JtagKit::Channel* JtagKit::Usable(KitHandle handle)
{
    return D2xx() != nullptr ? Find(handle) : nullptr;
}

KitStatus JtagKit::JTAG_OpenEx(const char* serial, uint32_t location, KitHandle* handle)
{
    const D2xxFunctions* d2xx = D2xx();
    if (d2xx == nullptr) {
        return FT_INVALID_HANDLE;
    }
    if (serial == nullptr || handle == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    *handle = 0;
    FT_HANDLE device = nullptr;
    FT_STATUS status = d2xx->OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &device);
    if (status != FT_OK) {
        return status;
    }
    uint32_t deviceLocation = 0;
    status = LocationOf(*d2xx, serial, deviceLocation);
    if (status == FT_OK && deviceLocation != location) {
        status = FT_DEVICE_NOT_FOUND;
    }
    if (status != FT_OK) {
        d2xx->Close(device);
        return status;
    }
    *handle = ++lastHandle_;
    channels_[*handle] = Channel{device, kJtagPinValue, kJtagPinDirection, {}, {}};
    return kKitOk;
}

KitStatus JtagKit::JTAG_SetGPIOs(KitHandle handle, const GpioPin (&pins)[4])
{
    Channel* channel = Usable(handle);
    if (channel == nullptr) {
        return FT_INVALID_HANDLE;
    }
    uint8_t value = kJtagPinValue;
    uint8_t direction = kJtagPinDirection;
    for (int pin = 0; pin < 4; ++pin) {
        const uint8_t bit = static_cast<uint8_t>(1u << (kFirstGpioBit + pin));
        if (pins[pin].output) {
            direction |= bit;
        }
        if (pins[pin].high) {
            value |= bit;
        }
    }
    channel->pinValue = value;
    channel->pinDirection = direction;
    return WriteWhole(channel->device, {0x80, value, direction}) ? kKitOk : kKitIoError;
}

KitStatus JtagKit::JTAG_InitDevice(KitHandle handle, uint16_t divisor)
{
    const D2xxFunctions* d2xx = D2xx();
    Channel* channel = Usable(handle);
    if (channel == nullptr) {
        return FT_INVALID_HANDLE;
    }
    FT_HANDLE device = channel->device;
    FT_STATUS status = d2xx->SetBitMode(device, 0x00, FT_BITMODE_RESET);
    if (status == FT_OK) {
        status = d2xx->SetBitMode(device, kJtagPinDirection, FT_BITMODE_MPSSE);
    }
    if (status == FT_OK) {
        status = d2xx->Purge(device, FT_PURGE_RX | FT_PURGE_TX);
    }
    if (status != FT_OK) {
        return status;
    }
    // A bad command must come back as 0xFA and itself: the engine runs and
    // the stream is in step.
    if (!WriteWhole(device, {kBadCommand})) {
        return kKitIoError;
    }
    uint8_t answer[2] = {};
    uint32_t received = 0;
    if (d2xx->Read(device, answer, sizeof answer, &received) != FT_OK || received != sizeof answer) {
        return kKitIoError;
    }
    if (answer[0] != kBadCommandAnswer || answer[1] != kBadCommand) {
        return kKitNoSynchronisation;
    }
    const uint8_t low = static_cast<uint8_t>(divisor & 0xFF);
    const uint8_t high = static_cast<uint8_t>(divisor >> 8);
    // Five TMS ones reach Test-Logic-Reset from any state, a zero then
    // Run-Test/Idle.
    const bool written = WriteWhole(device, {0x86, low, high}) &&
                         WriteWhole(device, {0x80, channel->pinValue, channel->pinDirection}) &&
                         WriteWhole(device, {0x4B, 0x05, 0x1F});
    return written ? kKitOk : kKitIoError;
}

KitStatus JtagKit::JTAG_Close(KitHandle handle)
{
    const D2xxFunctions* d2xx = D2xx();
    Channel* channel = Usable(handle);
    if (channel == nullptr) {
        return FT_INVALID_HANDLE;
    }
    const FT_STATUS status = d2xx->Close(channel->device);
    if (status == FT_OK) {
        channels_.erase(handle);
    }
    return status;
}


KitStatus JtagKit::AddScan(std::vector<uint8_t>& commands, bool instruction, uint32_t bitCount,
                           const uint8_t* data, uint32_t byteCount, uint32_t finalState, bool captures)
{
    if (finalState != kRunTestIdle || bitCount == 0 || bitCount > kLongestScanBits ||
        (data != nullptr && byteCount < BytesOf(bitCount)) || (data == nullptr && !captures)) {
        return kKitBadArgument;
    }
    // A capture without data: TDI low.
    std::vector<uint8_t> zeros;
    if (data == nullptr) {
        zeros.assign(BytesOf(bitCount), 0);
        data = zeros.data();
    }
    const uint8_t capture = captures ? kCapture : 0;
    const std::vector<uint8_t>& path = instruction ? kToShiftIr : kToShiftDr;
    commands.insert(commands.end(), path.begin(), path.end());
    const uint32_t whole = (bitCount - 1) / 8;
    const uint32_t remaining = (bitCount - 1) % 8;
    if (whole > 0) {
        commands.push_back(static_cast<uint8_t>(kBytesOut | capture));
        commands.push_back(static_cast<uint8_t>((whole - 1) & 0xFF));
        commands.push_back(static_cast<uint8_t>((whole - 1) >> 8));
        commands.insert(commands.end(), data, data + whole);
    }
    if (remaining > 0) {
        commands.push_back(static_cast<uint8_t>(kBitsOut | capture));
        commands.push_back(static_cast<uint8_t>(remaining - 1));
        commands.push_back(data[whole]);
    }
    const uint32_t last = bitCount - 1;
    const bool lastBit = ((data[last / 8] >> (last % 8)) & 1) != 0;
    commands.push_back(static_cast<uint8_t>(kTmsOut | capture));
    commands.push_back(0x02);
    commands.push_back(static_cast<uint8_t>((lastBit ? 0x80 : 0x00) | kLastBitToIdle));
    return kKitOk;
}

KitStatus JtagKit::Exchange(FT_HANDLE device, const std::vector<uint8_t>& commands,
                            const std::vector<uint32_t>& captures, uint8_t* buffer, uint32_t* readCount)
{
    const D2xxFunctions* d2xx = D2xx();
    if (readCount != nullptr) {
        *readCount = 0;
    }
    if (commands.empty()) {
        return kKitOk;
    }
    uint32_t written = 0;
    FT_STATUS status = d2xx->Write(device, commands.data(), static_cast<uint32_t>(commands.size()), &written);
    if (status != FT_OK) {
        return status;
    }
    if (written != commands.size()) {
        return kKitIoError;
    }
    uint32_t rawCount = 0;
    for (const uint32_t bits : captures) {
        rawCount += RawBytesOf(bits);
    }
    if (rawCount == 0) {
        return kKitOk;
    }
    std::vector<uint8_t> raw(rawCount);
    uint32_t received = 0;
    if ((status = d2xx->Read(device, raw.data(), rawCount, &received)) != FT_OK) {
        return status;
    }
    if (received != rawCount) {
        return kKitIoError;
    }
    uint32_t rawOffset = 0;
    uint32_t given = 0;
    for (const uint32_t bits : captures) {
        Unpack(raw.data() + rawOffset, bits, buffer + given);
        rawOffset += RawBytesOf(bits);
        given += BytesOf(bits);
    }
    if (readCount != nullptr) {
        *readCount = given;
    }
    return kKitOk;
}

KitStatus JtagKit::ScanNow(KitHandle handle, bool instruction, uint32_t bitCount, const uint8_t* data,
                           uint32_t byteCount, uint32_t finalState, uint8_t* buffer, uint32_t* readCount)
{
    Channel* channel = Usable(handle);
    if (channel == nullptr) {
        return FT_INVALID_HANDLE;
    }
    const bool captures = buffer != nullptr;
    std::vector<uint8_t> commands;
    const KitStatus status = AddScan(commands, instruction, bitCount, data, byteCount, finalState, captures);
    if (status != kKitOk) {
        return status;
    }
    return Exchange(channel->device, commands, captures ? std::vector<uint32_t>{bitCount} : std::vector<uint32_t>{},
                    buffer, readCount);
}

KitStatus JtagKit::ScanLater(KitHandle handle, bool instruction, uint32_t bitCount, const uint8_t* data,
                             uint32_t byteCount, uint32_t finalState, bool captures)
{
    Channel* channel = Usable(handle);
    if (channel == nullptr) {
        return FT_INVALID_HANDLE;
    }
    const KitStatus status =
        AddScan(channel->queuedCommands, instruction, bitCount, data, byteCount, finalState, captures);
    if (status == kKitOk && captures) {
        channel->queuedCaptures.push_back(bitCount);
    }
    return status;
}

KitStatus JtagKit::JTAG_Write(KitHandle handle, bool instruction, uint32_t bitCount, const uint8_t* data,
                              uint32_t byteCount, uint32_t finalState)
{
    return ScanNow(handle, instruction, bitCount, data, byteCount, finalState, nullptr, nullptr);
}

KitStatus JtagKit::JTAG_Read(KitHandle handle, bool instruction, uint32_t bitCount, uint8_t* buffer,
                             uint32_t* readCount, uint32_t finalState)
{
    return JTAG_WriteRead(handle, instruction, bitCount, nullptr, 0, buffer, readCount, finalState);
}

KitStatus JtagKit::JTAG_WriteRead(KitHandle handle, bool instruction, uint32_t bitCount, const uint8_t* data,
                                  uint32_t byteCount, uint8_t* buffer, uint32_t* readCount, uint32_t finalState)
{
    if (buffer == nullptr) {
        return Usable(handle) == nullptr ? FT_INVALID_HANDLE : kKitBadArgument;
    }
    return ScanNow(handle, instruction, bitCount, data, byteCount, finalState, buffer, readCount);
}

KitStatus JtagKit::JTAG_ClearQueue(KitHandle handle)
{
    Channel* channel = Usable(handle);
    if (channel == nullptr) {
        return FT_INVALID_HANDLE;
    }
    channel->queuedCommands.clear();
    channel->queuedCaptures.clear();
    return kKitOk;
}

KitStatus JtagKit::JTAG_QueueWrite(KitHandle handle, bool instruction, uint32_t bitCount, const uint8_t* data,
                                   uint32_t byteCount, uint32_t finalState)
{
    return ScanLater(handle, instruction, bitCount, data, byteCount, finalState, false);
}

KitStatus JtagKit::JTAG_QueueRead(KitHandle handle, bool instruction, uint32_t bitCount, uint32_t finalState)
{
    return ScanLater(handle, instruction, bitCount, nullptr, 0, finalState, true);
}

KitStatus JtagKit::JTAG_QueueWriteRead(KitHandle handle, bool instruction, uint32_t bitCount, const uint8_t* data,
                                       uint32_t byteCount, uint32_t finalState)
{
    return ScanLater(handle, instruction, bitCount, data, byteCount, finalState, true);
}

KitStatus JtagKit::JTAG_RunQueue(KitHandle handle, uint8_t* buffer, uint32_t* readCount)
{
    Channel* channel = Usable(handle);
    if (channel == nullptr) {
        return FT_INVALID_HANDLE;
    }
    if (buffer == nullptr && !channel->queuedCaptures.empty()) {
        return kKitBadArgument;
    }
    std::vector<uint8_t> commands;
    std::vector<uint32_t> captures;
    commands.swap(channel->queuedCommands);
    captures.swap(channel->queuedCaptures);
    return Exchange(channel->device, commands, captures, buffer, readCount);
}

KitStatus JtagKit::JTAG_ClockPulses(KitHandle handle, uint32_t count)
{
    Channel* channel = Usable(handle);
    if (channel == nullptr) {
        return FT_INVALID_HANDLE;
    }
    if (count > kMostClockPulses) {
        return kKitBadArgument;
    }
    // TMS low: Run-Test/Idle stays; at most seven cycles a command.
    std::vector<uint8_t> commands;
    for (uint32_t left = count; left > 0;) {
        const uint32_t cycles = std::min(left, kLongestTmsRun);
        commands.insert(commands.end(), {kTmsOut, static_cast<uint8_t>(cycles - 1), 0x00});
        left -= cycles;
    }
    return Exchange(channel->device, commands, {}, nullptr, nullptr);
}

}  // namespace FtdiJtagKit
