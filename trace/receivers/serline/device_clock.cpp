#include "device_clock.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lumenToolsError.h"
#include "uLogManager.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

const char* const kUndeterminedClock =
    "Could not determine the System clock frequency automatically. Please set it manually in the receiver "
    "properties.";

namespace {

constexpr const char* kFernhiComponent = "SerlineRcvr_FernhiDevice";
constexpr const char* kSenseDotComponent = "SerlineRcvr_SenseDotDevice";
constexpr const char* kVodaziComponent = "SerlineRcvr_VodaziDevice";

constexpr const char* kClockModule = "MOD_SYSCLK";

// Nominal frequency of the tunable oscillator by its range, MHz.
constexpr double kOscillatorRangeMHz[8] = {1.5, 3, 6, 12, 24, 48, 1.5, 1.5};
// Master-clock divider by its exponent.
constexpr uint32_t kMasterClockDivider[8] = {1, 2, 4, 8, 16, 32, 64, 128};
// Crystal frequency by the crystal code of RCC, MHz; codes 27 to 31 have
// none.
constexpr double kCrystalMHz[32] = {
    1.0,    1.8432, 2.0,    2.4576, 3.579545, 3.6864, 4.0,    4.096,  // 0-7
    4.9152, 5.0,    5.12,   6.0,    6.144,    7.3728, 8.0,    8.192,  // 8-15
    10.0,   12.0,   12.288, 13.56,  14.31818, 16.0,   16.384, 18.0,   // 16-23
    20.0,   24.0,   25.0,   0.0,    0.0,      0.0,    0.0,    0.0,    // 24-31
};

// Offsets in the calibration table of the internal- and external-resistor
// sets: the constant K (single precision) and the calibration count FCAL.
constexpr uint32_t kInternalK = 0x64;
constexpr uint32_t kExternalK = 0x84;
constexpr uint32_t kInternalFcal = 0x4C;
constexpr uint32_t kExternalFcal = 0x6C;

uint32_t Bits(uint32_t word, int first, int count)
{
    return (word >> first) & ((uint32_t{1} << count) - 1);
}

// Message records, stamped with the time of day; nothing while logging is
// off.
constexpr int kMessage = QX_KEL::uLogger::kMessage;

QX_KEL::uLogManager& Log()
{
    return QX_KEL::uLogManager::Instance();
}

[[noreturn]] void Fail(const char* text)
{
    throw Lumen::lumenToolsError(text, Lumen::lumenToolsErrorIF::Error);
}

// A clock that is no positive finite frequency cannot program the port.
double Checked(double clock)
{
    if (!std::isfinite(clock) || clock <= 0.0) {
        Fail(kUndeterminedClock);
    }
    return clock;
}

// The device's "MOD_SYSCLK" module, where its registers are listed.
ChipIdEntry& ClockModule(CChipIdLookup* chipIdLookup, const std::string& cpuName)
{
    ChipIdEntry* device = chipIdLookup->FindEntry(cpuName);
    if (device == nullptr) {
        Fail("Internal error: Device information could not be parsed");
    }
    ChipIdEntry* module = device->FindModule(kClockModule);
    if (module == nullptr) {
        Fail("Internal error: Trace clock freq could not be deftermined for this device");
    }
    return *module;
}

// The entry's text as a hexadecimal address ("0x" optional), up to its first
// character that is no hexadecimal digit; 0 for an empty text.
uint32_t AddressOf(ChipIdEntry& module, const char* name)
{
    return static_cast<uint32_t>(std::strtoul(module.GetValueOf(name).c_str(), nullptr, 16));
}

// 0 without an adapter, as for a read that fails.
uint32_t ReadWord(Lumen::TargetAdapter* adapter, uint32_t address)
{
    uint32_t word = 0;
    if (adapter != nullptr) {
        adapter->ReadMemory(&word, address, 4, 0);
    }
    return word;
}

uint32_t ReadRegister(ChipIdEntry& module, Lumen::TargetAdapter* adapter, const char* name)
{
    return ReadWord(adapter, AddressOf(module, name));
}

}  // namespace

