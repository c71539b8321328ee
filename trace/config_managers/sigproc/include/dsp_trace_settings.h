// The decoder settings of DSP trace and their three stored forms: the
// "key = value" text file, the version-2 "EVXCONFIG" section text
// ("key=value" lines) and the fixed version-1 section layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "trace_property_value.h"

namespace Qx {
namespace Kel {
namespace Trace {

struct DspTraceSettings {
    std::int32_t traceMode = 0;
    std::int32_t encodingMode = 0;
    std::int32_t xegCount = 0;
    std::int32_t memoryMode = 0;
    std::int32_t cemuStatus = 0;
    std::string eventBits[4];
    // Read only.
    bool cycleModeDelta = true;
    bool zelProtocol = false;
    std::int32_t syncFrequency = 0;
};

// Fills the record for the key (kind 2 numbers, 5 flags, 6 event-bit
// names); false for a key that is none of the settings.
bool GetSetting(const DspTraceSettings& settings, const std::string& key, TracePropertyValue& value);
// Sets the key from the record (numbers from its number, names from its
// text, the Zel protocol from the number's low byte); false for a key that
// is none of the settings and for "CycleModeDelta".
bool SetSetting(DspTraceSettings& settings, const std::string& key, const TracePropertyValue& value);

// The text file: one "key = value" line per setting, in file order.
std::string FormatSettingsFile(const DspTraceSettings& settings);
// Reads the text file's lines: the key before the first "=" (trailing "="
// and blanks dropped), the value after it (leading ones dropped); a line
// without a key is skipped. False, with the key in `unknownKey`, at the
// first key that is none of the settings; the lines before it stay applied.
bool ReadSettingsFile(const std::string& content, DspTraceSettings& settings, std::string& unknownKey);

// The version-2 section text: "key=value" lines in file order.
std::string FormatSectionText(const DspTraceSettings& settings);
// Reads the version-2 section text line by line: the key before the first
// "=", the value the rest of the line without carriage returns and tabs.
// Keys that are none of the settings are skipped.
void ReadSectionText(const std::string& text, DspTraceSettings& settings);
// Reads the version-1 layout: five 32-bit numbers (trace mode, event-
// generator count, encoding mode, memory mode, core-emulation status) and
// the four event-bit names, each ending in a zero byte; nothing is read past
// the data. The Zel protocol becomes false, the sync frequency stays.
void ReadSectionVersion1(const unsigned char* data, std::size_t size, DspTraceSettings& settings);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
