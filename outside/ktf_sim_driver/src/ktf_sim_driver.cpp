// A simulated debugger driver of the host's KTF_* interface, as the GDB
// agent binds it: one source built once per device kind (KTF_SIM_KIND_*,
// CMakeLists.txt). A Cortex-M driver drives the core of SimTarget_Get(<the
// init text "board/cpu">) as a debugger does, through DHCSR, DCRSR and
// DCRDR; a router or an access port only initialises and connects; a DSP
// driver holds its own register file and 64 KiB of memory at 0. The test
// variants leave entry points out (KTF_SIM_WITHOUT_*). Scenario lines, from
// QX_KTF_SIM_SCENARIO's file or KtfSim_Apply, make calls fail (README.md).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KtfDriver.h"
#include "KtfSimTesting.h"
#include "SimTarget.h"
#include "platform/export.h"
#include "stand_in_support/call_log.h"
#include "stand_in_support/scenario_words.h"

namespace {

enum class Kind { CortexM, DebugPort, Router, Dsp };

#if defined(KTF_SIM_KIND_CORTEXM)
constexpr Kind kKind = Kind::CortexM;
constexpr uint32_t kProcId = Ktf::DriverId(Ktf::kFamilyArm, 14, 0, 0);
#elif defined(KTF_SIM_KIND_CS_DAP)
constexpr Kind kKind = Kind::DebugPort;
constexpr uint32_t kProcId = Ktf::DriverId(Ktf::kFamilyDebugPort, 1, 0, 0);
#elif defined(KTF_SIM_KIND_TAPSEL_C)
constexpr Kind kKind = Kind::Router;
constexpr uint32_t kProcId = Ktf::DriverId(Ktf::kFamilyRouter, 2, 0, 0);
#elif defined(KTF_SIM_KIND_Q4X)
constexpr Kind kKind = Kind::Dsp;
constexpr uint32_t kProcId = Ktf::DriverId(Ktf::kFamilyDsp, 10, 0, 0);  // the first part of the q4x files
#elif defined(KTF_SIM_KIND_Q3X_PLUS)
constexpr Kind kKind = Kind::Dsp;
constexpr uint32_t kProcId = Ktf::DriverId(Ktf::kFamilyDsp, 18, 0, 0);
#else
#error "a KTF_SIM_KIND_* is needed"
#endif

constexpr int32_t kFailed = -1;
// The codes of the driver's own failures.
constexpr int32_t kCodeNotInitialized = -1001;
constexpr int32_t kCodeNotConnected = -1002;
constexpr int32_t kCodeNotSupported = -1003;
constexpr int32_t kCodeBusError = -1004;
constexpr int32_t kCodeBadRegister = -1005;
constexpr int32_t kCodeTimeout = -1006;

constexpr uint32_t kDhcsr = 0xE000EDF0;
constexpr uint32_t kDcrsr = 0xE000EDF4;
constexpr uint32_t kDcrdr = 0xE000EDF8;
constexpr uint32_t kDebugKey = 0xA05F0000;
constexpr uint32_t kDebugEnable = 1u << 0;
constexpr uint32_t kHaltRequest = 1u << 1;
constexpr uint32_t kStepRequest = 1u << 2;
constexpr uint32_t kRegisterReady = 1u << 16;
constexpr uint32_t kHalted = 1u << 17;
constexpr uint32_t kRegisterWrite = 1u << 16;
constexpr uint32_t kFirstCoreRegister = 0x200;
constexpr uint32_t kLastCoreRegister = 0x210;
constexpr uint32_t kRegisterPolls = 100;
constexpr uint32_t kAircr = 0xE000ED0C;
constexpr uint32_t kAircrKey = 0x05FA0000;
constexpr uint32_t kSystemResetRequest = 1u << 2;
constexpr uint32_t kDfsr = 0xE000ED30;
constexpr uint32_t kDfsrBreakpoint = 1u << 1;
constexpr uint32_t kDemcr = 0xE000EDFC;
constexpr uint32_t kCatchCoreReset = 1u << 0;
constexpr uint32_t kFpCtrl = 0xE0002000;
constexpr uint32_t kFpComp0 = 0xE0002008;
constexpr uint32_t kCodeComparators = 6;
constexpr uint32_t kFpEnableWithKey = 0x3;
// The breakpoint types of KTF_SETBP: a BKPT placed in the code, or a code
// comparator.
constexpr uint32_t kSoftwareBreakpointType = 0;
constexpr uint32_t kHardwareBreakpointType = 255;
constexpr uint32_t kPcSelector = 15;

// The DSP's own register file, to the ids 0x1CA to 0x1CD its map reads.
constexpr uint32_t kDspRegisters = 0x1CE;
constexpr uint32_t kDspMemoryBytes = 64 * 1024;

struct Countdown {
    int32_t code = 0;
    uint32_t times = 0;
};

// What scenario lines ask of one device (or "*", every device).
struct Scenario {
    Countdown initError;
    Countdown connectError;
    std::map<std::string, int32_t> fail;  // entry point -> result
    int32_t statCode = -1;                // -1: none
    bool bigEndian = false;
    bool refuseSoftwareBreakpoints = false;
    std::optional<uint32_t> hardwareBreakpointTypes;
    std::optional<std::array<uint32_t, 3>> caps;  // general, emulation, simulation
    std::optional<uint32_t> procId;
    std::optional<uint32_t> minorId;
    std::optional<uint32_t> execution;
    std::optional<Ktf::TargetStatus> status;
    std::set<uint32_t> unreadableRegisters;  // register ids whose KTF_READREG fails
};

struct Instance {
    std::string emulator;  // "board/cpu"
    std::string device;    // cpu
    bool connected = false;
    SimTarget* target = nullptr;
    std::vector<uint32_t> dspRegisters = std::vector<uint32_t>(kDspRegisters, 0);
    std::vector<uint8_t> dspMemory = std::vector<uint8_t>(kDspMemoryBytes, 0);
    bool dspHalted = true;
    // The breakpoints set, by type (high word) and address.
    std::set<uint64_t> breakpoints;
    // The code a Cortex-M software breakpoint replaced with a BKPT, by address.
    std::map<uint32_t, std::array<uint8_t, 2>> replacedCode;
    int32_t errorResponse = 0;
};

struct State {
    std::mutex lock;
    bool scenarioRead = false;
    std::map<std::string, Scenario> scenarios;
    std::map<uintptr_t, std::unique_ptr<Instance>> instances;
    uintptr_t lastHandle = 0;
    std::string errorText;
    int32_t errorCode = 0;
    std::string callLog;
    // QX_KTF_SIM_LOG's file, read with the scenario file; "" for none.
    std::string logFile;
};

State& TheState()
{
    static State& state = *new State;
    return state;
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

bool SignedWord(const std::string& word, int32_t& value)
{
    const bool negative = !word.empty() && word[0] == '-';
    const std::optional<uint32_t> magnitude = StandInSupport::Word32(negative ? word.substr(1) : word);
    if (!magnitude || *magnitude > 0x80000000u) {
        return false;
    }
    value = negative ? -static_cast<int32_t>(*magnitude - 1) - 1 : static_cast<int32_t>(*magnitude);
    return negative || *magnitude <= 0x7FFFFFFFu;
}

// Takes one scenario line; false for one it does not know. Under the lock.
bool ApplyLine(State& state, const std::string& line)
{
    const std::vector<std::string> words = Words(line);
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
    Scenario& scenario = state.scenarios[words[0]];
    const std::string& setting = words[1];
    std::vector<uint32_t> numbers;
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
    if ((setting == "proc-id" || setting == "minor-id" || setting == "execution" || setting == "hbp-types") &&
        allNumbers && numbers.size() == 1) {
        (setting == "proc-id"     ? scenario.procId
         : setting == "minor-id"  ? scenario.minorId
         : setting == "execution" ? scenario.execution
                                  : scenario.hardwareBreakpointTypes) = numbers[0];
        return true;
    }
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
    state.scenarioRead = true;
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
    for (const char* name : {device.c_str(), "*"}) {
        const auto found = state.scenarios.find(name);
        if (found != state.scenarios.end() && (found->second.*which).times > 0) {
            return &(found->second.*which);
        }
    }
    return nullptr;
}

// The result a "fail" line asks of the entry point, 0 for none.
int32_t AskedFailure(State& state, const std::string& device, const char* entryPoint)
{
    for (const char* name : {device.c_str(), "*"}) {
        const auto found = state.scenarios.find(name);
        if (found != state.scenarios.end()) {
            const auto failure = found->second.fail.find(entryPoint);
            if (failure != found->second.fail.end()) {
                return failure->second;
            }
        }
    }
    return 0;
}

// The first scenario of the device, then of "*", whose member the test
// accepts; null for none.
template <typename Test>
const Scenario* Setting(State& state, const std::string& device, Test test)
{
    for (const char* name : {device.c_str(), "*"}) {
        const auto found = state.scenarios.find(name);
        if (found != state.scenarios.end() && test(found->second)) {
            return &found->second;
        }
    }
    return nullptr;
}

int32_t StatCode(State& state, const std::string& device)
{
    for (const char* name : {device.c_str(), "*"}) {
        const auto found = state.scenarios.find(name);
        if (found != state.scenarios.end() && found->second.statCode >= 0) {
            return found->second.statCode;
        }
    }
    return -1;
}

// A call's line in the log and, for another process's tests, with the
// device's name in front in QX_KTF_SIM_LOG's file.
void Log(State& state, const std::string& device, const std::string& line)
{
    state.callLog += line;
    state.callLog += '\n';
    if (!state.logFile.empty()) {
        if (FILE* file = std::fopen(state.logFile.c_str(), "a")) {
            std::fprintf(file, "%s %s\n", device.empty() ? "-" : device.c_str(), line.c_str());
            std::fclose(file);
        }
    }
}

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

// Setting for the device of the handle; null for an unknown handle.
template <typename Test>
const Scenario* SettingOf(State& state, Ktf::Handle handle, Test test)
{
    const Instance* instance = Find(state, handle);
    return instance == nullptr ? nullptr : Setting(state, instance->device, test);
}

// The instance of a call that needs a connected target, else null with the
// failure recorded. A "fail" line for the entry point answers its result.
Instance* Connected(State& state, Ktf::Handle handle, const char* entryPoint, int32_t& result)
{
    Instance* instance = Find(state, handle);
    if (instance == nullptr) {
        result = Fail(state, kFailed, kCodeNotInitialized, "unknown handle");
        return nullptr;
    }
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

bool CoreWrite(Instance& instance, uint32_t address, uint32_t value)
{
    return SimTarget_BusWrite(instance.target, address, 4, value) == 0;
}

bool CoreRead(Instance& instance, uint32_t address, uint32_t& value)
{
    return SimTarget_BusRead(instance.target, address, 4, &value) == 0;
}

bool WaitRegisterReady(Instance& instance)
{
    for (uint32_t poll = 0; poll < kRegisterPolls; ++poll) {
        uint32_t dhcsr = 0;
        if (!CoreRead(instance, kDhcsr, dhcsr)) {
            return false;
        }
        if ((dhcsr & kRegisterReady) != 0) {
            return true;
        }
    }
    return false;
}

bool InSimMemory(uint32_t address, uint32_t count)
{
    // Flash from 0 and SRAM from 0x20000000 are read and written raw; the
    // rest goes over the bus.
    return address < 0x01000000u || (address >= 0x20000000u && address < 0x21000000u && count <= 0x01000000u);
}

// A whole aligned word outside flash and SRAM is one 32-bit bus access, as
// the word-wide registers of the flash controller and the debug unit need.
bool IsAlignedWord(uint32_t address, uint32_t count)
{
    return count == 4 && address % 4 == 0;
}

int32_t NotSupported(State& state, const char* entryPoint)
{
    return Fail(state, kFailed, kCodeNotSupported, std::string(entryPoint) + " is not supported by this device");
}

}  // namespace

QX_EXPORT_C int32_t KTF_INIT_EX(Ktf::Handle, const char* emulator, uint32_t port, const char* boardPath, uint32_t,
                                uint32_t, uint32_t, void* record, Ktf::Handle* out)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    ReadScenarioFile(state);
    const std::string text = emulator != nullptr ? emulator : "";
    const std::size_t slash = text.find('/');
    const std::string device = slash == std::string::npos ? text : text.substr(slash + 1);
    Log(state, device, "KTF_INIT_EX " + text + " " + std::to_string(port));
    if (out == nullptr || record == nullptr || boardPath == nullptr ||
        static_cast<const Ktf::KtfInitRecord*>(record)->kind != Ktf::kKtfInitRecordKind ||
        static_cast<const Ktf::KtfInitRecord*>(record)->size != sizeof(Ktf::KtfInitRecord)) {
        return Fail(state, kFailed, kCodeNotInitialized, "bad init record");
    }
    if (Countdown* error = ActiveCountdown(state, device, &Scenario::initError)) {
        --error->times;
        return Fail(state, kFailed, error->code, "init refused as the scenario asks");
    }
    auto instance = std::make_unique<Instance>();
    instance->emulator = text;
    instance->device = device;
    if (kKind == Kind::CortexM) {
        instance->target = SimTarget_Get(text.c_str());
    }
    const uintptr_t handle = 0x4B540000u + (++state.lastHandle << 4);
    state.instances.emplace(handle, std::move(instance));
    *out = reinterpret_cast<Ktf::Handle>(handle);
    return 0;
}

QX_EXPORT_C int32_t KTF_QUIT(Ktf::Handle handle)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, "KTF_QUIT");
    if (Instance* instance = Find(state, handle)) {
        if (const int32_t asked = AskedFailure(state, instance->device, "KTF_QUIT")) {
            return Fail(state, asked, asked, "KTF_QUIT failed as the scenario asks");
        }
        state.instances.erase(reinterpret_cast<uintptr_t>(handle));
        return 0;
    }
    return Fail(state, kFailed, kCodeNotInitialized, "unknown handle");
}

