// A line of the module's trace-side log at a level: written through the
// module's uLogManager only while its level is at least the line's (1 for
// messages, warnings and errors, 2 for detail, 3 for function entries).
// The components' own record functions forward here, so that the level test
// is made in one place.
#pragma once

#include <cstdarg>

namespace QX_KEL {

// The line with the uLogger record flags (uLogger::kMessage, kWarning,
// kError), stamped with the time of day.
void LogLineAt(int level, int flags, const char* format, ...) __attribute__((format(printf, 3, 4)));
void VLogLineAt(int level, int flags, const char* format, va_list arguments);

}  // namespace QX_KEL
