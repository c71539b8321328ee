// The system clock of the target microcontroller, read from its clock
// registers, for the serial-wire bit rate when the trace clock is left on
// automatic. One class per device family (device_ids.h): each constructor
// finds its registers by name in the device's "MOD_SYSCLK" module of the
// device identifier (the entry text is the register's address in
// hexadecimal) and reads them, one 32-bit word each, page 0, through the
// processor's target adapter. A register the module does not list is read at
// address 0; a word whose read fails, or that no adapter reads (the CPU may
// have none), counts as 0.
//
// The identifier and the adapter are borrowed: neither is released here.
// Every failure throws lumenToolsError with severity Error:
//   "Internal error: Device information could not be parsed" when the
//   identifier does not know the device, "Internal error: Trace clock freq
//   could not be deftermined for this device" when the device has no
//   "MOD_SYSCLK" module, and kUndeterminedClock when the registers give no
//   usable clock.
#pragma once

#include <cstdint>
#include <string>

#include "EmuTgtLink.h"
#include "chip_id_lookup.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

extern const char* const kUndeterminedClock;

// The 32-bit microcontroller family: the master clock from CSCTL1's source
// selector and divider, the tunable oscillator corrected by the calibration
// table at TLVBASE, which GetSystemClock reads at the time of the call.
class FernhiDevice {
public:
    FernhiDevice(CChipIdLookup* chipIdLookup, Lumen::TargetAdapter* adapter, const std::string& cpuName);
    FernhiDevice(const FernhiDevice&) = delete;
    FernhiDevice& operator=(const FernhiDevice&) = delete;

    // Hz.
    double GetSystemClock();

private:
    double TunableOscillator();

    std::string cpuName_;
    CChipIdLookup* chipIdLookup_;
    Lumen::TargetAdapter* adapter_;
    uint32_t csctl0_ = 0;
    uint32_t csctl1_ = 0;
    uint32_t csctl2_ = 0;
    uint32_t csctl3_ = 0;
    uint32_t csclken_ = 0;
    // The calibration table's base address, not a register read.
    uint32_t tlvbase_ = 0;
};

// The sensor-kit devices: 48 MHz divided by 1 or 2 (CPUCLKDIV bit 0).
class SenseDotDevice {
public:
    SenseDotDevice(CChipIdLookup* chipIdLookup, Lumen::TargetAdapter* adapter, const std::string& cpuName);
    SenseDotDevice(const SenseDotDevice&) = delete;
    SenseDotDevice& operator=(const SenseDotDevice&) = delete;

    double GetSystemClock();

private:
    std::string cpuName_;
    CChipIdLookup* chipIdLookup_;
    Lumen::TargetAdapter* adapter_;
    uint32_t cpuclkdiv_ = 0;
};

// The RCC/RCC2 clock configuration of a Vodazi device, decoded.
struct RccState {
    uint32_t classCode = 0;
    uint32_t oscillatorSource = 0;
    double crystalFrequency = 0.0;  // Hz
    bool pllBypass = false;
    bool useSystemDivider = false;
    uint32_t systemDivider = 0;
    bool pll400MHz = false;
};

// The older microcontroller family: the device class (DID0 bits 16-23)
// chooses the scheme. Classes 10 and 12 configure the clock with RSCLKCFG,
// PLLFREQ0 and PLLFREQ1, the others with RCC and RCC2; each reads only the
// registers of its own scheme.
class VodaziDevice {
public:
    VodaziDevice(CChipIdLookup* chipIdLookup, Lumen::TargetAdapter* adapter, const std::string& cpuName);
    VodaziDevice(const VodaziDevice&) = delete;
    VodaziDevice& operator=(const VodaziDevice&) = delete;

    double GetSystemClock();
    // The device-database module of the ITM exception map:
    // "MOD_EXCEPTIONMAP_129" for classes 10 and 12, else
    // "MOD_EXCEPTIONMAP_123".
    std::string GetExceptionMapName() const;

private:
    bool UsesRsclkcfg() const;
    RccState DecodeRcc() const;
    double RccClock() const;
    double RsclkcfgClock() const;

    std::string cpuName_;
    CChipIdLookup* chipIdLookup_;
    Lumen::TargetAdapter* adapter_;
    uint32_t rcc_ = 0;
    uint32_t rcc2_ = 0;
    uint32_t did0_ = 0;
    uint32_t rsclkcfg_ = 0;
    uint32_t pllfreq0_ = 0;
    uint32_t pllfreq1_ = 0;
    uint32_t classCode_ = 0;
};

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