QX_EXPORT_C int32_t KTF_CONNECT(Ktf::Handle handle)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, "KTF_CONNECT");
    Instance* instance = Find(state, handle);
    if (instance == nullptr) {
        return Fail(state, kFailed, kCodeNotInitialized, "unknown handle");
    }
    if (Countdown* error = ActiveCountdown(state, instance->device, &Scenario::connectError)) {
        --error->times;
        return Fail(state, kFailed, error->code, "connect refused as the scenario asks");
    }
    if (const int32_t asked = AskedFailure(state, instance->device, "KTF_CONNECT")) {
        return Fail(state, asked, asked, "KTF_CONNECT failed as the scenario asks");
    }
    // A debugger's connect halts the core.
    if (kKind == Kind::CortexM && !CoreWrite(*instance, kDhcsr, kDebugKey | kDebugEnable | kHaltRequest)) {
        return Fail(state, kFailed, kCodeBusError, "the core's debug registers cannot be reached");
    }
    instance->connected = true;
    return 0;
}

QX_EXPORT_C int32_t KTF_DISCONNECT(Ktf::Handle handle)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, "KTF_DISCONNECT");
    int32_t result = 0;
    Instance* instance = Connected(state, handle, "KTF_DISCONNECT", result);
    if (instance != nullptr) {
        instance->connected = false;
    }
    return result;
}