FernhiDevice::FernhiDevice(CChipIdLookup* chipIdLookup, Lumen::TargetAdapter* adapter, const std::string& cpuName)
    : cpuName_(cpuName), chipIdLookup_(chipIdLookup), adapter_(adapter)
{
    ChipIdEntry& module = ClockModule(chipIdLookup_, cpuName_);
    csctl0_ = ReadRegister(module, adapter_, "CSCTL0");
    csctl1_ = ReadRegister(module, adapter_, "CSCTL1");
    csctl2_ = ReadRegister(module, adapter_, "CSCTL2");
    csctl3_ = ReadRegister(module, adapter_, "CSCTL3");
    csclken_ = ReadRegister(module, adapter_, "CSCLKEN");
    tlvbase_ = AddressOf(module, "TLVBASE");
    Log().PrintLine(kMessage,
                    "%s: CSCTL0 = 0x%x, CSCTL1 = 0x%x, CSCTL2 = 0x%x, CSCTL3 = 0x%x, CSCLKEN = 0x%x, TLVBASE = 0x%x",
                    kFernhiComponent, csctl0_, csctl1_, csctl2_, csctl3_, csclken_, tlvbase_);
}

double FernhiDevice::GetSystemClock()
{
    const uint32_t selector = Bits(csctl1_, 0, 3);
    const uint32_t dividerExponent = Bits(csctl1_, 16, 3);
    Log().PrintLine(kMessage, "%s: selm = %d, divm = %d", kFernhiComponent, static_cast<int>(selector),
                    static_cast<int>(dividerExponent));
    double source = 0.0;
    switch (selector) {
    case 0:
        source = 32768.0;
        break;
    case 1:
        source = 10240.0;
        break;
    case 2:
        source = Bits(csclken_, 15, 1) != 0 ? 131072.0 : 32768.0;
        break;
    case 3:
        source = TunableOscillator();
        break;
    case 4:
        source = 25165824.0;
        break;
    default:
        Fail(kUndeterminedClock);
    }
    return Checked(source / static_cast<double>(kMasterClockDivider[dividerExponent]));
}

// The oscillator's nominal frequency corrected by the tuning value N (a
// 13-bit two's-complement number) with the calibration set CSCTL0 bit 22
// selects, in single precision as the device computes it.
double FernhiDevice::TunableOscillator()
{
    const double nominal = kOscillatorRangeMHz[Bits(csctl0_, 16, 3)] * 1000000.0;
    const int32_t tuning = static_cast<int32_t>(Bits(csctl0_, 0, 13) ^ 0x1000) - 0x1000;
    if (tuning == 0) {
        return nominal;
    }
    const bool external = Bits(csctl0_, 22, 1) != 0;
    const uint32_t kWord = ReadWord(adapter_, tlvbase_ + (external ? kExternalK : kInternalK));
    const uint32_t fcal = ReadWord(adapter_, tlvbase_ + (external ? kExternalFcal : kInternalFcal));
    float k = 0.0f;
    std::memcpy(&k, &kWord, sizeof k);
    const float d = 8.0f * (1.0f + k * static_cast<float>(static_cast<int32_t>(uint32_t{768} - fcal)));
    if (d == 0.0f) {
        Fail(kUndeterminedClock);
    }
    const float q = 1.0f - (k * static_cast<float>(tuning)) / d;
    if (q == 0.0f) {
        Fail(kUndeterminedClock);
    }
    return nominal / static_cast<double>(q);
}

SenseDotDevice::SenseDotDevice(CChipIdLookup* chipIdLookup, Lumen::TargetAdapter* adapter, const std::string& cpuName)
    : cpuName_(cpuName), chipIdLookup_(chipIdLookup), adapter_(adapter)
{
    ChipIdEntry& module = ClockModule(chipIdLookup_, cpuName_);
    cpuclkdiv_ = ReadRegister(module, adapter_, "CPUCLKDIV");
    Log().PrintLine(kMessage, "%s: CPUCLKDIV = 0x%x", kSenseDotComponent, cpuclkdiv_);
}

double SenseDotDevice::GetSystemClock()
{
    return 48000000.0 / static_cast<double>(Bits(cpuclkdiv_, 0, 1) + 1);
}

