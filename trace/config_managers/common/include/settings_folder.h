// Files of the per-user settings folder, which QX_TRACE_SETTINGS_DIR names
// (published by the trace-logging set-up), as both managers name them.
#pragma once

#include <string>

namespace Qx {
namespace Kel {
namespace Trace {

// The path of the named file in the settings folder. A name that would leave
// the folder ("/", "\" or "..") gives false with the error "Invalid file
// name", an unknown folder false with "Failed to open file".
bool SettingsFilePath(const std::string& name, std::string& path, std::string& error);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
