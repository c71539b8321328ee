// The simulated driver's module state: scenario lines (QX_KTF_SIM_SCENARIO's
// file or KtfSim_Apply), the lookups the entry points make of them, the
// call log, the last failure, and the test controls (README.md).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "KtfSimTesting.h"
#include "ktf_sim_state.h"
#include "platform/export.h"
#include "stand_in_support/call_log.h"
#include "stand_in_support/scenario_words.h"

namespace KtfSimDetail {

// Holds the module's one State and turns scenario text into the answers the entry points ask for.
// Lines come from the file at the first KTF_INIT_EX or one at a time from KtfSim_Apply, and
// ApplyLine files them by device name. The lookups try the device's own scenario first and then
// "*". Functions that are handed a State expect the caller to hold its lock, which is not
// recursive; the KtfSim_* controls take it themselves.
State& TheState()
{
    // Allocated once and never deleted, so calls that arrive while static objects are being
    // destroyed at exit still find their state.
    static State& state = *new State;
    return state;
}

namespace {

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// Takes -2147483648 to 2147483647. The value may be written even when the answer is false, so
// callers must go by the result.
bool SignedWord(const std::string& word, int32_t& value)
{
    const bool negative = !word.empty() && word[0] == '-';
    const std::optional<uint32_t> magnitude = StandInSupport::Word32(negative ? word.substr(1) : word);
    if (!magnitude || *magnitude > 0x80000000u) {
        return false;
    }
    // Taking 1 off before the cast keeps the lowest number in range: for "-2147483648" the
    // magnitude less 1 is 2147483647, and -2147483647 - 1 fits. "-5" gives -4 - 1. A positive
    // 0x80000000 gets this far and is refused by the next line.
    value = negative ? -static_cast<int32_t>(*magnitude - 1) - 1 : static_cast<int32_t>(*magnitude);
    return negative || *magnitude <= 0x7FFFFFFFu;
}

}  // namespace

bool ApplyLine(State& state, const std::string& line)
{
    const std::vector<std::string> words = Words(line);
    // Blank lines and comments count as taken, so they raise no complaint. The empty test must
    // come first, as words[0] does not exist for a blank line.
    if (words.empty() || words[0][0] == '#') {
        return true;
    }
    if (words.size() == 2 && words[1] == "big-endian") {
        state.scenarios[words[0]].bigEndian = true;
        return true;
    }
    if (words.size() == 2 && words[1] == "refuse-software-breakpoints") {
        state.scenarios[words[0]].refuseSoftwareBreakpoints = true;
        return true;
    }
    if (words.size() < 3) {
        return false;
    }
    // This creates the device's entry even when the line is refused further down. Such an entry
    // asks for nothing, as its defaults match none of the lookups.
    Scenario& scenario = state.scenarios[words[0]];
    const std::string& setting = words[1];
    std::vector<uint32_t> numbers;
    // Stops at the first word that is not a number, and the count then tells whether all were.
    // "Cortex_M fail KTF_HALT -3" yields none, so it passes over the numeric settings to the
    // "fail" test below.
    for (std::size_t index = 2; index < words.size(); ++index) {
        const std::optional<uint32_t> number = StandInSupport::Word32(words[index]);
        if (!number) {
            break;
        }
        numbers.push_back(*number);
    }
    const bool allNumbers = numbers.size() == words.size() - 2;
    if (setting == "caps" && allNumbers && numbers.size() == 3) {
        scenario.caps = std::array<uint32_t, 3>{numbers[0], numbers[1], numbers[2]};
        return true;
    }
    // The chain of conditions yields the chosen member itself, not a copy, so one assignment
    // serves all four settings.
    if ((setting == "proc-id" || setting == "minor-id" || setting == "execution" || setting == "hbp-types") &&
        allNumbers && numbers.size() == 1) {
        (setting == "proc-id"     ? scenario.procId
         : setting == "minor-id"  ? scenario.minorId
         : setting == "execution" ? scenario.execution
                                  : scenario.hardwareBreakpointTypes) = numbers[0];
        return true;
    }
    // These lines add up, one register each, while a repeated line of another numeric setting
    // replaces the earlier value.
    if (setting == "unreadable-register" && allNumbers && numbers.size() == 1) {
        scenario.unreadableRegisters.insert(numbers[0]);
        return true;
    }
    if (setting == "status" && allNumbers && numbers.size() == 8) {
        scenario.status = Ktf::TargetStatus{numbers[0], numbers[1], numbers[2], numbers[3],
                                            numbers[4], numbers[5], numbers[6], numbers[7]};
        return true;
    }
    int32_t value = 0;
    if (setting == "init-error" || setting == "connect-error") {
        if (!SignedWord(words[2], value) || words.size() > 4) {
            return false;
        }
        // Without a fourth word the error strikes once. A count of 0 switches off an earlier line
        // for the same name, as ActiveCountdown passes over it.
        uint32_t times = 1;
        if (words.size() == 4) {
            const std::optional<uint32_t> parsed = StandInSupport::Word32(words[3]);
            if (!parsed) {
                return false;
            }
            times = *parsed;
        }
        (setting == "init-error" ? scenario.initError : scenario.connectError) = Countdown{value, times};
        return true;
    }
    // The entry point's name is not checked here. It must equal the string the entry point passes
    // to AskedFailure, or the line has no effect.
    if (setting == "fail" && words.size() == 4 && SignedWord(words[3], value)) {
        scenario.fail[words[2]] = value;
        return true;
    }
    if (setting == "stat-code" && words.size() == 3 && SignedWord(words[2], value)) {
        scenario.statCode = value;
        return true;
    }
    return false;
}

void ReadScenarioFile(State& state)
{
    if (state.scenarioRead) {
        return;
    }
    // Set before the file is opened, so a path that cannot be read is not tried again until a
    // reset.
    state.scenarioRead = true;
    // The log name is read before the early return below, so logging to a file works without a
    // scenario file.
    const char* log = std::getenv("QX_KTF_SIM_LOG");
    state.logFile = log != nullptr ? log : "";
    const char* path = std::getenv("QX_KTF_SIM_SCENARIO");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (!ApplyLine(state, line)) {
            std::fprintf(stderr, "ktf_sim_driver: scenario line not taken: %s\n", line.c_str());
        }
    }
}