#ifndef KTF_SIM_WITHOUT_ERRSTR
QX_EXPORT_C int32_t KTF_GETERRSTR_EX3(Ktf::Handle, uint32_t* word1, uint32_t* code, uint32_t* word3,
                                      uint32_t* word4, uint32_t* word5, uint32_t* word6, uint32_t* word7, char* name,
                                      uint32_t nameBytes, char* text, uint32_t textBytes)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    for (uint32_t* word : {word1, word3, word4, word5, word6, word7}) {
        if (word != nullptr) {
            *word = 0;
        }
    }
    if (code != nullptr) {
        *code = static_cast<uint32_t>(state.errorCode);
    }
    if (name != nullptr && nameBytes > 0) {
        std::snprintf(name, nameBytes, "%s", "ktf_sim_driver");
    }
    if (text != nullptr && textBytes > 0) {
        std::snprintf(text, textBytes, "%s", state.errorText.c_str());
    }
    return 0;
}
#endif

QX_EXPORT_C uint32_t KTF_GET_PROC_ID(Ktf::Handle handle)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, "KTF_GET_PROC_ID");
    const Scenario* asked = SettingOf(state, handle, [](const Scenario& s) { return s.procId.has_value(); });
    return asked != nullptr ? *asked->procId : kProcId;
}

