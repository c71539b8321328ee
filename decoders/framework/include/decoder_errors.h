// The decoder library's numbered errors: every failure of the framework and
// the sample managers is raised by number, with the text of the library's
// error table (decoder_library_hooks.h).
#pragma once

#include <cstdint>
#include <string>

namespace Qx {
namespace Kel {
namespace Trace {

// Codes the framework raises itself.
constexpr int kErrorOutOfRange = 1;         // also the text of any code outside the table
constexpr int kErrorUnknownSeek = 3;        // a seek kind above eTraceSeekEnd
constexpr int kErrorUnsupportedSeek = 4;    // raised by sample managers for kinds they do not serve
constexpr int kErrorMemory = 5;             // the text buffer cannot be reserved
constexpr int kErrorIsaLibrary = 6;         // the ISA library, its entry or its object is missing
constexpr int kErrorColumnNumber = 7;       // column number out of range
constexpr int kErrorNoCpu = 8;              // no CPU was given
constexpr int kErrorNotInitialized = 9;     // Init has not run
constexpr int kErrorNoColumns = 10;         // no column was added
constexpr int kErrorNotConfigured = 11;     // no configuration manager configured the decoder
constexpr int kErrorSeekOffset = 14;        // a trace position's sample offset above 10,000,000
constexpr int kErrorRouterOutput = 22;      // routed record kind above 10, output beyond its bound
constexpr int kErrorDecodeUnits = 25;       // lumen, the default unit or the CPU description is missing

// Logs the error record "Trace Decoder: throwing error: <text> " when trace
// logging is on, then throws Qx::Kel::Lumen::lumenToolsError with the
// code's text and severity Error.
[[noreturn]] void RaiseDecoderError(int code);
// The same with a detail line under the text (what failed, which file).
[[noreturn]] void RaiseDecoderError(int code, const std::string& detail);

// The text of a code; a code outside the table gives code 1's text.
const char* DecoderErrorText(int code);

// An error record (E) or a message record (M) in the library's trace log,
// when trace logging is on.
void LogDecoderError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogDecoderMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
