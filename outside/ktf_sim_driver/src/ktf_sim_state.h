// The state every entry point of a simulated debugger driver shares: the
// device kind this module was built for, the driver's failure codes, the
// scenario lines, the instances and the call log (ktf_sim_scenario.cpp), and
// the core access the session calls use too (ktf_sim_target_access.cpp).
// Private to the driver's sources.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KtfDriver.h"
#include "SimTarget.h"

namespace KtfSimDetail {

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

// DHCSR, as a connect, halt, step or run writes it.
constexpr uint32_t kDhcsr = 0xE000EDF0;
constexpr uint32_t kDebugKey = 0xA05F0000;
constexpr uint32_t kDebugEnable = 1u << 0;
constexpr uint32_t kHaltRequest = 1u << 1;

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

State& TheState();

// Takes one scenario line; false for one it does not know. Under the lock.
bool ApplyLine(State& state, const std::string& line);
// QX_KTF_SIM_SCENARIO's lines and QX_KTF_SIM_LOG's name, once until a reset.
void ReadScenarioFile(State& state);
Countdown* ActiveCountdown(State& state, const std::string& device, Countdown Scenario::*which);
// The result a "fail" line asks of the entry point, 0 for none.
int32_t AskedFailure(State& state, const std::string& device, const char* entryPoint);
int32_t StatCode(State& state, const std::string& device);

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

// A call's line in the log and, for another process's tests, with the
// device's name in front in QX_KTF_SIM_LOG's file.
void Log(State& state, const std::string& device, const std::string& line);
void Log(State& state, Ktf::Handle handle, const std::string& line);
int32_t Fail(State& state, int32_t result, int32_t code, const std::string& text);
int32_t NotSupported(State& state, const char* entryPoint);
Instance* Find(State& state, Ktf::Handle handle);

// Setting for the device of the handle; null for an unknown handle.
template <typename Test>
const Scenario* SettingOf(State& state, Ktf::Handle handle, Test test)
{
    const Instance* instance = Find(state, handle);
    return instance == nullptr ? nullptr : Setting(state, instance->device, test);
}

// The instance of a call that needs a connected target, else null with the
// failure recorded. A "fail" line for the entry point answers its result.
Instance* Connected(State& state, Ktf::Handle handle, const char* entryPoint, int32_t& result);

// One 32-bit access to the core's bus; false for a bus error.
bool CoreWrite(Instance& instance, uint32_t address, uint32_t value);
bool CoreRead(Instance& instance, uint32_t address, uint32_t& value);

}  // namespace KtfSimDetail
