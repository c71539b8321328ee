// The decoder library's numbered errors: every failure of the framework and
// the sample managers is raised by number, with the text of the library's
// error table (decoder_library_hooks.h).
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {

// Codes the framework raises itself.
constexpr int kErrorOutOfRange = 1;        // also the text of any code outside the table
constexpr int kErrorMemory = 5;            // the text buffer cannot be reserved
constexpr int kErrorColumnNumber = 7;      // column number out of range
constexpr int kErrorRouterOutput = 22;     // routed record kind above 10, output beyond its bound

// Logs the error record "Trace Decoder: throwing error: <text> " when trace
// logging is on, then throws Qx::Kel::Lumen::lumenToolsError with the
// code's text and severity Error.
[[noreturn]] void RaiseDecoderError(int code);

// The text of a code; a code outside the table gives code 1's text.
const char* DecoderErrorText(int code);

// An error record in the library's trace log, when trace logging is on.
void LogDecoderError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
