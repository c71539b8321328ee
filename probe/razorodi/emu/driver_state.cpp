#include "driver_state.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace RazorodiEmu {

namespace {

constexpr const char* kNotLoaded = "Driver not loaded properly.";

// The board descriptions a connect tries, in order.
constexpr const char* kBoardDescriptions[] = {
    "DIVE1 Evaluation Board A",    "Vodazi Evaluation Board A", "Vidozod Micro Razorodi Board A",
    "ROZUdo Development Board A", "Vodazi Development Board A", "USB <-> JTAG/SWD A",
};

// The texts of the library's statuses, 1 and 2 being the caller's.
struct StatusText {
    uint32_t status;
    const char* text;
};
constexpr StatusText kStatusTexts[] = {
    {3, "Connection with the target was unexpectedly lost."},
    {4, "Timed out while waiting for target powerup/polling a hardware resource."},
    {5, "QMB device check failed, bad part number detected."},
    {6, "ROM table check failed."},
    {7, "Debug Port error occurred."},
    {8, "Target is not halted or failed to halt after step."},
    {9, "There are no breakpoint resources left, or specified breakpoint not found."},
    {12, "Device is not a QMB device."},
};

}  // namespace

DriverState& State()
{
    static DriverState& state = *new DriverState;
    return state;
}

void SetError(DriverState& state, const char* text)
{
    std::snprintf(state.errorText, sizeof state.errorText, "%s", text != nullptr ? text : "");
    state.errorPending = true;
}

bool ReportDebugResult(DriverState& state, uint32_t status, const char* firstText, const char* secondText)
{
    if (status == TETHER_STATUS_OK) {
        return true;
    }
    if (status == 1) {
        SetError(state, firstText);
    } else if (status == 2) {
        SetError(state, secondText);
    } else {
        for (const StatusText& row : kStatusTexts) {
            if (row.status == status) {
                SetError(state, row.text);
            }
        }
    }
    if (status == 3) {
        state.connectionLost = true;
    }
    state.errorPending = true;
    return false;
}

IVodaziDriver* DriverOrError(DriverState& state)
{
    if (!state.driver) {
        SetError(state, kNotLoaded);
    }
    return state.driver.get();
}

void RestoreInterruptMask(DriverState& state)
{
    if (!state.interruptsMasked || !state.driver) {
        return;
    }
    uint32_t dhcsr = 0;
    if (state.driver->DebugReadMem(kDhcsr, &dhcsr, kWord) != TETHER_STATUS_OK) {
        return;
    }
    if ((dhcsr & kDhcsrCMaskints) != 0 && (dhcsr & kDhcsrSHalt) != 0 &&
        state.driver->DebugWriteMem(kDhcsr, (dhcsr & 0xFFF7u) | 0xA05F0000u, kWord) == TETHER_STATUS_OK) {
        state.interruptsMasked = false;
    }
}

void SetupProperties(DriverState& state, const char* const* names, const char* const* values, uint32_t count)
{
    if (names == nullptr || values == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (names[i] == nullptr || values[i] == nullptr) {
            continue;
        }
        const std::string name = names[i];
        if (name == "dllName") {
            state.libraryFileName = values[i];
        } else if (name == "JTAG Frequency (Hz)") {
            unsigned frequency = 0;
            const int parsed = std::sscanf(values[i], "%u", &frequency);
            if (parsed == EOF) {
                state.frequencyHz = 1000000;
            } else if (parsed == 1) {
                state.frequencyHz = frequency;
            }
        } else if (name == "debugPort") {
            if (std::strcmp(values[i], "0") == 0) {
                state.debugPort = TETHER_MODE_JTAG;
            } else if (std::strcmp(values[i], "1") == 0) {
                state.debugPort = TETHER_MODE_SWD;
            }
        }
    }
}

bool InitDriver(DriverState& state)
{
    if (!state.driver) {
        try {
            state.driver = CreateVodaziDriver(state.libraryFileName);
        } catch (const std::exception& failure) {
            SetError(state, failure.what());
            return false;
        }
    }
    state.hardwareBreakpoints.clear();
    return true;
}

void QuitDriver(DriverState& state)
{
    if (state.connected) {
        DisconnectTarget(state);
    }
    state.driver.reset();
    state.hardwareBreakpoints.clear();
    state.comparators.clear();
    state.softwareBreakpoints.clear();
    state.running = false;
    state.pcStale = true;
    state.interruptsMasked = false;
}

int32_t ConnectTarget(DriverState& state)
{
    IVodaziDriver* driver = DriverOrError(state);
    if (driver == nullptr) {
        return -1;
    }
    uint32_t status = TETHER_STATUS_FAILED;
    for (const char* description : kBoardDescriptions) {
        status = driver->DebugOpen(state.frequencyHz, description, state.debugPort);
        if (status == TETHER_STATUS_OK) {
            break;
        }
    }
    if (!ReportDebugResult(state, status, "",
                           "Unable to communicate with the device. Please check your connection.")) {
        return -1;
    }
    if (!ReportDebugResult(state, driver->DebugInit(1)) ||
        !ReportDebugResult(state,
                           driver->DebugGetDeviceInformation(&state.deviceClass, &state.partNumber, &state.revision),
                           "Target not connected.") ||
        !ReportDebugResult(state, driver->DebugGetIDCode(&state.idCode))) {
        driver->DebugClose();
        return -1;
    }
    driver->DebugHaltCore();
    state.connected = true;
    state.pcStale = true;
    return 0;
}

int32_t DisconnectTarget(DriverState& state)
{
    IVodaziDriver* driver = DriverOrError(state);
    if (driver == nullptr) {
        return -1;
    }
    const bool closed = ReportDebugResult(state, driver->DebugClose(), "Target already disconnected.");
    state.deviceClass = state.partNumber = state.revision = state.idCode = 0;
    state.connected = false;
    return closed ? 0 : -1;
}

const char* FetchErrorText(DriverState& state, uint32_t* flags)
{
    if (!state.errorPending) {
        return nullptr;
    }
    state.errorPending = false;
    if (state.connectionLost) {
        state.connectionLost = false;
        if (flags != nullptr) {
            *flags = 512;
        }
    }
    RestoreInterruptMask(state);
    return state.errorText;
}

int32_t UnlockDevice(DriverState& state, uint32_t flag)
{
    std::unique_ptr<IVodaziDriver> recovery;
    try {
        recovery = CreateVodaziDriver(state.libraryFileName);
    } catch (const std::exception& failure) {
        SetError(state, failure.what());
        return 1;
    }
    return static_cast<int32_t>(
        recovery->DebugUnlock(state.frequencyHz, state.debugPort, 0, (flag & 0xFFu) != 0 ? 4 : 1));
}

}  // namespace RazorodiEmu
