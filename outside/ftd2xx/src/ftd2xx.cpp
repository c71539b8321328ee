// The D2XX driver's stand-in: a list of simulated devices, each channel an
// MPSSE command processor or a synchronous bit-bang port over its wire, a
// log of every call, the wire's events and failures a test injects.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Ftd2xxTesting.h"
#include "ftd2xx.h"
#include "mpsse_engine.h"
#include "platform/environment.h"
#include "stand_in_support/call_log.h"
#include "swj_wire.h"
#include "sync_bit_bang.h"

namespace {

using Ftd2xxSim::MpsseEngine;
using Ftd2xxSim::SwjWire;
using Ftd2xxSim::SyncBitBang;

// The sizes of the text fields in FT_DEVICE_LIST_INFO_NODE. AddDeviceLocked cuts to them, and
// FT_CreateDeviceInfoList relies on that when it copies the texts without a check.
constexpr std::size_t kSerialLength = 16;
constexpr std::size_t kDescriptionLength = 64;

struct Device {
    // The wire to the simulated part of that name ("": none), kept across
    // closes and opens; its events go to the driver's log of them.
    Device(const std::string& target, std::string& events)
        : targetName(target),
          wire(target.empty() ? nullptr : std::make_unique<SwjWire>(target, events)),
          engine(wire.get()),
          bitBang(wire.get())
    {
    }

    std::string description;
    std::string serial;
    uint32_t location = 0;
    // Held by another program: such a device has no handle here, yet is listed as opened and
    // cannot be opened.
    bool busy = false;
    const std::string targetName;
    FT_HANDLE handle = nullptr;  // null while closed
    // Chooses where FT_Write sends its bytes and where FT_Read takes them from.
    uint8_t bitMode = FT_BITMODE_RESET;
    // Null for a device wired to nothing, so each use outside the constructor checks it first. It
    // must stay declared before engine and bitBang: both are given its raw pointer when made, and
    // are destroyed before it.
    const std::unique_ptr<SwjWire> wire;
    MpsseEngine engine;
    SyncBitBang bitBang;
};

// A rule for one function: let skip calls pass, then fail count calls with the status. Both
// numbers run down as calls are made.
struct Failure {
    uint32_t skip = 0;
    uint32_t count = 0;
    FT_STATUS status = FT_OK;
};

struct Simulation {
    // Guards all the members below. It is not recursive, so code that holds it must not call an
    // exported function or WithState.
    std::mutex lock;
    std::vector<std::unique_ptr<Device>> devices;
    // The list FT_CreateDeviceInfoList built, which FT_GetDeviceInfoList
    // copies: never longer than what the caller was told to make room for.
    std::vector<FT_DEVICE_LIST_INFO_NODE> listed;
    // By function name, one rule each: a new rule replaces the old one with what was left of it.
    std::map<std::string, Failure> failures;
    std::string log;
    // What the wires saw, a line each.
    std::string wireEvents;
    // Not set back by ResetLocked, so a handle from before a reset does not match a device opened
    // after it.
    uintptr_t lastHandle = 0;
};

// Functions ending in Locked leave the lock to their caller. State() calls this one without it,
// while no other thread can reach the new object.
void ResetLocked(Simulation& state);

// Made once, with the default devices, and never destroyed: a library may
// call in at exit.
Simulation& State()
{
    // The language runs this initializer once, even when several threads make the first call. It
    // passes the new object on directly, since calling State() from inside it would enter the same
    // initialization again.
    static Simulation& simulation = *[] {
        auto* made = new Simulation;
        ResetLocked(*made);
        return made;
    }();
    return simulation;
}

void AddDeviceLocked(Simulation& state, const char* description, const char* serial, uint32_t location, bool busy,
                     const char* targetName)
{
    // A null target counts as none, as null texts count as empty. The wire gets a reference to the
    // state's own event log, so that string has to outlive the devices.
    auto device = std::make_unique<Device>(targetName != nullptr ? targetName : "", state.wireEvents);
    device->description = std::string(description != nullptr ? description : "").substr(0, kDescriptionLength);
    device->serial = std::string(serial != nullptr ? serial : "").substr(0, kSerialLength);
    device->location = location;
    device->busy = busy;
    state.devices.push_back(std::move(device));
}

void ResetLocked(Simulation& state)
{
    // Destroying the devices also ends their handles: a later call with one finds no device and
    // gives FT_INVALID_HANDLE.
    state.devices.clear();
    state.listed.clear();
    state.failures.clear();
    state.log.clear();
    state.wireEvents.clear();
    AddDeviceLocked(state, "Vodazi Evaluation Board A", "QXB0001A", 0x1011, false, "mcu0");
    AddDeviceLocked(state, "Vodazi Evaluation Board B", "QXB0001B", 0x1012, false, "");
}

// The body run on the driver's state under its lock.
template <typename Body>
auto WithState(Body body)
{
    // The lock is part of the state, so the state has to be fetched first. The result is formed
    // before the lock is released.
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    return body(state);
}

// The status the call fails with, when a test made it fail.
std::optional<FT_STATUS> InjectedFailure(Simulation& state, const char* function)
{
    // Asking uses up the rule, so each driver call must ask exactly once. With skip 2 and count 1
    // the first two calls pass, the third fails and later ones pass again.
    const auto rule = state.failures.find(function);
    if (rule == state.failures.end()) {
        return std::nullopt;
    }
    Failure& failure = rule->second;
    if (failure.skip > 0) {
        --failure.skip;
        return std::nullopt;
    }
    // A used-up rule stays in the map and has no further effect.
    if (failure.count == 0) {
        return std::nullopt;
    }
    --failure.count;
    return failure.status;
}

// Hands the status back, so that a caller can log and return in one statement. Needs the lock
// held, as it appends to the shared log.
FT_STATUS Logged(Simulation& state, const std::string& call, FT_STATUS status)
{
    const std::string line = call + " = " + std::to_string(status);
    state.log += line + "\n";
    // The variable is read at each call, and the file is opened for appending and closed again, so
    // a line is in the file before the call returns. Clearing the log in memory leaves the file as
    // it is.
    if (const std::optional<std::string> path = Platform::GetEnvironmentVariable("FTD2XX_SIM_LOG")) {
        std::ofstream(*path, std::ios::app) << line << '\n';
    }
    return status;
}

Device* OpenDevice(Simulation& state, FT_HANDLE handle)
{
    // Closed devices have a null handle, so without this check a null argument would match the
    // first of them.
    if (handle == nullptr) {
        return nullptr;
    }
    for (const auto& device : state.devices) {
        if (device->handle == handle) {
            return device.get();
        }
    }
    return nullptr;
}

// A call on an open device's handle: the status of a failure injected or of
// a bad handle, else what the body answers.
template <typename Body>
FT_STATUS OnDevice(const char* function, FT_HANDLE handle, const std::string& arguments, Body body)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    // The arguments bring their own leading blank: "FT_Purge" and " 1" give "FT_Purge 1".
    const std::string call = function + arguments;
    // Comes before the look at the handle, so an injected failure also hits a call with a bad
    // handle, and such a call counts towards the rule's skip.
    if (const std::optional<FT_STATUS> failure = InjectedFailure(state, function)) {
        return Logged(state, call, *failure);
    }
    Device* device = OpenDevice(state, handle);
    if (device == nullptr) {
        return Logged(state, call, FT_INVALID_HANDLE);
    }
    return Logged(state, call, body(*device));
}

}  // namespace

