#include "uEnvironment.h"

#include <strings.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/process.h"
#include "platform/process_shared.h"
#include "uString.h"

namespace QX_KEL {
namespace uEnvironment {

namespace {

const char kSeparator[] = {Platform::kPathSeparator, '\0'};

std::string& TraceSubfolder(std::string& path, const char* subfolder)
{
    GetTraceUserPath(path);
    if (subfolder != nullptr) {
        AppendPath(path, subfolder);
    }
    CreateDirectories(path.c_str());
    return path;
}

// Reports a value that does not read as a number the first time any module
// of the process meets it: a variable that each module's set-up reads says
// so once.
void ReportUnreadableNumber(const char* name, const std::string& value, uint32_t maximum)
{
    if (!Platform::FirstInProcess(std::string("unreadable number ") + name + "=" + value)) {
        return;
    }
    std::fprintf(stderr, "%s=\"%s\" is not an unsigned number up to %u; it counts as unset\n", name, value.c_str(),
                 maximum);
}

}  // namespace

std::optional<uint32_t> GetUnsignedVariable(const char* name, uint32_t maximum)
{
    const std::string value = GetVariable(name);
    if (value.empty()) {
        return std::nullopt;
    }
    uint64_t number = 0;
    for (const char character : value) {
        if (character < '0' || character > '9' || (number = number * 10 + (character - '0')) > maximum) {
            ReportUnreadableNumber(name, value, maximum);
            return std::nullopt;
        }
    }
    return static_cast<uint32_t>(number);
}

const char* GetVariable(const char* name)
{
    if (name == nullptr) {
        throw source_utilities_error("failed set an environment variable name to null");
    }
    thread_local std::string value;
    value = Platform::GetEnvironmentVariable(name).value_or(std::string());
    return value.c_str();
}

void SetVariable(const char* name, const char* value)
{
    if (name == nullptr) {
        throw source_utilities_error("failed set an environment variable name to null");
    }
    if (value == nullptr) {
        throw source_utilities_error("failed set an environment variable value to null");
    }
    Platform::SetEnvironmentVariable(name, value);
}

std::string& GetWorkingDirectory(std::string& directory)
{
    const std::optional<std::string> current = Platform::CurrentDirectory();
    if (!current) {
        throw source_utilities_error("failed to get current working directory");
    }
    directory = *current;
    return directory;
}

void AppendPath(std::string& path, const char* component)
{
    if (!path.empty() && path.back() != Platform::kPathSeparator) {
        path += Platform::kPathSeparator;
    }
    if (component != nullptr) {
        path += component;
    }
    NormalizePath(path);
}

void NormalizePath(std::string& path)
{
    for (char& character : path) {
        if (character == '/' || character == '\\') {
            character = Platform::kPathSeparator;
        }
    }
    const std::string doubled(2, Platform::kPathSeparator);
    for (std::string::size_type run = path.find(doubled); run != std::string::npos; run = path.find(doubled, run)) {
        path.erase(run, 1);
    }
}

int CreateDirectories(const char* path)
{
    if (path == nullptr) {
        return -1;
    }
    std::string rest(path);
    std::string prefix;
    std::string component;
    int result = 0;
    while (uString::SplitFirst(rest.c_str(), component, rest, kSeparator) != 0) {
        prefix += component;
        prefix += Platform::kPathSeparator;
        // A leading separator gives an empty component, and a drive ("C:") is
        // not a folder to make.
        if (!component.empty() && component.back() != ':') {
            result = Platform::MakeDirectory(prefix);
        }
    }
    return result;
}

unsigned GetProcessId()
{
    return Platform::CurrentProcessId();
}

unsigned IsProcessRunning(unsigned processId)
{
    return Platform::ProcessExists(processId) ? processId : 0;
}

unsigned StartProcess(const char* program, const char* arguments, bool detached, const char* workingDirectory)
{
    if (program == nullptr || *program == '\0') {
        return 0;
    }
    std::string name = program;
    constexpr char kWindowsExtension[] = ".exe";
    constexpr std::size_t kExtensionLength = sizeof kWindowsExtension - 1;
    if (name.size() > kExtensionLength &&
        strcasecmp(name.c_str() + name.size() - kExtensionLength, kWindowsExtension) == 0) {
        name.erase(name.size() - kExtensionLength);
    }
    std::vector<std::string> pieces;
    std::vector<std::string> argumentList;
    uString::Split(pieces, arguments != nullptr ? arguments : "", " ");
    for (std::string& piece : pieces) {
        if (!piece.empty()) {
            argumentList.push_back(std::move(piece));
        }
    }
    Platform::ProcessStart how;
    how.detached = detached;
    if (workingDirectory != nullptr && *workingDirectory != '\0') {
        how.workingDirectory = workingDirectory;
        how.searchFolders.push_back(workingDirectory);
    }
    // This function is compiled into every module, so its own address names
    // the calling module.
    const std::string module = Platform::ModulePathOf(reinterpret_cast<const void*>(&StartProcess));
    const std::string::size_type slash = module.find_last_of('/');
    if (slash != std::string::npos) {
        how.searchFolders.push_back(module.substr(0, slash));
    }
    return static_cast<unsigned>(Platform::StartProcess(name, argumentList, how));
}

unsigned FindProcess(const char* executableName, unsigned processId)
{
    if (executableName == nullptr || *executableName == '\0') {
        return 0;
    }
    return static_cast<unsigned>(Platform::FindProcess(executableName, processId));
}

bool TerminateProcessById(unsigned processId)
{
    return Platform::TerminateStartedProcess(processId);
}

std::string& GetTraceUserPath(std::string& path)
{
    const std::optional<std::string> profile = Platform::UserProfileDirectory();
    if (!profile) {
        throw source_utilities_error("failed to read environment variable \"USERPROFILE\"");
    }
    path = *profile;
    AppendPath(path, ".QX-trace");
    return path;
}

std::string& GetTraceLoggingDirectory(std::string& path)
{
    return TraceSubfolder(path, nullptr);
}

std::string& GetTraceDataDirectory(std::string& path)
{
    return TraceSubfolder(path, "data");
}

std::string& GetTraceSettingsDirectory(std::string& path)
{
    return TraceSubfolder(path, "settings");
}

ScopedDirectoryChanger::ScopedDirectoryChanger(const char* path)
{
    Change(path);
}

ScopedDirectoryChanger::~ScopedDirectoryChanger()
{
    if (!savedDirectory_.empty()) {
        Platform::ChangeDirectory(savedDirectory_);
        savedDirectory_.clear();
    }
}

void ScopedDirectoryChanger::Change(const char* path)
{
    if (path == nullptr) {
        return;
    }
    if (!savedDirectory_.empty()) {
        throw source_utilities_error("can't temporarily change the working directory again until its restored");
    }
    GetWorkingDirectory(savedDirectory_);
    if (!Platform::ChangeDirectory(path)) {
        throw source_utilities_error(std::string("failed to temporarily change the working directory to \"") + path +
                                     "\"");
    }
}

}  // namespace uEnvironment
}  // namespace QX_KEL