#ifndef KTF_SIM_WITHOUT_MINOR_ID
QX_EXPORT_C uint32_t KTF_GET_PROC_MINOR_ID(Ktf::Handle handle)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, "KTF_GET_PROC_MINOR_ID");
    const Scenario* asked = SettingOf(state, handle, [](const Scenario& s) { return s.minorId.has_value(); });
    return asked != nullptr ? *asked->minorId : 0;
}
#endif

QX_EXPORT_C uint32_t KTF_GET_EXT_CAPABILITIES(Ktf::Handle handle, uint32_t which)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, "KTF_GET_EXT_CAPABILITIES " + std::to_string(which));
    const Scenario* asked = SettingOf(state, handle, [](const Scenario& s) { return s.caps.has_value(); });
    if (asked != nullptr) {
        return which == 0 ? (*asked->caps)[0] : which == 2 ? (*asked->caps)[1] : which == 1 ? (*asked->caps)[2] : 0u;
    }
    // General: halt, step, memory, registers; emulation: breakpoints;
    // simulation: none.
    return which == 0 ? 0x0Fu : which == 2 ? 0x01u : 0u;
}

QX_EXPORT_C int32_t KTF_GET_TARGET_PROPERTIES(Ktf::Handle handle, uint32_t property)
{
    // Property 1: big-endian, when the scenario says so.
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    const bool bigEndian =
        property == 1 && SettingOf(state, handle, [](const Scenario& s) { return s.bigEndian; }) != nullptr;
    return bigEndian ? 1 : 0;
}

