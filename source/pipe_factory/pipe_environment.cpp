#include "pipe_environment.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "platform_log.h"
#include "uConfig.h"
#include "uDll.h"
#include "uEnvironment.h"

namespace EvxTrace {

namespace {

constexpr const char* kFunction = "EvxTrace::SetUpPipeEnvironment";
constexpr char kPathListSeparator = ':';

// The folder of the loaded lumen library, ending in the path separator.
std::string AnchorFolder(const QX_KEL::uDll& lumen)
{
    std::string path;
    lumen.GetModulePath(path);
    if (path.empty()) {
        throw std::runtime_error("the file of the loaded lumen library cannot be told");
    }
    const std::string::size_type separator = path.rfind(Platform::kPathSeparator);
    if (separator != std::string::npos) {
        path.erase(separator);
    }
    return path + Platform::kPathSeparator;
}

bool StartsWithEntries(const std::string& pathList, const std::string& entries)
{
    return pathList.compare(0, entries.size(), entries) == 0 &&
           (pathList.size() == entries.size() || pathList[entries.size()] == kPathListSeparator);
}

void AppendEntry(std::string& pathList, const std::string& entry)
{
    if (!pathList.empty()) {
        pathList += kPathListSeparator;
    }
    pathList += entry;
}

void SetUpFromInstallation()
{
    // Held until the set-up ends, so that the anchor stays the folder of the
    // library in use.
    QX_KEL::uDll lumen;
    if (!lumen.FindAndLoad("lumen", -1)) {
        // Without lumen the anchor would be the root folder, and a
        // pathinfo.ini there would set the variables.
        throw std::runtime_error(lumen.GetErrorText());
    }
    const std::string anchor = AnchorFolder(lumen);

    QX_KEL::uConfig settings(QX_KEL::uConfig::kIni);
    settings.SetPath((anchor + "pathinfo.ini").c_str());
    settings.Read();

    const std::string oldPath = QX_KEL::uEnvironment::GetVariable("PATH");
    std::string folders;
    for (const char* folder : {"../../../common/bin", "../../../DbgCore/bin", "ofs"}) {
        AppendEntry(folders, anchor + folder);
    }
    // A PATH set up by an earlier call keeps its length.
    const bool pathSetUp = StartsWithEntries(oldPath, folders);
    std::string path = folders;
    // An empty entry would put the working directory on the search path.
    if (!oldPath.empty()) {
        AppendEntry(path, oldPath);
    }

    std::vector<QX_KEL::uConfig::variable> variables;
    settings.GetVariables(variables);
    for (const QX_KEL::uConfig::variable& variable : variables) {
        const std::string folder = anchor + settings.GetVariable(variable.name.c_str()).value;
        QX_KEL::uEnvironment::SetVariable(variable.name.c_str(), folder.c_str());
        AppendEntry(path, folder);
    }
    if (!pathSetUp) {
        QX_KEL::uEnvironment::SetVariable("PATH", path.c_str());
    }
}

}  // namespace

void SetUpPipeEnvironment(PipeEnvironmentReuseRecord writeReuseRecord)
{
    if (*QX_KEL::uEnvironment::GetVariable("LUMEN_BIN") != '\0') {
        const std::string path = QX_KEL::uEnvironment::GetVariable("PATH");
        if (!path.empty()) {
            QX_KEL::uEnvironment::SetVariable("PATH", path.c_str());
        }
        if (writeReuseRecord != nullptr) {
            writeReuseRecord();
        }
        return;
    }
    try {
        SetUpFromInstallation();
    } catch (const std::runtime_error& error) {
        const std::string message = std::string("runtime error while setting up lumen : ") + error.what();
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Pipe Factory: Exception in SetEnvironment: %s.",
                     message.c_str());
    }
}

}  // namespace EvxTrace
