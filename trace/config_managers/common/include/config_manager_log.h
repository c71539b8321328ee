// Lines of the configuration managers in the module's trace-side log, written
// while its level is 1 or more, stamped with the time of day. Outside text
// goes through "%s", never as the format.
#pragma once

namespace Qx {
namespace Kel {
namespace Trace {

void LogConfigManagerMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogConfigManagerWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogConfigManagerError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
