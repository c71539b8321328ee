// The pin-out and ITM tables, identical on vell1, vell2 and vell3; every
// SoC's table set points at these.
#include "corvane3_common_mappings.h"

#include <string>

#include "corvane3_ids.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

constexpr int32_t kCortexMCoreId = 69;

// ---------------------------------------------------------------------------
// Trace pin-outs

// The TPIU's clock pin. Data bits 0 and 1 lie on pins 0 and 1, every higher
// bit b on pin b + 2 (pins 2 and 3 carry the clock and the third signal).
constexpr int32_t kTpiuClockPin = 2;
constexpr int32_t kWidestPort = 19;
// Entry n offers the port of 22 - n data pins: 19 at n 3 down to 1 at n 21.
constexpr int32_t kWidestPortEntry = 3;

int32_t TpiuDataPin(int32_t bit)
{
    return bit < 2 ? bit : bit + 2;
}

// "tpiu=" and the clock pin, then the data pins from the highest bit down.
std::string TpiuPinProgram(int32_t width)
{
    std::string program = "tpiu=" + std::to_string(kTpiuClockPin);
    for (int32_t bit = width - 1; bit >= 0; --bit) {
        program += "," + std::to_string(TpiuDataPin(bit));
    }
    return program;
}

void AddPinOuts(OwnedMappingTable_t& table)
{
    for (int32_t width = kWidestPort; width >= 1; --width) {
        const int32_t entry = kWidestPortEntry + kWidestPort - width;
        table.Add(kDrmId, "DRM", "program.pinouts", entry, TpiuPinProgram(width));
    }
}

// ---------------------------------------------------------------------------
// ITM decode units and exception names

constexpr const char* kItmModule = "MOD_ITM";
// The exception map repeats its module name as its one mapping key.
constexpr const char* kExceptionModule = "MOD_EXCEPTIONMAP";

// The exception numbers first to last share a name. A numbered run names
// each number k = n - first as the name, k and the closing text.
struct ExceptionNameRun_t {
    int32_t first;
    int32_t last;
    const char* name;
    const char* numberedEnd = nullptr;
};

// 1 to 15 the Armv7-M system exceptions, then n = 16 + k external interrupt
// line k of the SoC's Cortex-M core.
constexpr ExceptionNameRun_t kExceptionNames[] = {
    {  1,   1, "Reset"},
    {  2,   2, "NMI"},
    {  3,   3, "HardFault"},
    {  4,   4, "MemManage"},
    {  5,   5, "BusFault"},
    {  6,   6, "UsageFault"},
    {  7,  10, "Reserved"},
    { 11,  11, "SVCall"},
    { 12,  12, "Debug Monitor"},
    { 13,  13, "Reserved"},
    { 14,  14, "PendSV"},
    { 15,  15, "SysTick"},
    { 16,  16, "Wakeup[0] from IO Power Management"},
    { 17,  17, "Wakeup[1] from IO Power Management"},
    { 18,  23, "Reserved for IO interrupts"},
    { 24,  24, "Interrupt from Dmtimer0 for Power control"},
    { 25,  25, "Reserved to be compatible with Legacy SKERRY"},
    { 26,  26, "Interrupt from Dmtimer1 for Power control"},
    { 27,  27, "RAT Exception handling"},
    { 28,  28, "Correctable Fault Detected Interrupt ECC"},
    { 29,  29, "Non-correctable Fault Detected Interrupt ECC"},
    { 30,  31, "Reserved"},
    { 32,  32, "RTI Watchdog interrupt"},
    { 33,  36, "RTI Comparator interrupt ", ""},
    { 37,  39, "Reserved for power interrupts"},
    { 40,  40, "Debug Activated from Thawgate"},
    { 41,  41, "Debug De-Activated from Thawgate"},
    { 42,  42, "Debug force active"},
    { 43,  47, "Reserved"},
    { 48,  48, "Interrupt from Dmtimer2 for Security"},
    { 49,  49, "Reserved"},
    { 50,  50, "Interrupt from Dmtimer3 for Security"},
    { 51,  51, "Reserved"},
    { 52,  52, "Interrupt from Debug Auth module"},
    { 53,  53, "Reserved"},
    { 54,  54, "AES HIB1, Secure interrupt"},
    { 55,  55, "AES HIB2, Public interrupt"},
    { 56,  61, "Reserved"},
    { 62,  62, "Firewall internal KNOTT exception"},
    { 63,  63, "Firewall exception pending (combined)"},
    { 64, 191, "IA interrupts[", "]"},
    {192, 255, "intr_in[", "]"},
};

void AddItmRows(OwnedMappingTable_t& table)
{
    table.Add(kCortexMCoreId, kItmModule, kMasterDecoderKey, 1, "WatchEventDecodeUnit");
    table.Add(kCortexMCoreId, kItmModule, kMasterDecoderKey, 2, "SwStimulusDecodeUnit");
    for (const ExceptionNameRun_t& run : kExceptionNames) {
        for (int32_t n = run.first; n <= run.last; ++n) {
            if (run.numberedEnd == nullptr) {
                table.Add(kCortexMCoreId, kExceptionModule, kExceptionModule, n, run.name);
            } else {
                table.Add(kCortexMCoreId, kExceptionModule, kExceptionModule, n,
                          run.name + std::to_string(n - run.first) + run.numberedEnd);
            }
        }
    }
}

}  // namespace

const OwnedMappingTable_t PinOutMappingTable(AddPinOuts);
const OwnedMappingTable_t ItmMappingTable(AddItmRows);

}  // namespace Corvane3
}  // namespace EvxTrace
