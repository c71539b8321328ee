/*
 * Starts child programs with posix_spawn, finds running processes through /proc, and waits for or
 * ends the children it started. StartProcess resolves the program to a path, gathers the file
 * actions and attributes in a SpawnSetup, spawns, and puts the child's id in the list kept in
 * ProcessShared. WaitForStartedProcess and TerminateStartedProcess act only on ids in that list
 * and take an id out when its child is reaped or about to be ended, because the system may give
 * the number to another process afterwards. An id of 0 stands for no process.
 */
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_shared.h"

extern char** environ;

namespace Platform {

namespace {

// How long an ended child has to go before it is killed.
constexpr std::chrono::milliseconds kTerminateWait{2000};
constexpr std::chrono::milliseconds kReapPoll{10};

bool IsExecutableFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a program counts. The regular-file test is needed
    // because a folder passes X_OK too.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program's path: as given when it holds a "/", else the first
// executable of that name in the folders, then in PATH; "" when none.
std::string LocateProgram(const std::string& program, const std::vector<std::string>& folders)
{
    if (program.find('/') != std::string::npos) {
        return IsExecutableFile(program) ? program : "";
    }
    std::vector<std::string> searched = folders;
    const char* path = std::getenv("PATH");
    // Takes PATH apart at the colons: "/usr/bin::/bin" gives "/usr/bin", an empty entry that is
    // dropped, and "/bin". Without a further colon, npos as the length takes all that is left and
    // the loop ends.
    for (std::string rest = path != nullptr ? path : ""; !rest.empty();) {
        const std::string::size_type colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        // An empty entry would mean the working directory, which is never
        // searched.
        if (!folder.empty()) {
            searched.push_back(folder);
        }
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    for (const std::string& folder : searched) {
        // The caller's folders may hold an empty entry as well; joined with the name it would
        // point into the root folder.
        if (folder.empty()) {
            continue;
        }
        const std::string candidate = folder + "/" + program;
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
    }
    return "";
}

// The name without its folder and without its extension, in lower case.
std::string ComparableName(const std::string& name)
{
    // Without a "/" the search gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    // "/opt/Tool.Bin" becomes "tool", while a leading dot, as in ".tool", starts no extension.
    std::string base = name.substr(name.find_last_of('/') + 1);
    const std::string::size_type dot = base.find_last_of('.');
    if (dot != std::string::npos && dot != 0) {
        base.erase(dot);
    }
    for (char& character : base) {
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    return base;
}

std::string ExecutableOf(uint64_t processId)
{
    const std::string link = "/proc/" + std::to_string(processId) + "/exe";
    char target[4096];
    // readlink writes no terminating zero, so the string is built from the returned size. A link
    // that cannot be read gives "".
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target - 1);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : "";
}

void RememberChild(pid_t child)
{
    ProcessShared::StartedChildren& children = ProcessShared::startedChildren;
    const std::lock_guard<std::mutex> guard(children.lock);
    // Once the array is full the id is not recorded, and the wait and terminate functions answer
    // for it as for an id they do not know.
    if (children.count < std::size(children.ids)) {
        children.ids[children.count++] = child;
    }
}

// Whether the id is of a child we started; when `forget`, it is forgotten.
bool StartedChild(uint64_t processId, bool forget)
{
    ProcessShared::StartedChildren& children = ProcessShared::startedChildren;
    const std::lock_guard<std::mutex> guard(children.lock);
    for (std::size_t index = 0; index < children.count; ++index) {
        if (static_cast<uint64_t>(children.ids[index]) == processId) {
            if (forget) {
                // The order of the ids has no meaning, so the last one fills the gap: forgetting
                // 20 in {10, 20, 30} leaves {10, 30}.
                children.ids[index] = children.ids[--children.count];
            }
            return true;
        }
    }
    return false;
}

// The lookup and the removal happen under one lock, so when two threads want to end the same
// child, only one of them gets true.
bool ForgetChild(uint64_t processId)
{
    return StartedChild(processId, true);
}

// Whether the child has been reaped (or was reaped by someone else).
bool Reaped(pid_t child, int options)
{
    // With WNOHANG a child that still runs makes waitpid answer 0, hence false; with options 0 the
    // call blocks until the child ends.
    pid_t result = 0;
    do {
        result = ::waitpid(child, nullptr, options);
    } while (result < 0 && errno == EINTR);
    return result == child || (result < 0 && errno == ECHILD);
}

// The spawn's file actions and attributes, freed on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    // True only while both objects above are initialised and filled; the destructor frees them on
    // that condition alone.
    bool ready = false;
    // Copies of the descriptors handed to the child, above the numbers they
    // take there, so that placing one never overwrites another.
    std::vector<int> copies;

    explicit SpawnSetup(const ProcessStart& how)
    {
        // The descriptors become 3, 4 and so on in the child, so two of them make 5 the first free
        // number. Handing over {4, 3} directly would overwrite 3 before it was moved to 4; with
        // copies at 5 and above that cannot happen.
        const int firstFree = 3 + static_cast<int>(how.descriptors.size());
        for (const int descriptor : how.descriptors) {
            const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, firstFree);
            if (copy < 0) {
                // The destructor still closes the copies made so far, since the constructor
                // returns normally.
                return;
            }
            copies.push_back(copy);
        }
        if (posix_spawn_file_actions_init(&actions) != 0) {
            return;
        }
        if (posix_spawnattr_init(&attributes) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        // Blocked and ignored signals are inherited through exec, so the child is given an empty
        // mask and default handling for all signals, whatever this process has set.
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        bool ok = posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                  posix_spawnattr_setsigdefault(&attributes, &all) == 0;
        if (how.detached) {
            // In a session of its own the child has no controlling terminal, so a Ctrl+C or
            // hang-up at ours does not reach it.
            flags |= POSIX_SPAWN_SETSID;
            for (int stream = 0; stream <= 2 && ok; ++stream) {
                ok = posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY,
                                                      0) == 0;
            }
        }
        for (std::size_t index = 0; index < copies.size() && ok; ++index) {
            ok = posix_spawn_file_actions_adddup2(&actions, copies[index], 3 + static_cast<int>(index)) == 0;
        }
        // The child carries out the actions in the order they were added. Closing from firstFree
        // up must follow the dup2 steps, which read from the copies it closes; it also keeps other
        // open descriptors of this process out of the child.
        ok = ok && posix_spawnattr_setflags(&attributes, flags) == 0 &&
             posix_spawn_file_actions_addclosefrom_np(&actions, firstFree) == 0;
        if (ok && !how.workingDirectory.empty()) {
            ok = posix_spawn_file_actions_addchdir_np(&actions, how.workingDirectory.c_str()) == 0;
        }
        ready = ok;
        if (!ready) {
            posix_spawnattr_destroy(&attributes);
            posix_spawn_file_actions_destroy(&actions);
        }
    }
    ~SpawnSetup()
    {
        if (ready) {
            posix_spawnattr_destroy(&attributes);
            posix_spawn_file_actions_destroy(&actions);
        }
        // These are this process's copies only; the caller's own descriptors stay open.
        for (const int copy : copies) {
            ::close(copy);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

uint32_t CurrentProcessId()
{
    return static_cast<uint32_t>(::getpid());
}

// A child that has ended but is not yet reaped (state Z) counts as gone, although its /proc entry
// is still there.
bool ProcessExists(uint64_t processId)
{
    if (processId == 0 || processId > 0x7FFFFFFF) {
        return false;
    }
    // /proc/<pid>/stat: "<pid> (<comm>) <state> ..."; the name may hold
    // blanks and parentheses, so the state is read after the last ")".
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    std::string content;
    if (!stat || !std::getline(stat, content)) {
        return false;
    }
    const std::string::size_type nameEnd = content.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= content.size()) {
        return false;
    }
    // In "42 (a) b) S 1" the last ")" is followed by a blank and then the state, hence the offset
    // of 2.
    const char state = content[nameEnd + 2];
    return state != 'Z' && state != 'X';
}

uint64_t StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const ProcessStart& how)
{
    const std::string path = LocateProgram(program, how.searchFolders);
    if (path.empty()) {
        return 0;
    }
    SpawnSetup setup(how);
    if (!setup.ready) {
        return 0;
    }
    std::vector<char*> argv;
    // The child sees the name as the caller gave it, not the path found. The pointers borrow from
    // program and arguments, which outlive the spawn call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ) != 0) {
        return 0;
    }
    RememberChild(child);
    return static_cast<uint64_t>(child);
}

// With an id, only that process is checked; with 0, the first match in the order of /proc is
// returned. Both names go through ComparableName, so "Tool.exe" finds a running "/usr/bin/tool".
uint64_t FindProcess(const std::string& executableName, uint64_t processId)
{
    const std::string wanted = ComparableName(executableName);
    const auto matches = [&wanted](uint64_t id) {
        const std::string executable = ExecutableOf(id);
        return !executable.empty() && ComparableName(executable) == wanted && ProcessExists(id);
    };
    if (processId != 0) {
        return matches(processId) ? processId : 0;
    }
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return 0;
    }
    uint64_t found = 0;
    while (const dirent* entry = ::readdir(processes)) {
        char* end = nullptr;
        const unsigned long long id = std::strtoull(entry->d_name, &end, 10);
        // Entries that are no process ids drop out here: "self" parses to 0, and a number followed
        // by other text leaves *end set.
        if (id != 0 && *end == '\0' && matches(id)) {
            found = id;
            break;
        }
    }
    ::closedir(processes);
    return found;
}

