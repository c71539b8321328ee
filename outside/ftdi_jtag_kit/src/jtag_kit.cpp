#include "ftdi_jtag_kit.h"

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
    channels_[*handle] = Channel{device, kJtagPinValue, kJtagPinDirection};
    return kKitOk;
}

KitStatus JtagKit::JTAG_SetGPIOs(KitHandle handle, const GpioPin (&pins)[4])
{
    Channel* channel = Find(handle);
    if (D2xx() == nullptr || channel == nullptr) {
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
    Channel* channel = Find(handle);
    if (d2xx == nullptr || channel == nullptr) {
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
    Channel* channel = Find(handle);
    if (d2xx == nullptr || channel == nullptr) {
        return FT_INVALID_HANDLE;
    }
    const FT_STATUS status = d2xx->Close(channel->device);
    if (status == FT_OK) {
        channels_.erase(handle);
    }
    return status;
}

}  // namespace FtdiJtagKit
