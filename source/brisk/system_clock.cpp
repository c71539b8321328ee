#include "system_clock.h"

#include <cstdint>
#include <limits>

#include "EmuTgtLink.h"
#include "brisk_ids.h"

namespace EvxTrace {
namespace Brisk {

namespace {

using Qx::Kel::Lumen::TargetAdapter;

constexpr const char* kNoAdapter = "Internal Error: Failed to access target";
constexpr const char* kUndetermined =
    "Could not determine the target System Clock frequency automatically. Please enter the frequency in the Export "
    "Interface Configuration. Uncheck the box for System Clock to enter the frequency.";

constexpr uint32_t kCodeOf(uint32_t deviceId)
{
    return deviceId & kBriskDeviceCodeMask;
}

// A 4-byte read on page 0. The value starts at 0, so that a failed read
// never leaves an unset word behind.
bool Read(TargetAdapter& adapter, uint32_t address, uint32_t& value)
{
    value = 0;
    return adapter.ReadMemory(&value, address, sizeof value, 0) == 0;
}

uint32_t Bits(uint32_t word, unsigned low, unsigned count)
{
    return (word >> low) & ((1u << count) - 1);
}

bool Bit(uint32_t word, unsigned bit)
{
    return Bits(word, bit, 1) != 0;
}

// Kinds A and B: the clock-divider register halves a 48 MHz clock when its
// bit 0 is set.
constexpr uint32_t kClockDivider = 0x400820B8;
constexpr uint32_t kUndividedClock = 48000000;

uint64_t DividerClock(TargetAdapter& adapter)
{
    uint32_t divider = 0;
    return Read(adapter, kClockDivider, divider) ? kUndividedClock / (1 + Bits(divider, 0, 1)) : 0;
}

// Kind C: the clock-system registers. CSCTL0 holds the tunable oscillator's
// range and tuning, CSCTL1 the source and divider of the system clock;
// CSCTL2 and CSCTL3 are read as the unit is read, but not used; the status
// register's bit 15 selects the faster low-frequency oscillator.
constexpr uint32_t kCsCtl0 = 0x40010404;
constexpr uint32_t kCsCtl1 = 0x40010408;
constexpr uint32_t kCsCtl2 = 0x4001040C;
constexpr uint32_t kCsCtl3 = 0x40010410;
constexpr uint32_t kCsStat = 0x40010430;

// The tunable oscillator's nominal frequency by its 3-bit range code.
constexpr uint32_t kOscillatorRangeHz[8] = {1500000, 3000000, 6000000, 12000000,
                                            24000000, 48000000, 1500000, 1500000};

// The oscillator's calibration words: a constant of the tuning curve and the
// calibration of the oscillator's resistor, internal or external (CSCTL0 bit
// 22).
struct Calibration_t {
    uint32_t constant;
    uint32_t resistor;
};
constexpr Calibration_t kExternalResistorCalibration = {0x201084, 0x20106C};
constexpr Calibration_t kInternalResistorCalibration = {0x201064, 0x20104C};

constexpr uint32_t kTuneBits = 13;

// The tunable oscillator's frequency; 0 when a calibration word is not read.
uint64_t TunedOscillatorClock(TargetAdapter& adapter, uint32_t csCtl0)
{
    const double nominal = kOscillatorRangeHz[Bits(csCtl0, 16, 3)];
    // A 13-bit two's-complement number.
    int32_t tune = static_cast<int32_t>(Bits(csCtl0, 0, kTuneBits));
    if (tune >= (1 << (kTuneBits - 1))) {
        tune -= 1 << kTuneBits;
    }
    if (tune == 0) {
        return static_cast<uint64_t>(nominal);
    }
    const Calibration_t& words = Bit(csCtl0, 22) ? kExternalResistorCalibration : kInternalResistorCalibration;
    uint32_t constant = 0;
    uint32_t resistor = 0;
    if (!Read(adapter, words.constant, constant) || !Read(adapter, words.resistor, resistor)) {
        return 0;
    }
    // In single precision, as the part's data sheet states the curve.
    const float k = static_cast<float>(constant);
    const float divisor = 1.0f - (k * static_cast<float>(tune)) /
                                     ((1.0f + k * (768.0f - static_cast<float>(resistor))) * 8.0f);
    const double hz = nominal / static_cast<double>(divisor);
    // Calibration words that put the curve out of range give no frequency
    // rather than an undefined conversion.
    return hz >= 0.0 && hz < static_cast<double>(std::numeric_limits<uint32_t>::max()) ? static_cast<uint64_t>(hz) : 0;
}

uint64_t ClockSystemClock(TargetAdapter& adapter)
{
    uint32_t csCtl0 = 0;
    uint32_t csCtl1 = 0;
    uint32_t unused = 0;
    uint32_t csStat = 0;
    if (!Read(adapter, kCsCtl0, csCtl0) || !Read(adapter, kCsCtl1, csCtl1) || !Read(adapter, kCsCtl2, unused) ||
        !Read(adapter, kCsCtl3, unused) || !Read(adapter, kCsStat, csStat)) {
        return 0;
    }
    uint64_t hz = 0;
    switch (Bits(csCtl1, 0, 3)) {
    case 0:
        hz = 32768;
        break;
    case 1:
        hz = 10240;
        break;
    case 2:
        hz = Bit(csStat, 15) ? 131072 : 32768;
        break;
    case 3:
        hz = TunedOscillatorClock(adapter, csCtl0);
        break;
    case 4:
        hz = 25165824;
        break;
    default:
        break;
    }
    // Divided by 2 to the power of the divider code, truncated.
    return hz >> Bits(csCtl1, 16, 3);
}

// The generic part: the system-control registers, in the layout of the
// device class that the identification word gives.
constexpr uint32_t kDeviceIdentification = 0x400FE000;
constexpr uint32_t kRunSleepConfiguration = 0x400FE0B0;
constexpr uint32_t kPllFrequency0 = 0x400FE160;
constexpr uint32_t kPllFrequency1 = 0x400FE164;
constexpr uint32_t kRunModeClock = 0x400FE060;
constexpr uint32_t kRunModeClock2 = 0x400FE070;

constexpr uint32_t kPrecisionOscillatorHz = 16000000;
constexpr uint32_t kLowFrequencyOscillatorHz = 30000;
constexpr uint32_t kHibernationOscillatorHz = 32768;
constexpr uint32_t kMainOscillatorOfOldClassesHz = 12000000;
constexpr uint32_t kUndividedPllHz = 200000000;
constexpr uint32_t kUndividedPll400Hz = 400000000;

// The crystal on the main oscillator by its 5-bit code; codes 27 to 31
// are none.
constexpr uint32_t kCrystalHz[32] = {
    1000000,  1843200,  2000000,  2457600,  3579545,  3686400,  4000000,  4096000,  4915200,  5000000,  5120000,
    6000000,  6144000,  7372800,  8000000,  8192000,  10000000, 12000000, 12288000, 13560000, 14318180, 16000000,
    16384000, 18000000, 20000000, 24000000, 25000000, 0,        0,        0,        0,        0};

// The two classes with the run-and-sleep configuration and the PLL
// frequency registers.
bool HasRunSleepConfiguration(uint32_t deviceClass)
{
    return deviceClass == 10 || deviceClass == 12;
}

uint64_t RunSleepClock(TargetAdapter& adapter)
{
    uint32_t rsclkcfg = 0;
    uint32_t pllFreq0 = 0;
    uint32_t pllFreq1 = 0;
    if (!Read(adapter, kRunSleepConfiguration, rsclkcfg) || !Read(adapter, kPllFrequency0, pllFreq0) ||
        !Read(adapter, kPllFrequency1, pllFreq1)) {
        return 0;
    }
    if (!Bit(rsclkcfg, 28)) {
        uint64_t hz = 0;
        switch (Bits(rsclkcfg, 20, 4)) {
        case 0:
            hz = kPrecisionOscillatorHz;
            break;
        case 2:
            hz = kLowFrequencyOscillatorHz;
            break;
        default:
            break;
        }
        return hz / (Bits(rsclkcfg, 10, 10) + 1);
    }
    // The PLL runs from the precision oscillator only: its integer and
    // fractional multiplier, then its input and output dividers.
    if (Bits(rsclkcfg, 24, 4) != 0) {
        return 0;
    }
    const double multiplier = Bits(pllFreq0, 0, 10) + Bits(pllFreq0, 10, 10) / 1024.0;
    uint64_t hz = static_cast<uint64_t>(kPrecisionOscillatorHz * multiplier);
    hz /= uint64_t{Bits(pllFreq1, 8, 5) + 1} * (Bits(pllFreq1, 0, 5) + 1);
    return hz / (Bits(rsclkcfg, 0, 10) + 1);
}

uint64_t RunModeClock(TargetAdapter& adapter, uint32_t deviceClass)
{
    uint32_t rcc = 0;
    uint32_t rcc2 = 0;
    if (!Read(adapter, kRunModeClock, rcc) || !Read(adapter, kRunModeClock2, rcc2)) {
        return 0;
    }
    uint32_t oscillator = Bits(rcc, 4, 2);
    bool bypass = Bit(rcc, 11);
    uint32_t divider = Bits(rcc, 23, 4);
    bool divideBy400 = false;
    // RCC2, when in use, overrides all but the use of the divider.
    if (Bit(rcc2, 31)) {
        oscillator = Bits(rcc2, 4, 3);
        bypass = Bit(rcc2, 11);
        divideBy400 = Bit(rcc2, 30);
        divider = Bits(rcc2, 23, 6);
        if (divideBy400) {
            divider = divider * 2 + Bits(rcc2, 22, 1);
        }
    }
    uint64_t hz = 0;
    if (bypass) {
        const uint32_t mainOscillator = deviceClass > 3 ? kPrecisionOscillatorHz : kMainOscillatorOfOldClassesHz;
        switch (oscillator) {
        case 0:
            hz = kCrystalHz[Bits(rcc, 6, 5)];
            break;
        case 1:
            hz = mainOscillator;
            break;
        case 2:
            hz = mainOscillator / 4;
            break;
        case 3:
            hz = kLowFrequencyOscillatorHz;
            break;
        case 7:
            hz = kHibernationOscillatorHz;
            break;
        default:
            break;
        }
    } else {
        hz = divideBy400 ? kUndividedPll400Hz : kUndividedPllHz;
    }
    return Bit(rcc, 22) ? hz / (divider + 1) : hz;
}

uint64_t SystemControlClock(TargetAdapter& adapter)
{
    uint32_t identification = 0;
    if (!Read(adapter, kDeviceIdentification, identification)) {
        return 0;
    }
    const uint32_t deviceClass = Bits(identification, 16, 8);
    return HasRunSleepConfiguration(deviceClass) ? RunSleepClock(adapter) : RunModeClock(adapter, deviceClass);
}

}  // namespace

bool DetectSystemClock(int32_t deviceId, TargetAdapter* coreAdapter, uint32_t& hz, std::string& error)
{
    hz = 0;
    if (coreAdapter == nullptr) {
        error = kNoAdapter;
        return false;
    }
    const uint32_t id = static_cast<uint32_t>(deviceId);
    const uint32_t code = kCodeOf(id);
    uint64_t clock = 0;
    if (code == kCodeOf(kBriskKindA1DeviceId) || code == kCodeOf(kBriskKindA2DeviceId) ||
        code == kCodeOf(kBriskKindBDeviceId)) {
        clock = DividerClock(*coreAdapter);
    } else if (code == kCodeOf(kBriskKindC1DeviceId) || code == kCodeOf(kBriskKindC2DeviceId)) {
        clock = ClockSystemClock(*coreAdapter);
    } else if (id == kBriskGenericDeviceId) {
        clock = SystemControlClock(*coreAdapter);
    }
    // A frequency past 32 bits is no clock the part can run at.
    if (clock == 0 || clock > std::numeric_limits<uint32_t>::max()) {
        error = kUndetermined;
        return false;
    }
    hz = static_cast<uint32_t>(clock);
    return true;
}

}  // namespace Brisk
}  // namespace EvxTrace