namespace {

// What a memory call checks before it moves bytes, under the lock: the
// instance, connected, with elements for the count, and on a DSP a range
// inside its memory; else null with the failure's result.
Instance* MemoryCall(State& state, Ktf::Handle handle, const char* entryPoint, uint32_t address, uint32_t count,
                     bool haveElements, int32_t& result)
{
    Log(state, handle, std::string(entryPoint) + " " + std::to_string(address) + " " + std::to_string(count));
    Instance* instance = Connected(state, handle, entryPoint, result);
    if (instance == nullptr) {
        return nullptr;
    }
    if (!haveElements && count != 0) {
        result = Fail(state, kFailed, kCodeBusError, "no elements");
    } else if (kKind == Kind::Dsp && (address > kDspMemoryBytes || count > kDspMemoryBytes - address)) {
        result = Fail(state, kFailed, kCodeBusError, "outside the DSP's memory");
    } else if (kKind != Kind::CortexM && kKind != Kind::Dsp) {
        result = NotSupported(state, entryPoint);
    } else {
        return instance;
    }
    return nullptr;
}

// What a register call checks, as MemoryCall does: a value, and an id the
// device has.
Instance* RegisterCall(State& state, Ktf::Handle handle, const char* entryPoint, uint32_t id, bool haveValue,
                       int32_t& result)
{
    Log(state, handle, std::string(entryPoint) + " " + std::to_string(id));
    Instance* instance = Connected(state, handle, entryPoint, result);
    if (instance == nullptr) {
        return nullptr;
    }
    const bool known = kKind == Kind::Dsp ? id < kDspRegisters : id >= kFirstCoreRegister && id <= kLastCoreRegister;
    if (!haveValue) {
        result = Fail(state, kFailed, kCodeBadRegister, "no value");
    } else if (kKind != Kind::CortexM && kKind != Kind::Dsp) {
        result = NotSupported(state, entryPoint);
    } else if (!known) {
        result = Fail(state, kFailed, kCodeBadRegister, "no such register");
    } else {
        return instance;
    }
    return nullptr;
}

}  // namespace

QX_EXPORT_C int32_t KTF_READMEM_BLK(Ktf::Handle handle, uint32_t address, uint32_t, uint32_t count, uint32_t,
                                    uint32_t, uint32_t, uint32_t, uint32_t* elements)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    int32_t result = 0;
    Instance* instance = MemoryCall(state, handle, "KTF_READMEM_BLK", address, count, elements != nullptr, result);
    if (instance == nullptr) {
        return result;
    }
    if (kKind == Kind::Dsp) {
        for (uint32_t index = 0; index < count; ++index) {
            elements[index] = instance->dspMemory[address + index];
        }
        return 0;
    }
    if (InSimMemory(address, count)) {
        std::vector<uint8_t> bytes(count);
        if (SimTarget_Peek(instance->target, address, bytes.data(), count) == 0) {
            for (uint32_t index = 0; index < count; ++index) {
                elements[index] = bytes[index];
            }
            return 0;
        }
    }
    if (IsAlignedWord(address, count)) {
        uint32_t value = 0;
        if (SimTarget_BusRead(instance->target, address, 4, &value) != 0) {
            return Fail(state, kFailed, kCodeBusError, "bus error reading memory");
        }
        for (uint32_t index = 0; index < 4; ++index) {
            elements[index] = (value >> (8 * index)) & 0xFF;
        }
        return 0;
    }
    for (uint32_t index = 0; index < count; ++index) {
        uint32_t value = 0;
        if (SimTarget_BusRead(instance->target, address + index, 1, &value) != 0) {
            return Fail(state, kFailed, kCodeBusError, "bus error reading memory");
        }
        elements[index] = value & 0xFF;
    }
    return 0;
}

QX_EXPORT_C int32_t KTF_WRITEMEM_BLK(Ktf::Handle handle, uint32_t address, uint32_t, uint32_t count, uint32_t,
                                     uint32_t, uint32_t, uint32_t, const uint32_t* elements)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    int32_t result = 0;
    Instance* instance = MemoryCall(state, handle, "KTF_WRITEMEM_BLK", address, count, elements != nullptr, result);
    if (instance == nullptr) {
        return result;
    }
    if (kKind == Kind::Dsp) {
        for (uint32_t index = 0; index < count; ++index) {
            instance->dspMemory[address + index] = static_cast<uint8_t>(elements[index]);
        }
        return 0;
    }
    std::vector<uint8_t> bytes(count);
    for (uint32_t index = 0; index < count; ++index) {
        bytes[index] = static_cast<uint8_t>(elements[index]);
    }
    if (InSimMemory(address, count) && SimTarget_Poke(instance->target, address, bytes.data(), count) == 0) {
        return 0;
    }
    if (IsAlignedWord(address, count)) {
        const uint32_t value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        if (SimTarget_BusWrite(instance->target, address, 4, value) != 0) {
            return Fail(state, kFailed, kCodeBusError, "bus error writing memory");
        }
        return 0;
    }
    for (uint32_t index = 0; index < count; ++index) {
        if (SimTarget_BusWrite(instance->target, address + index, 1, bytes[index]) != 0) {
            return Fail(state, kFailed, kCodeBusError, "bus error writing memory");
        }
    }
    return 0;
}

