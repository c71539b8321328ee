// The configuration text of the system-trace manager: the key section
// ("key = value" lines, one setting each) and then the use-case text, the
// blocks of the statistics-counter, bus-watch and power/clock records. The
// same text is a ".dcm" settings file, an explicit configuration file and the
// "SYSSTREAMDECODERINFO" section of a trace data file.
#pragma once

#include <iosfwd>
#include <string>

#include "stm_trace_settings.h"
#include "usecase_records.h"

namespace Qx {
namespace Kel {
namespace Trace {

// One key line: split at blanks, "=", CR, LF and tabs, the first token the
// key and the second its value text (further tokens are ignored). False for
// a line without both, and for a key the text does not hold (logged).
bool ParseLine(const std::string& line, StmTraceSettings& settings);

// Expands a one-line use case ("{type=SC,id=3,name=cpu}") into block lines:
// "{", each non-empty piece between the commas, "}". The line's last
// character, the closing brace of a well-formed line, is dropped whatever it
// is.
void AppendRecordLine(std::string& usecaseText, const std::string& line);

// Reads the key section from the text and applies its lines to the
// settings. It ends at the end of the text, at a line that starts with "{"
// but not "{type" (a block start), or at a line ParseLine refuses; one-line
// use cases on the way are expanded into the use-case text. When none came,
// the line that ended the section and every later line become the use-case
// text. False when a line was refused.
bool ReadConfigurationText(std::istream& text, StmTraceSettings& settings, std::string& usecaseText);

// The written form: the 26 key lines, then the blocks of the statistics-
// counter, bus-watch and power/clock records in that order.
std::string FormatConfigurationText(const StmTraceSettings& settings, const UsecaseRecord& statistics,
                                    const BWUsecaseRecord& busWatch, const PMIUsecaseRecord& powerClock);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
