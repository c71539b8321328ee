// A configuration manager's own sections of a trace data file, held as text
// (or bytes) in a string.
#pragma once

#include <cstdint>
#include <string>

namespace Qx {
namespace Kel {
namespace Trace {

// The data of the first section of that name and version. A missing section,
// or a file that cannot be read, throws the file operations'
// Qx::Kel::Lumen::lumenToolsError.
std::string SectionText(const std::string& file, const char* name, std::uint32_t version);

// Appends a section of that name and version holding the text's bytes, with
// no terminating zero. Errors throw as above.
void AppendSectionText(const std::string& file, const char* name, std::uint32_t version, const std::string& text);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