QX_EXPORT_C int32_t KTF_READREG(Ktf::Handle handle, uint32_t id, uint32_t* value)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    int32_t result = 0;
    Instance* instance = RegisterCall(state, handle, "KTF_READREG", id, value != nullptr, result);
    if (instance == nullptr) {
        return result;
    }
    if (Setting(state, instance->device, [id](const Scenario& scenario) {
            return scenario.unreadableRegisters.count(id) != 0;
        }) != nullptr) {
        return Fail(state, kFailed, kCodeBadRegister, "register not readable as the scenario asks");
    }
    if (kKind == Kind::Dsp) {
        *value = instance->dspRegisters[id];
        return 0;
    }
    if (!CoreWrite(*instance, kDcrsr, id - kFirstCoreRegister) || !WaitRegisterReady(*instance) ||
        !CoreRead(*instance, kDcrdr, *value)) {
        return Fail(state, kFailed, kCodeTimeout, "register transfer did not complete");
    }
    return 0;
}

QX_EXPORT_C int32_t KTF_WRITEREG(Ktf::Handle handle, uint32_t id, const uint32_t* value)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    int32_t result = 0;
    Instance* instance = RegisterCall(state, handle, "KTF_WRITEREG", id, value != nullptr, result);
    if (instance == nullptr) {
        return result;
    }
    if (kKind == Kind::Dsp) {
        instance->dspRegisters[id] = *value;
        return 0;
    }
    if (!CoreWrite(*instance, kDcrdr, *value) ||
        !CoreWrite(*instance, kDcrsr, (id - kFirstCoreRegister) | kRegisterWrite) || !WaitRegisterReady(*instance)) {
        return Fail(state, kFailed, kCodeTimeout, "register transfer did not complete");
    }
    return 0;
}

namespace {

// Halt, step or run: the DHCSR bits a debugger writes, or the DSP's flag. A
// reset of a Cortex-M core catches its reset vector (DEMCR VC_CORERESET,
// then AIRCR SYSRESETREQ), so that it stays halted at its first instruction.
int32_t RunControl(Ktf::Handle handle, const char* entryPoint, uint32_t dhcsrBits, bool dspHalted,
                   bool reset = false)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, entryPoint);
    int32_t result = 0;
    Instance* instance = Connected(state, handle, entryPoint, result);
    if (instance == nullptr) {
        return result;
    }
    if (kKind == Kind::Dsp) {
        instance->dspHalted = dspHalted;
        return 0;
    }
    if (kKind != Kind::CortexM) {
        return NotSupported(state, entryPoint);
    }
    if (reset) {
        if (!CoreWrite(*instance, kDemcr, kCatchCoreReset) ||
            !CoreWrite(*instance, kAircr, kAircrKey | kSystemResetRequest)) {
            return Fail(state, kFailed, kCodeBusError, "the core's debug registers cannot be reached");
        }
        return 0;
    }
    if ((dhcsrBits & kStepRequest) != 0 &&
        !CoreWrite(*instance, kDhcsr, kDebugKey | kDebugEnable | kHaltRequest)) {
        return Fail(state, kFailed, kCodeBusError, "the core's debug registers cannot be reached");
    }
    if (!CoreWrite(*instance, kDhcsr, kDebugKey | kDebugEnable | dhcsrBits)) {
        return Fail(state, kFailed, kCodeBusError, "the core's debug registers cannot be reached");
    }
    return 0;
}

}  // namespace

QX_EXPORT_C int32_t KTF_HALT(Ktf::Handle handle, uint32_t)
{
    return RunControl(handle, "KTF_HALT", kHaltRequest, true);
}

QX_EXPORT_C int32_t KTF_STEP(Ktf::Handle handle, uint32_t)
{
    return RunControl(handle, "KTF_STEP", kStepRequest, true);
}

QX_EXPORT_C int32_t KTF_RUN_EX(Ktf::Handle handle, uint32_t, const uint32_t*)
{
    return RunControl(handle, "KTF_RUN_EX", 0, false);
}

