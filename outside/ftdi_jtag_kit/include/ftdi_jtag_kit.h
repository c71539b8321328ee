// The chip maker's MPSSE JTAG kit as the debug library uses it: a kit
// object over the loaded D2XX driver (d2xx_loader.h) that opens a channel by
// serial number and location, sets the GPIO pins, initialises the MPSSE
// engine into Run-Test/Idle and closes. Its statuses: 0, a D2XX status
// passed through, kKitIoError for a failed or short write or read, and
// kKitNoSynchronisation when the engine does not echo the bad-command test.
#pragma once

#include <cstdint>
#include <map>

#include "ftd2xx.h"

namespace FtdiJtagKit {

using KitHandle = uint32_t;
using KitStatus = uint32_t;

constexpr KitStatus kKitOk = 0;
constexpr KitStatus kKitIoError = 4;
constexpr KitStatus kKitNoSynchronisation = 20;

// One of the four GPIO pins above the JTAG pins of the low byte.
struct GpioPin {
    bool output;
    bool high;
};

class JtagKit {
public:
    JtagKit() = default;
    JtagKit(const JtagKit&) = delete;
    JtagKit& operator=(const JtagKit&) = delete;

    // Opens the channel of that serial number; one at another location is
    // closed again and refused with FT_DEVICE_NOT_FOUND. Every call needs
    // the D2XX driver loaded (FT_INVALID_HANDLE without it).
    KitStatus JTAG_OpenEx(const char* serial, uint32_t location, KitHandle* handle);
    // Pin n is ADBUS3 + n; TCK and TDI are set low, TMS high. Written at
    // once and kept for JTAG_InitDevice.
    KitStatus JTAG_SetGPIOs(KitHandle handle, const GpioPin (&pins)[4]);
    // MPSSE mode, the synchronisation test, the clock divisor, the kept
    // pins, then Test-Logic-Reset and Run-Test/Idle.
    KitStatus JTAG_InitDevice(KitHandle handle, uint16_t divisor);
    // The handle is forgotten when the channel closed.
    KitStatus JTAG_Close(KitHandle handle);

private:
    struct Channel {
        FT_HANDLE device;
        uint8_t pinValue;
        uint8_t pinDirection;
    };

    Channel* Find(KitHandle handle);

    std::map<KitHandle, Channel> channels_;
    KitHandle lastHandle_ = 0;
};

}  // namespace FtdiJtagKit
