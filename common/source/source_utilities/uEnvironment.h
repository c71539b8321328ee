// The package's access to the process environment: variables, the working
// directory, path joining, folder chains, process ids and the per-user trace
// folders. Failures throw QX_KEL::source_utilities_error.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "source_utilities_error.h"

namespace QX_KEL {
namespace uEnvironment {

// The variable's value, or "" when unset or empty. The text belongs to the
// calling thread and stays valid until its next GetVariable.
const char* GetVariable(const char* name);

// The variable's value read as an unsigned decimal number no greater than
// the maximum, every character of it a digit. Nothing when the variable is
// unset or empty, and nothing when its value does not read so ("12abc",
// "-1", "99999999999"): such a value counts as unset, and the module reports
// it on standard error once, naming the variable and the value.
std::optional<uint32_t> GetUnsignedVariable(const char* name,
                                            uint32_t maximum = std::numeric_limits<uint32_t>::max());

// Sets the variable for this process and the processes it starts.
void SetVariable(const char* name, const char* value);

// Replaces the text with the working directory and returns it.
std::string& GetWorkingDirectory(std::string& directory);

// Joins with the native separator, then normalises.
void AppendPath(std::string& path, const char* component);

// Makes every "/" and "\" the native separator and collapses runs of them.
void NormalizePath(std::string& path);

// Creates every folder along the path; the result of the last creation (0
// made, -1 existed or failed), -1 for a null path.
int CreateDirectories(const char* path);

unsigned GetProcessId();

// The id when a process with it runs, else 0 (also for 0).
unsigned IsProcessRunning(unsigned processId);

// Starts "<program> <arguments>": a trailing ".exe" of the program name is
// dropped and the arguments are split at blanks. The program is looked for
// in the working directory given (when given; it becomes the child's), then
// in the folder of the module that calls, then in PATH, never in this
// process's working directory. Detached: a new session with the standard
// streams on /dev/null. The child's id, 0 when it could not be started.
unsigned StartProcess(const char* program, const char* arguments, bool detached,
                      const char* workingDirectory = nullptr);

// The id of the first live process whose executable, without folder and
// extension, is the name without extension, ignoring case; only the process
// of that id when processId is not 0. 0 when there is none.
unsigned FindProcess(const char* executableName, unsigned processId);

// Ends a child this process started (SIGTERM, up to 2 s, then SIGKILL) and
// reaps it; true when it is gone, false for any other id.
bool TerminateProcessById(unsigned processId);

// The per-user trace folder (the profile folder joined with ".QX-trace"); not
// created here.
std::string& GetTraceUserPath(std::string& path);
// The logging, data and settings folders, each created when missing.
std::string& GetTraceLoggingDirectory(std::string& path);
std::string& GetTraceDataDirectory(std::string& path);
std::string& GetTraceSettingsDirectory(std::string& path);

// Changes the process's working directory for the life of the object.
class ScopedDirectoryChanger {
public:
    explicit ScopedDirectoryChanger(const char* path);
    virtual ~ScopedDirectoryChanger();

    ScopedDirectoryChanger(const ScopedDirectoryChanger&) = delete;
    ScopedDirectoryChanger& operator=(const ScopedDirectoryChanger&) = delete;

    // Throws when a change is already in force or the change fails.
    void Change(const char* path);

private:
    std::string savedDirectory_;
};

}  // namespace uEnvironment
}  // namespace QX_KEL
