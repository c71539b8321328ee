// The settings of the system-trace decoder, by key: their defaults, the
// property record they give and take, the "key = value" lines of the
// configuration text and how a key line's value text is read.
#pragma once

#include <cstdint>
#include <string>

#include "trace_property_value.h"

namespace Qx {
namespace Kel {
namespace Trace {

struct StmTraceSettings {
    std::int32_t instructionCompress = 0;
    std::int32_t dataCompress = 0;
    std::int32_t mreqInfoSel[8] = {};
    std::int32_t ocpwpProbeId = 0;
    bool dataFlip = false;
    bool headPresent0 = false;
    std::int32_t headPointer0 = 0;
    bool headPresent1 = false;
    std::int32_t headPointer1 = 0;
    bool bufferWrapped = false;
    bool zelProtocol = false;
    std::int32_t traceClockHz = 1;   // "STM_RIVO_fprocess_clock_hz"
    std::int32_t targetClockHz = 1;  // "STM_RIVO_target_clock_hz"
    std::int32_t targetPins = 4;
    bool needsPreprocess = true;
    std::int32_t stpVersion = 1;
    std::int32_t atbId = 1;
    bool lumenToolsLibImport = false;
    std::int32_t tallysetEventGroupNum = 0;
};

// Fills the record for the key: kind 2 with a number, kind 5 with 0 or 1
// ("CycleModeDelta" is always set); the text is not touched. False, with
// the record as it was, for an empty or unknown key.
bool GetSetting(const StmTraceSettings& settings, const std::string& key, TracePropertyValue& value);
// Sets the key from the record's number, whatever its kind: flags are set
// when it is not 0, "STM_LumenToolsLib_Import" takes its low byte. False for
// "CycleModeDelta" and unknown keys.
bool SetSetting(StmTraceSettings& settings, const std::string& key, const TracePropertyValue& value);

// Applies one key line's value text: flags are set unless the text is
// exactly "0", "Needs_Preprocess" and the other numbers are integer texts,
// the two clocks number texts truncated toward zero. False, with nothing
// changed, for a key the text does not hold (also "CycleModeDelta").
bool ApplyValueText(StmTraceSettings& settings, const std::string& key, const std::string& text);

// The key section of the configuration text: 26 "key = value\n" lines in
// their fixed order, flags as 0 or 1.
std::string FormatKeyLines(const StmTraceSettings& settings);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