QX_EXPORT_C FT_STATUS FT_CreateDeviceInfoList(uint32_t* deviceCount)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const std::optional<FT_STATUS> failure = InjectedFailure(state, "FT_CreateDeviceInfoList")) {
        return Logged(state, "FT_CreateDeviceInfoList", *failure);
    }
    if (deviceCount == nullptr) {
        return Logged(state, "FT_CreateDeviceInfoList", FT_INVALID_PARAMETER);
    }
    // Only a call that passed the checks rebuilds the list; a failed one leaves the previous list
    // for FT_GetDeviceInfoList.
    state.listed.clear();
    for (const auto& device : state.devices) {
        // All zero at first: Type and ID stay 0, and a text shorter than its field is followed by
        // zeros. One that fills the field, such as a serial number of 16 characters, has no
        // terminator.
        FT_DEVICE_LIST_INFO_NODE record{};
        record.Flags = device->busy || device->handle != nullptr ? FT_FLAGS_OPENED : 0;
        record.LocId = device->location;
        std::memcpy(record.SerialNumber, device->serial.data(), device->serial.size());
        std::memcpy(record.Description, device->description.data(), device->description.size());
        record.ftHandle = device->handle;
        state.listed.push_back(record);
    }
    *deviceCount = static_cast<uint32_t>(state.listed.size());
    return Logged(state, "FT_CreateDeviceInfoList", FT_OK);
}

QX_EXPORT_C FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* records, uint32_t* deviceCount)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const std::optional<FT_STATUS> failure = InjectedFailure(state, "FT_GetDeviceInfoList")) {
        return Logged(state, "FT_GetDeviceInfoList", *failure);
    }
    if (records == nullptr || deviceCount == nullptr) {
        return Logged(state, "FT_GetDeviceInfoList", FT_INVALID_PARAMETER);
    }
    // The incoming count is not read: the whole list is copied, so the caller's array must have
    // the size FT_CreateDeviceInfoList gave. Devices added since then are not in it.
    std::copy(state.listed.begin(), state.listed.end(), records);
    *deviceCount = static_cast<uint32_t>(state.listed.size());
    return Logged(state, "FT_GetDeviceInfoList", FT_OK);
}