std::string DescribeProcessEnd(const ProcessEnd& end)
{
    if (!end.bySignal) {
        return "exit status " + std::to_string(end.value);
    }
    const char* name = ::strsignal(end.value);
    return "signal " + std::to_string(end.value) + (name != nullptr ? std::string(" (") + name + ")" : "");
}

// Gives nullopt for an id not in the list as well as when the time runs out. After a timeout the
// child stays listed, so the wait can be repeated; a timeout of 0 asks once.
std::optional<ProcessEnd> WaitForStartedProcess(uint64_t processId, std::chrono::milliseconds timeout)
{
    if (processId == 0 || processId > 0x7FFFFFFF || !StartedChild(processId, false)) {
        return std::nullopt;
    }
    const pid_t child = static_cast<pid_t>(processId);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t result = ::waitpid(child, &status, WNOHANG);
        // ECHILD means the child was reaped elsewhere and its status is gone; the end is then
        // reported with value 0 and no signal.
        if (result == child || (result < 0 && errno == ECHILD)) {
            ForgetChild(processId);
            if (result == child && WIFSIGNALED(status)) {
                return ProcessEnd{true, WTERMSIG(status)};
            }
            return ProcessEnd{false, result == child && WIFEXITED(status) ? WEXITSTATUS(status) : 0};
        }
        if (result < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        // Sleeps no longer than what is left: with 4 ms to the deadline it sleeps 4 ms, not 10.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            kReapPoll, deadline - std::chrono::steady_clock::now()));
    }
}

bool TerminateStartedProcess(uint64_t processId)
{
    // The id is taken out before any signal is sent, so a later wait or terminate call for it is
    // refused.
    if (processId == 0 || processId > 0x7FFFFFFF || !ForgetChild(processId)) {
        return false;
    }
    const pid_t child = static_cast<pid_t>(processId);
    // When the signal cannot be sent, the result depends on whether the child can be reaped at
    // once.
    if (::kill(child, SIGTERM) != 0) {
        return Reaped(child, WNOHANG);
    }
    const auto deadline = std::chrono::steady_clock::now() + kTerminateWait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Reaped(child, WNOHANG)) {
            return true;
        }
        std::this_thread::sleep_for(kReapPoll);
    }
    ::kill(child, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait may block until the child is gone.
    return Reaped(child, 0);
}

}  // namespace Platform