namespace {

// The KTF_STAT code: 1 halted, 0 running, 11 not connected, or the
// scenario's.
int32_t StatusCode(State& state, Instance& instance)
{
    const int32_t asked = StatCode(state, instance.device);
    if (asked >= 0) {
        return asked;
    }
    if (!instance.connected) {
        return 11;
    }
    if (kKind == Kind::CortexM) {
        uint32_t dhcsr = 0;
        if (!CoreRead(instance, kDhcsr, dhcsr)) {
            return 5;
        }
        return (dhcsr & kHalted) != 0 ? 1 : 0;
    }
    return kKind == Kind::Dsp && !instance.dspHalted ? 0 : 1;
}

}  // namespace

#ifndef KTF_SIM_WITHOUT_STAT_EX2
namespace {

// Why a halted core stopped: 5 after a breakpoint (DFSR BKPT), 6 when its PC
// is at an enabled code comparator's address, else 4 (a request).
uint32_t HaltedExecution(State& state, Instance& instance)
{
    if (kKind != Kind::CortexM || StatCode(state, instance.device) >= 0) {
        return 4;
    }
    uint32_t dfsr = 0;
    if (!CoreRead(instance, kDfsr, dfsr) || (dfsr & kDfsrBreakpoint) == 0) {
        return 4;
    }
    uint32_t control = 0;
    if (CoreRead(instance, kFpCtrl, control) && (control & 1u) != 0) {
        const uint32_t pc = SimTarget_GetCoreRegister(instance.target, kPcSelector);
        for (uint32_t index = 0; index < kCodeComparators; ++index) {
            uint32_t comparator = 0;
            if (CoreRead(instance, kFpComp0 + 4 * index, comparator) && (comparator & 1u) != 0 &&
                (comparator & 0x1FFFFFFCu) == (pc & 0x1FFFFFFCu)) {
                return 6;
            }
        }
    }
    return 5;
}

}  // namespace
#endif

QX_EXPORT_C int32_t KTF_STAT(Ktf::Handle handle)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, "KTF_STAT");
    Instance* instance = Find(state, handle);
    if (instance == nullptr) {
        return Fail(state, 5, kCodeNotInitialized, "unknown handle");
    }
    return StatusCode(state, *instance);
}

#ifndef KTF_SIM_WITHOUT_STAT_EX2
QX_EXPORT_C int32_t KTF_STAT_EX2(Ktf::Handle handle, Ktf::TargetStatus* status)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, "KTF_STAT_EX2");
    Instance* instance = Find(state, handle);
    if (instance == nullptr || status == nullptr) {
        return Fail(state, kFailed, kCodeNotInitialized, "unknown handle");
    }
    if (const int32_t asked = AskedFailure(state, instance->device, "KTF_STAT_EX2")) {
        return Fail(state, asked, asked, "KTF_STAT_EX2 failed as the scenario asks");
    }
    if (const Scenario* asked = Setting(state, instance->device, [](const Scenario& s) { return s.status.has_value(); })) {
        *status = *asked->status;
    } else {
        const int32_t code = StatusCode(state, *instance);
        *status = Ktf::TargetStatus{};
        status->execution = code == 1 ? HaltedExecution(state, *instance) : code == 0 ? 1 : 0;
        status->power = 256;
        status->connection = instance->connected ? 1024 : 1025;
    }
    if (const Scenario* asked =
            Setting(state, instance->device, [](const Scenario& s) { return s.execution.has_value(); })) {
        status->execution = *asked->execution;
    }
    return 0;
}
#endif

