// What the measurement set-up asks of the probe and the target before it
// makes a manager, through pyl_scanfast and pyll_access. Each check takes
// the board (target configuration) file and loads its board data itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "emulator_comm.h"

namespace Joulemark {

// What the target supports, by probe hardware version.
enum TargetSupport : uint32_t {
    kAnalogOnly = 0,         // 45
    kDigitalOnly = 1,        // 43
    kAnalogAndDigital = 2,   // 33, 35, 40
    kUnrestricted = 3,       // any other, or the version cannot be read
};

// Returns when the board's pod driver is the low-cost probe's and the probe
// can measure energy; else throws JMException "Debug probe does not support
// Joulemark.".
void CheckProbeSupportsJoulemark(const std::string& file);

bool ProbeHasJoulemarkHardware(const std::string& file);
TargetSupport GetTargetJoulemarkSupport(const std::string& file);

// Whether the probe powers the target ("BRDK.POD_SUPPLY", else 0) and at what
// voltage in mV ("BRDK.POD_VOLTAGE" in volts, else 0xFFFFFFFF). 0, or -7001
// for a null argument, a failing call or a voltage no u32 of mV can hold.
int32_t ReadProbePowerSettings(const std::string& file, uint8_t* suppliesPower, uint32_t* voltage);

// Loads the board data into boardData and boardIndex, opens a scan-manager
// handle on it (options 8 for mode 0, else 0) and takes its probe, with a
// probe access over the caller's probeHandle variable. Throws JMException;
// what was filled before stays filled, for the caller to release.
void OpenProbe(const std::string& file, uint32_t mode, void** scanHandle, void** probeHandle,
               std::unique_ptr<IEmulatorComm>& comm, char** boardData, uint32_t* boardIndex);

// The first scan family named "bypass" (any case) of type 4, or the first
// named "cs_dap": 0 with found set and its number, or the status of the
// call that ended the search (the one past the last family).
int32_t FindBypassFamily(const std::string& file, uint8_t* found, uint32_t* family);
int32_t FindDapFamily(const std::string& file, uint8_t* found, uint32_t* family);

// Whether "DOT7.TS_PIN_WIDTH" is "only_two": 0 and the byte, -7001 for a null
// pointer, else the failing call's status.
int32_t IsTwoPinCJtag(const std::string& file, uint8_t* twoPin);

// Connects to the target through the bypass family: acquires the
// scan-manager handle, selects the family and sends the probe's scan. 0
// keeps the handle acquired; on failure it is released again and the
// failing status returned.
int32_t ConnectThroughBypass(void* scanHandle, void* probeHandle, uint32_t bypassFamily);

// Connects through the debug-access family: acquires the handle, selects the
// family, acquires and connects the debug access. 0 keeps both held; on
// failure what was taken is given back and the failing status returned.
int32_t ConnectThroughDap(void* scanHandle, uint32_t dapFamily);

}  // namespace Joulemark
