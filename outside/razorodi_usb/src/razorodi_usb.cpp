// The board's USB driver stand-in: the boards a test attaches, each opened
// by position, its string descriptor 3 holding the serial number, bulk
// packets taken whole, and a log of every call.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "RazorodiUsbTesting.h"
#include "razorodi_usb.h"
#include "stand_in_support/call_log.h"

namespace {

struct Board {
    std::string serial;
    std::string targetName;
};

struct Simulation {
    std::mutex lock;
    std::vector<Board> boards;
    // Open handles and the position of their board.
    std::map<RAZORODI_HANDLE, std::size_t> open;
    uintptr_t lastHandle = 0;
    std::string log;
};

// Made once and never destroyed: a library may call in at exit.
Simulation& State()
{
    static Simulation& simulation = *new Simulation;
    return simulation;
}

template <typename Result>
Result Logged(Simulation& state, const std::string& call, Result result)
{
    state.log += call + " = " + std::to_string(result) + "\n";
    return result;
}

std::string Identity(uint16_t vendorId, uint16_t productId, const char* interfaceGuid)
{
    char ids[16];
    std::snprintf(ids, sizeof ids, " %04x %04x ", vendorId, productId);
    return ids + std::string(interfaceGuid != nullptr ? interfaceGuid : "(null)");
}

RAZORODI_HANDLE OpenLocked(Simulation& state, const std::string& call, uint16_t vendorId, uint16_t productId,
                           const char* interfaceGuid, uint32_t position, int32_t* opened)
{
    const bool ours = vendorId == RAZORODI_USB_VENDOR_ID && productId == RAZORODI_USB_PRODUCT_ID &&
                      interfaceGuid != nullptr && std::strcmp(interfaceGuid, RAZORODI_USB_INTERFACE_GUID) == 0;
    RAZORODI_HANDLE handle = nullptr;
    if (ours && position < state.boards.size()) {
        handle = reinterpret_cast<RAZORODI_HANDLE>(0x52000000u + ++state.lastHandle);
        state.open[handle] = position;
    }
    if (opened != nullptr) {
        *opened = handle != nullptr ? 1 : 0;
    }
    Logged(state, call, handle != nullptr ? 1 : 0);
    return handle;
}

}  // namespace

QX_EXPORT_C RAZORODI_HANDLE InitializeRazorodiDevice(uint16_t vendorId, uint16_t productId, const char* interfaceGuid,
                                                     uint32_t openMode, int32_t* opened)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    const std::string call =
        "InitializeRazorodiDevice" + Identity(vendorId, productId, interfaceGuid) + " " + std::to_string(openMode);
    return OpenLocked(state, call, vendorId, productId, interfaceGuid, 0, opened);
}

QX_EXPORT_C RAZORODI_HANDLE InitializeRazorodiDeviceByIndex(uint16_t vendorId, uint16_t productId,
                                                            const char* interfaceGuid, uint32_t position,
                                                            uint32_t openMode, int32_t* opened)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    const std::string call = "InitializeRazorodiDeviceByIndex" + Identity(vendorId, productId, interfaceGuid) + " " +
                             std::to_string(position) + " " + std::to_string(openMode);
    return OpenLocked(state, call, vendorId, productId, interfaceGuid, position, opened);
}

QX_EXPORT_C int32_t TerminateRazorodiDevice(RAZORODI_HANDLE device)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    return Logged(state, "TerminateRazorodiDevice", state.open.erase(device) == 1 ? 1 : 0);
}

QX_EXPORT_C int32_t WriteRazorodiUSBPacket(RAZORODI_HANDLE device, const uint8_t* bytes, uint32_t length,
                                           uint32_t* written)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (written != nullptr) {
        *written = 0;
    }
    const std::string call =
        "WriteRazorodiUSBPacket" + (bytes != nullptr ? StandInSupport::HexBytes(bytes, length) : " (null)");
    if (state.open.count(device) == 0 || (bytes == nullptr && length > 0) || written == nullptr) {
        return Logged(state, call, 0);
    }
    *written = length;
    return Logged(state, call, 1);
}

QX_EXPORT_C int32_t ReadRazorodiUSBPacket(RAZORODI_HANDLE device, uint8_t* buffer, uint32_t capacity,
                                          uint32_t* received, uint32_t, uint32_t)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (received != nullptr) {
        *received = 0;
    }
    const std::string call = "ReadRazorodiUSBPacket " + std::to_string(capacity) + " 0";
    const bool usable = state.open.count(device) == 1 && (buffer != nullptr || capacity == 0) && received != nullptr;
    return Logged(state, call, usable ? 0 : 1);
}

#ifndef RAZORODI_USB_WITHOUT_ENDPOINT0
QX_EXPORT_C int32_t RazorodiEndpoint0Transfer(RAZORODI_HANDLE device, uint8_t requestType, uint8_t request,
                                              uint16_t value, uint16_t index, uint16_t length, uint8_t* buffer,
                                              uint32_t* transferred)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (transferred != nullptr) {
        *transferred = 0;
    }
    char arguments[40];
    std::snprintf(arguments, sizeof arguments, " %02x %02x %04x %04x %u", requestType, request, value, index, length);
    const auto board = state.open.find(device);
    const bool serialDescriptor = requestType == 0x80 && request == 6 && value == 0x0303 && index == 0x0409;
    if (board == state.open.end() || !serialDescriptor || (buffer == nullptr && length > 0) ||
        transferred == nullptr) {
        return Logged(state, std::string("RazorodiEndpoint0Transfer") + arguments + " 0", 0);
    }
    const std::string& serial = state.boards[board->second].serial;
    std::vector<uint8_t> descriptor = {0, 3};
    for (std::size_t character = 0; character < serial.size() && descriptor.size() < 254; ++character) {
        descriptor.push_back(static_cast<uint8_t>(serial[character]));
        descriptor.push_back(0);
    }
    descriptor[0] = static_cast<uint8_t>(descriptor.size());
    const std::size_t moved = std::min<std::size_t>(length, descriptor.size());
    std::memcpy(buffer, descriptor.data(), moved);
    *transferred = static_cast<uint32_t>(moved);
    return Logged(state, std::string("RazorodiEndpoint0Transfer") + arguments + " " + std::to_string(moved), 1);
}
#endif

QX_EXPORT_C void RazorodiUsbSim_Reset()
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.boards.clear();
    state.open.clear();
    state.log.clear();
}

QX_EXPORT_C void RazorodiUsbSim_ClearBoards()
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.boards.clear();
    state.open.clear();
}

QX_EXPORT_C void RazorodiUsbSim_AddBoard(const char* serial, const char* targetName)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.boards.push_back(Board{serial != nullptr ? serial : "", targetName != nullptr ? targetName : ""});
}

QX_EXPORT_C uint32_t RazorodiUsbSim_CallLog(char* buffer, uint32_t capacity)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    return StandInSupport::CopyLog(state.log, buffer, capacity);
}

QX_EXPORT_C void RazorodiUsbSim_ClearCallLog()
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.log.clear();
}