namespace {

// A Cortex-M software breakpoint as a debugger places it: the halfword at the
// address becomes BKPT #0 (in flash too, as a debugger's flash patch would)
// and gets its code back when the breakpoint is cleared.
void PlaceBkpt(Instance& instance, uint32_t address, bool set)
{
    if (set) {
        std::array<uint8_t, 2> code{};
        if (instance.replacedCode.count(address) == 0 && SimTarget_Peek(instance.target, address, code.data(), 2) == 0) {
            static const uint8_t kBkpt[2] = {0x00, 0xBE};
            instance.replacedCode[address] = code;
            SimTarget_Poke(instance.target, address, kBkpt, 2);
        }
        return;
    }
    const auto found = instance.replacedCode.find(address);
    if (found != instance.replacedCode.end()) {
        SimTarget_Poke(instance.target, address, found->second.data(), 2);
        instance.replacedCode.erase(found);
    }
}

// A Cortex-M hardware breakpoint: a code comparator of the breakpoint unit
// (the unit enabled on the way) set to the address, or cleared; false when
// none is free or none holds the address.
bool PlaceComparator(Instance& instance, uint32_t address, bool set)
{
    const uint32_t wanted = (address & 0x1FFFFFFCu) | ((address & 2) != 0 ? 0x80000000u : 0x40000000u) | 1u;
    for (uint32_t index = 0; index < kCodeComparators; ++index) {
        uint32_t comparator = 0;
        if (!CoreRead(instance, kFpComp0 + 4 * index, comparator)) {
            return false;
        }
        if (set ? (comparator & 1u) == 0 : comparator == wanted) {
            return (!set || CoreWrite(instance, kFpCtrl, kFpEnableWithKey)) &&
                   CoreWrite(instance, kFpComp0 + 4 * index, set ? wanted : 0);
        }
    }
    return false;
}

int32_t Breakpoint(Ktf::Handle handle, const char* entryPoint, uint32_t address, uint32_t type, bool set)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, std::string(entryPoint) + " " + std::to_string(address) + " " + std::to_string(type));
    int32_t result = 0;
    Instance* instance = Connected(state, handle, entryPoint, result);
    if (instance == nullptr) {
        return result;
    }
    if (kKind == Kind::Router || kKind == Kind::DebugPort) {
        return NotSupported(state, entryPoint);
    }
    if (set && type == kSoftwareBreakpointType &&
        Setting(state, instance->device, [](const Scenario& s) { return s.refuseSoftwareBreakpoints; }) != nullptr) {
        return Fail(state, kFailed, kCodeNotSupported, "software breakpoints refused as the scenario asks");
    }
    const uint64_t key = static_cast<uint64_t>(type) << 32 | address;
    if (set) {
        if (kKind == Kind::CortexM && type == kHardwareBreakpointType && instance->breakpoints.count(key) == 0 &&
            !PlaceComparator(*instance, address, true)) {
            return Fail(state, kFailed, kCodeNotSupported, "no free breakpoint comparator");
        }
        instance->breakpoints.insert(key);
    } else if (instance->breakpoints.erase(key) == 0) {
        return Fail(state, kFailed, kCodeBadRegister, "no breakpoint at that address");
    } else if (kKind == Kind::CortexM && type == kHardwareBreakpointType) {
        PlaceComparator(*instance, address, false);
    }
    if (kKind == Kind::CortexM && type == kSoftwareBreakpointType) {
        PlaceBkpt(*instance, address, set);
    }
    return 0;
}

}  // namespace

#ifndef KTF_SIM_WITHOUT_BREAKPOINT_EX
QX_EXPORT_C int32_t KTF_SETBP_EX(Ktf::Handle handle, uint32_t address, uint32_t type, uint32_t, uint32_t)
{
    return Breakpoint(handle, "KTF_SETBP_EX", address, type, true);
}

QX_EXPORT_C int32_t KTF_CLEARBP_EX(Ktf::Handle handle, uint32_t address, uint32_t type, uint32_t, uint32_t)
{
    return Breakpoint(handle, "KTF_CLEARBP_EX", address, type, false);
}
#endif

QX_EXPORT_C int32_t KTF_SETBP(Ktf::Handle handle, uint32_t address, uint32_t type, uint32_t)
{
    return Breakpoint(handle, "KTF_SETBP", address, type, true);
}

QX_EXPORT_C int32_t KTF_CLEARBP(Ktf::Handle handle, uint32_t address, uint32_t type, uint32_t)
{
    return Breakpoint(handle, "KTF_CLEARBP", address, type, false);
}

#ifndef KTF_SIM_WITHOUT_RESETS
QX_EXPORT_C int32_t KTF_RESET(Ktf::Handle handle)
{
    return RunControl(handle, "KTF_RESET", 0, true, true);
}

QX_EXPORT_C int32_t KTF_RESET_EX(Ktf::Handle handle, uint32_t)
{
    return RunControl(handle, "KTF_RESET_EX", 0, true, true);
}
#endif

QX_EXPORT_C int32_t KTF_SETERRRESPONSE(Ktf::Handle handle, uint32_t response, int32_t code)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, "KTF_SETERRRESPONSE " + std::to_string(response) + " " + std::to_string(code));
    Instance* instance = Find(state, handle);
    if (instance == nullptr) {
        return Fail(state, kFailed, kCodeNotInitialized, "unknown handle");
    }
    instance->errorResponse = code;
    return 0;
}

QX_EXPORT_C int32_t KTF_NUM_HBP_TYPES(Ktf::Handle handle)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const Scenario* asked =
            SettingOf(state, handle, [](const Scenario& s) { return s.hardwareBreakpointTypes.has_value(); })) {
        return static_cast<int32_t>(*asked->hardwareBreakpointTypes);
    }
    return kKind == Kind::CortexM ? 1 : 0;
}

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
