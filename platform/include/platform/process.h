// Process ids, and the programs this process starts, finds and ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

uint32_t CurrentProcessId();

// Whether a live process has this id (a zombie does not count). False for 0.
bool ProcessExists(uint64_t processId);

struct ProcessStart {
    // A program name without "/" is looked for in these folders in order,
    // then in the folders of PATH; never in the working directory.
    std::vector<std::string> searchFolders;
    // The child's working directory; empty keeps this process's.
    std::string workingDirectory;
    // A new session whose standard streams read and write /dev/null;
    // otherwise the child shares this process's session and streams.
    bool detached = false;
    // Open descriptors of this process that the child gets as its
    // descriptors 3, 4, ... in this order (a channel to it, memory shared
    // with it); this process keeps its own.
    std::vector<int> descriptors;
};

// Starts the program with the arguments (argv[1] on) and default signal
// handling; the child inherits no descriptor above 2 but those of
// how.descriptors. The child's id, 0 when the program was not found or could
// not be started.
uint64_t StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const ProcessStart& how);

// The id of the first live process whose executable's base name, without
// its extension, equals the name without its extension, ignoring case; when
// processId is not 0, only that process is looked at. 0 when there is none.
uint64_t FindProcess(const std::string& executableName, uint64_t processId);

// Ends a child that StartProcess started: SIGTERM, up to 2 s for it to end,
// then SIGKILL, and reaps it. True when the child is gone; false for an id
// this process did not start (or ended already).
bool TerminateStartedProcess(uint64_t processId);

// How a child ended: its exit status, or the signal that ended it.
struct ProcessEnd {
    bool bySignal = false;
    int value = 0;
};

// "exit status 3", "signal 11 (Segmentation fault)".
std::string DescribeProcessEnd(const ProcessEnd& end);

// Waits up to `timeout` for a child that StartProcess started to end, and
// reaps it: how it ended. Nothing while it still runs (it stays a started
// child), and for an id this process did not start; a child reaped by
// someone else counts as ended with exit status 0.
std::optional<ProcessEnd> WaitForStartedProcess(uint64_t processId, std::chrono::milliseconds timeout);

}  // namespace Platform
