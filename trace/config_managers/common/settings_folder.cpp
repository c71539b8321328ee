#include "settings_folder.h"

#include "uEnvironment.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// No folder separator of either kind and no parent reference.
bool StaysInFolder(const std::string& name)
{
    return name.find_first_of("/\\") == std::string::npos && name != "..";
}

}  // namespace

bool SettingsFilePath(const std::string& name, std::string& path, std::string& error)
{
    if (!StaysInFolder(name)) {
        error = "Invalid file name";
        return false;
    }
    path = QX_KEL::uEnvironment::GetVariable("QX_TRACE_SETTINGS_DIR");
    if (path.empty()) {
        error = "Failed to open file";
        return false;
    }
    QX_KEL::uEnvironment::AppendPath(path, name.c_str());
    return true;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