VodaziDevice::VodaziDevice(CChipIdLookup* chipIdLookup, Lumen::TargetAdapter* adapter, const std::string& cpuName)
    : cpuName_(cpuName), chipIdLookup_(chipIdLookup), adapter_(adapter)
{
    ChipIdEntry& module = ClockModule(chipIdLookup_, cpuName_);
    const uint32_t did0Address = AddressOf(module, "DID0");
    did0_ = ReadWord(adapter_, did0Address);
    classCode_ = Bits(did0_, 16, 8);
    Log().PrintLine(kMessage, "%s: DID0 addr = 0x%x value = 0x%x", kVodaziComponent, did0Address, did0_);
    if (UsesRsclkcfg()) {
        Log().PrintLine(kMessage, "%s: Corrie", kVodaziComponent);
        const uint32_t rsclkcfgAddress = AddressOf(module, "RSCLKCFG");
        const uint32_t pllfreq0Address = AddressOf(module, "PLLFREQ0");
        const uint32_t pllfreq1Address = AddressOf(module, "PLLFREQ1");
        rsclkcfg_ = ReadWord(adapter_, rsclkcfgAddress);
        pllfreq0_ = ReadWord(adapter_, pllfreq0Address);
        pllfreq1_ = ReadWord(adapter_, pllfreq1Address);
    } else {
        const uint32_t rccAddress = AddressOf(module, "RCC");
        const uint32_t rcc2Address = AddressOf(module, "RCC2");
        rcc_ = ReadWord(adapter_, rccAddress);
        rcc2_ = ReadWord(adapter_, rcc2Address);
    }
}

bool VodaziDevice::UsesRsclkcfg() const
{
    return classCode_ == 10 || classCode_ == 12;
}

std::string VodaziDevice::GetExceptionMapName() const
{
    return UsesRsclkcfg() ? "MOD_EXCEPTIONMAP_129" : "MOD_EXCEPTIONMAP_123";
}

double VodaziDevice::GetSystemClock()
{
    return Checked(UsesRsclkcfg() ? RsclkcfgClock() : RccClock());
}

RccState VodaziDevice::DecodeRcc() const
{
    RccState state;
    state.classCode = Bits(did0_, 16, 8);
    state.oscillatorSource = Bits(rcc_, 4, 2);
    state.crystalFrequency = kCrystalMHz[Bits(rcc_, 6, 5)] * 1000000.0;
    state.pllBypass = Bits(rcc_, 11, 1) != 0;
    state.useSystemDivider = Bits(rcc_, 22, 1) != 0;
    state.systemDivider = Bits(rcc_, 23, 4);
    if (Bits(rcc2_, 31, 1) != 0) {
        state.oscillatorSource = Bits(rcc2_, 4, 3);
        state.pllBypass = Bits(rcc2_, 11, 1) != 0;
        state.pll400MHz = Bits(rcc2_, 30, 1) != 0;
        state.systemDivider = Bits(rcc2_, 23, 6);
        if (state.pll400MHz) {
            state.systemDivider = state.systemDivider * 2 + Bits(rcc2_, 22, 1);
        }
    }
    return state;
}

double VodaziDevice::RccClock() const
{
    const RccState state = DecodeRcc();
    double clock = 0.0;
    if (state.pllBypass) {
        const double internal = state.classCode <= 3 ? 12000000.0 : 16000000.0;
        switch (state.oscillatorSource) {
        case 0:
            if (state.crystalFrequency == 0.0) {
                Fail(kUndeterminedClock);
            }
            clock = state.crystalFrequency;
            break;
        case 1:
            clock = internal;
            break;
        case 2:
            clock = internal / 4.0;
            break;
        case 3:
            clock = 30000.0;
            break;
        case 7:
            clock = 32768.0;
            break;
        default:
            Fail(kUndeterminedClock);
        }
    } else {
        clock = state.pll400MHz ? 400000000.0 : 200000000.0;
    }
    if (state.useSystemDivider) {
        clock /= static_cast<double>(state.systemDivider) + 1.0;
    }
    return clock;
}

double VodaziDevice::RsclkcfgClock() const
{
    if (Bits(rsclkcfg_, 28, 1) != 0) {
        if (Bits(rsclkcfg_, 24, 4) != 0) {
            Fail(kUndeterminedClock);
        }
        const double integer = Bits(pllfreq0_, 0, 10);
        const double fraction = Bits(pllfreq0_, 10, 10);
        const uint32_t q = Bits(pllfreq1_, 8, 5);
        const uint32_t n = Bits(pllfreq1_, 0, 5);
        const double pll = 16000000.0 * (integer + fraction / 1024.0) / static_cast<double>((q + 1) * (n + 1));
        return pll / (static_cast<double>(Bits(rsclkcfg_, 0, 10)) + 1.0);
    }
    double oscillator = 0.0;
    switch (Bits(rsclkcfg_, 20, 4)) {
    case 0:
        oscillator = 16000000.0;
        break;
    case 2:
        oscillator = 30000.0;
        break;
    default:
        Fail(kUndeterminedClock);
    }
    return oscillator / (static_cast<double>(Bits(rsclkcfg_, 10, 10)) + 1.0);
}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