QX_EXPORT_C FT_STATUS FT_OpenEx(const void* argument, uint32_t flags, FT_HANDLE* handle)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    const char* serial = static_cast<const char*>(argument);
    const std::string call =
        std::string("FT_OpenEx ") + (serial != nullptr ? serial : "(null)") + " " + std::to_string(flags);
    // Cleared before any check, so every failing path leaves the caller with a null handle.
    if (handle != nullptr) {
        *handle = nullptr;
    }
    if (const std::optional<FT_STATUS> failure = InjectedFailure(state, "FT_OpenEx")) {
        return Logged(state, call, *failure);
    }
    if (serial == nullptr || handle == nullptr || flags != FT_OPEN_BY_SERIAL_NUMBER) {
        return Logged(state, call, FT_INVALID_PARAMETER);
    }
    // Stored serial numbers are cut to 16 characters, so a longer argument matches none. Of
    // devices with the same number the first one added is found.
    const auto found = std::find_if(state.devices.begin(), state.devices.end(),
                                    [serial](const auto& device) { return device->serial == serial; });
    if (found == state.devices.end()) {
        return Logged(state, call, FT_DEVICE_NOT_FOUND);
    }
    Device& device = **found;
    if (device.busy || device.handle != nullptr) {
        return Logged(state, call, FT_DEVICE_NOT_OPENED);
    }
    // A number made to look like a pointer, only ever compared and never followed. The first is
    // 0xD2000001; each opening takes a new one, so a handle from before a close does not reach the
    // device once it is open again.
    device.handle = reinterpret_cast<FT_HANDLE>(0xD2000000u + ++state.lastHandle);
    device.bitMode = FT_BITMODE_RESET;
    *handle = device.handle;
    return Logged(state, call, FT_OK);
}

QX_EXPORT_C FT_STATUS FT_Close(FT_HANDLE handle)
{
    return OnDevice("FT_Close", handle, "", [](Device& device) {
        // From here on the handle is unknown: closing twice gives FT_INVALID_HANDLE. The wire
        // itself stays with the device.
        device.handle = nullptr;
        device.bitMode = FT_BITMODE_RESET;
        if (device.wire != nullptr) {
            device.wire->SetBitBang(false);
            device.wire->Closed();
        }
        return FT_OK;
    });
}

QX_EXPORT_C FT_STATUS FT_SetBitMode(FT_HANDLE handle, uint8_t pinMask, uint8_t mode)
{
    // The longest text, " ff 255", takes 8 characters with its terminator.
    char arguments[16];
    std::snprintf(arguments, sizeof arguments, " %02x %u", pinMask, mode);
    return OnDevice("FT_SetBitMode", handle, arguments, [pinMask, mode](Device& device) {
        device.bitMode = mode;
        // A command half sent must not swallow the first bytes written after the change. This
        // happens even when the mode set is the one already in force.
        device.engine.DropIncompleteCommand();
        // The mask goes to the bit-bang port whatever the mode; the MPSSE engine is not given it.
        device.bitBang.Start(pinMask);
        if (device.wire != nullptr) {
            device.wire->SetBitBang(mode == FT_BITMODE_SYNC_BITBANG);
        }
        return FT_OK;
    });
}

QX_EXPORT_C FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t milliseconds)
{
    // Has no effect beyond the log line, but still needs an open device's handle and can be made
    // to fail.
    return OnDevice("FT_SetLatencyTimer", handle, " " + std::to_string(milliseconds), [](Device&) { return FT_OK; });
}

QX_EXPORT_C FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t baudRate)
{
    return OnDevice("FT_SetBaudRate", handle, " " + std::to_string(baudRate), [](Device&) { return FT_OK; });
}

QX_EXPORT_C FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t mask)
{
    return OnDevice("FT_Purge", handle, " " + std::to_string(mask), [mask](Device& device) {
        // The two bits are independent: a mask of 3 does both, and 0 does nothing and still
        // succeeds. Input is dropped from both processors, whichever mode is set.
        if ((mask & FT_PURGE_RX) != 0) {
            device.engine.DropInput();
            device.bitBang.DropInput();
        }
        if ((mask & FT_PURGE_TX) != 0) {
            device.engine.DropIncompleteCommand();
        }
        return FT_OK;
    });
}