Countdown* ActiveCountdown(State& state, const std::string& device, Countdown Scenario::*which)
{
    // The pointer leads into the map, so the caller's decrement lasts. A spent device countdown
    // lets "*" take over: with "Cortex_M init-error -5 1" and "* init-error -6 1" the first init
    // fails with -5, the second with -6, and the third passes.
    for (const char* name : {device.c_str(), "*"}) {
        const auto found = state.scenarios.find(name);
        if (found != state.scenarios.end() && (found->second.*which).times > 0) {
            return &(found->second.*which);
        }
    }
    return nullptr;
}

int32_t AskedFailure(State& state, const std::string& device, const char* entryPoint)
{
    for (const char* name : {device.c_str(), "*"}) {
        const auto found = state.scenarios.find(name);
        if (found != state.scenarios.end()) {
            const auto failure = found->second.fail.find(entryPoint);
            if (failure != found->second.fail.end()) {
                // A device line with result 0 also ends the search here, so it exempts that device
                // from a "*" line for the same entry point.
                return failure->second;
            }
        }
    }
    return 0;
}

int32_t StatCode(State& state, const std::string& device)
{
    for (const char* name : {device.c_str(), "*"}) {
        const auto found = state.scenarios.find(name);
        // A negative code means none, so "stat-code -1" takes back a device's code and lets "*"
        // answer.
        if (found != state.scenarios.end() && found->second.statCode >= 0) {
            return found->second.statCode;
        }
    }
    return -1;
}

void Log(State& state, const std::string& device, const std::string& line)
{
    state.callLog += line;
    state.callLog += '\n';
    if (!state.logFile.empty()) {
        // Opened and closed for each line, so another process can read every call as soon as it is
        // logged. A call without a known device gets "-" in front.
        if (FILE* file = std::fopen(state.logFile.c_str(), "a")) {
            std::fprintf(file, "%s %s\n", device.empty() ? "-" : device.c_str(), line.c_str());
            std::fclose(file);
        }
    }
}

// Hands the result back so that a caller can record and return in one statement. The result is
// what the entry point returns; the code is what KTF_GETERRSTR_EX3 reports.
int32_t Fail(State& state, int32_t result, int32_t code, const std::string& text)
{
    state.errorCode = code;
    state.errorText = text;
    return result;
}

Instance* Find(State& state, Ktf::Handle handle)
{
    const auto found = state.instances.find(reinterpret_cast<uintptr_t>(handle));
    return found == state.instances.end() ? nullptr : found->second.get();
}

void Log(State& state, Ktf::Handle handle, const std::string& line)
{
    const Instance* instance = Find(state, handle);
    Log(state, instance != nullptr ? instance->device : std::string(), line);
}

Instance* Connected(State& state, Ktf::Handle handle, const char* entryPoint, int32_t& result)
{
    Instance* instance = Find(state, handle);
    if (instance == nullptr) {
        result = Fail(state, kFailed, kCodeNotInitialized, "unknown handle");
        return nullptr;
    }
    // Tested before the connection, so an asked failure shows even on an instance that is not
    // connected.
    if (const int32_t asked = AskedFailure(state, instance->device, entryPoint)) {
        result = Fail(state, asked, asked, std::string(entryPoint) + " failed as the scenario asks");
        return nullptr;
    }
    if (!instance->connected) {
        result = Fail(state, kFailed, kCodeNotConnected, "target not connected");
        return nullptr;
    }
    result = 0;
    return instance;
}

int32_t NotSupported(State& state, const char* entryPoint)
{
    return Fail(state, kFailed, kCodeNotSupported, std::string(entryPoint) + " is not supported by this device");
}

}  // namespace KtfSimDetail

using namespace KtfSimDetail;

QX_EXPORT_C int32_t KtfSim_Apply(const char* line)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    return line != nullptr && ApplyLine(state, line) ? 0 : -1;
}

QX_EXPORT_C uint32_t KtfSim_CallLog(char* buffer, uint32_t capacity)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    return StandInSupport::CopyLog(state.callLog, buffer, capacity);
}

QX_EXPORT_C void KtfSim_ClearCallLog()
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.callLog.clear();
}

// Handles given out before are unknown afterwards. The simulated cores are not touched, nor is the
// log file on disk, and lastHandle keeps its count.
QX_EXPORT_C void KtfSim_Reset()
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.scenarioRead = false;
    state.scenarios.clear();
    state.instances.clear();
    state.errorText.clear();
    state.errorCode = 0;
    state.callLog.clear();
}