QX_EXPORT_C FT_STATUS FT_Write(FT_HANDLE handle, const void* bytes, uint32_t count, uint32_t* written)
{
    // Set before the handle is looked at, so a refused or failed call reports no byte written.
    if (written != nullptr) {
        *written = 0;
    }
    const auto* data = static_cast<const uint8_t*>(bytes);
    const std::string arguments = data != nullptr ? StandInSupport::HexBytes(data, count) : " (null)";
    return OnDevice("FT_Write", handle, arguments, [&](Device& device) {
        // A null pointer is accepted for an empty write. As this runs inside OnDevice, a bad
        // handle is reported before bad arguments.
        if ((data == nullptr && count > 0) || written == nullptr) {
            return FT_INVALID_PARAMETER;
        }
        // In any other mode the bytes go nowhere, yet the full count is reported as written.
        if (device.bitMode == FT_BITMODE_MPSSE) {
            device.engine.Write(data, count);
        } else if (device.bitMode == FT_BITMODE_SYNC_BITBANG) {
            device.bitBang.Write(data, count);
        }
        *written = count;
        return FT_OK;
    });
}

QX_EXPORT_C FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* received)
{
    if (received != nullptr) {
        *received = 0;
    }
    // Part of the log line and known only after the read, which is why this function does the
    // steps of OnDevice itself, in the same order. It stays 0 on failure: 64 bytes asked for under
    // an injected FT_IO_ERROR log "FT_Read 64 0 = 4".
    uint32_t given = 0;
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    FT_STATUS status = FT_OK;
    if (const std::optional<FT_STATUS> failure = InjectedFailure(state, "FT_Read")) {
        status = *failure;
    } else if (Device* device = OpenDevice(state, handle); device == nullptr) {
        status = FT_INVALID_HANDLE;
    } else if ((buffer == nullptr && count > 0) || received == nullptr) {
        status = FT_INVALID_PARAMETER;
    } else {
        auto* bytes = static_cast<uint8_t*>(buffer);
        // Every mode but bit-bang reads from the MPSSE engine. Fewer bytes than asked for is still
        // FT_OK, so the caller has to look at the count.
        given = static_cast<uint32_t>(device->bitMode == FT_BITMODE_SYNC_BITBANG ? device->bitBang.Read(bytes, count)
                                                                                 : device->engine.Read(bytes, count));
        *received = given;
    }
    return Logged(state, "FT_Read " + std::to_string(count) + " " + std::to_string(given), status);
}

QX_EXPORT_C void Ftd2xxSim_Reset()
{
    WithState(ResetLocked);
}

QX_EXPORT_C void Ftd2xxSim_ClearDevices()
{
    // Unlike a reset, this keeps the logs and the failure rules. The built list goes too, so
    // FT_GetDeviceInfoList then gives no records.
    WithState([](Simulation& state) {
        state.devices.clear();
        state.listed.clear();
    });
}

QX_EXPORT_C void Ftd2xxSim_AddDevice(const char* description, const char* serial, uint32_t location, int32_t busy,
                                     const char* targetName)
{
    // The new device can be opened at once, but is listed only after the next
    // FT_CreateDeviceInfoList.
    WithState([&](Simulation& state) {
        AddDeviceLocked(state, description, serial, location, busy != 0, targetName);
    });
}

QX_EXPORT_C void Ftd2xxSim_FailCall(const char* function, uint32_t skip, uint32_t count, FT_STATUS status)
{
    // A null name would be no valid map key, so it is ignored. A count of 0 cancels the function's
    // earlier rule.
    if (function != nullptr) {
        WithState([&](Simulation& state) { state.failures[function] = Failure{skip, count, status}; });
    }
}

QX_EXPORT_C uint32_t Ftd2xxSim_CallLog(char* buffer, uint32_t capacity)
{
    // Copied under the lock, so no call can add a line halfway through.
    return WithState([&](Simulation& state) { return StandInSupport::CopyLog(state.log, buffer, capacity); });
}

QX_EXPORT_C void Ftd2xxSim_ClearCallLog()
{
    WithState([](Simulation& state) { state.log.clear(); });
}

QX_EXPORT_C uint32_t Ftd2xxSim_WireEvents(char* buffer, uint32_t capacity)
{
    return WithState([&](Simulation& state) { return StandInSupport::CopyLog(state.wireEvents, buffer, capacity); });
}

QX_EXPORT_C void Ftd2xxSim_ClearWireEvents()
{
    // Emptied in place: the wires keep their reference to this very string.
    WithState([](Simulation& state) { state.wireEvents.clear(); });
}

QX_EXPORT_C int32_t Ftd2xxSim_SetRouter(const char* serial, uint32_t idCode, uint32_t type)
{
    return WithState([&](Simulation& state) {
        for (const auto& device : state.devices) {
            // The device need not be open. One without a wire is passed over, so it ends in -1
            // just as an unknown or null serial number does.
            if (serial != nullptr && device->serial == serial && device->wire != nullptr) {
                device->wire->SetRouter(idCode, type);
                return 0;
            }
        }
        return -1;
    });
}
