// A simulated debugger driver of the host's KTF_* interface, as the GDB
// agent binds it: its sources built once per device kind (KTF_SIM_KIND_*,
// CMakeLists.txt). A Cortex-M driver drives the core of SimTarget_Get(<the
// init text "board/cpu">) as a debugger does, through DHCSR, DCRSR and
// DCRDR; a router or an access port only initialises and connects; a DSP
// driver holds its own register file and 64 KiB of memory at 0. The test
// variants leave entry points out (KTF_SIM_WITHOUT_*). Scenario lines, from
// QX_KTF_SIM_SCENARIO's file or KtfSim_Apply, make calls fail (README.md).
//
// This file holds the session and identity entry points; memory, registers,
// run control, status and breakpoints are in ktf_sim_target_access.cpp, the
// scenario lines, call log and test controls in ktf_sim_scenario.cpp.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "KtfDriver.h"
#include "ktf_sim_state.h"
#include "platform/export.h"

using namespace KtfSimDetail;

// Creates, connects and ends the instances that stand behind the handles, and answers what a
// device says of itself. KTF_INIT_EX makes an Instance and gives out its handle, KTF_CONNECT marks
// it connected, which the memory, register, run and breakpoint calls require, and KTF_QUIT
// destroys it. Each entry point holds the module's one lock for its whole length, so they must not
// call each other. Failures go through Fail, which leaves a code and a text for KTF_GETERRSTR_EX3;
// a later success does not clear them. Scenario settings are looked up by the device name kept in
// the instance.
QX_EXPORT_C int32_t KTF_INIT_EX(Ktf::Handle, const char* emulator, uint32_t port, const char* boardPath, uint32_t,
                                uint32_t, uint32_t, void* record, Ktf::Handle* out)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    // Comes before the first Log, because it also sets the name of the log file that Log appends
    // to.
    ReadScenarioFile(state);
    const std::string text = emulator != nullptr ? emulator : "";
    // The device is what follows the first slash: "Vell1/Cortex_M" gives "Cortex_M", and a text
    // without a slash is the device as a whole. Scenario lines must name this part, not the board.
    const std::size_t slash = text.find('/');
    const std::string device = slash == std::string::npos ? text : text.substr(slash + 1);
    Log(state, device, "KTF_INIT_EX " + text + " " + std::to_string(port));
    // The null tests stand before the casts that read the record. The kind and the exact size must
    // both match, so a caller built with another record layout is refused before anything is
    // created. The call is already in the log by then.
    if (out == nullptr || record == nullptr || boardPath == nullptr ||
        static_cast<const Ktf::KtfInitRecord*>(record)->kind != Ktf::kKtfInitRecordKind ||
        static_cast<const Ktf::KtfInitRecord*>(record)->size != sizeof(Ktf::KtfInitRecord)) {
        return Fail(state, kFailed, kCodeNotInitialized, "bad init record");
    }
    // Only an init that passed the record check uses up a count. After "Cortex_M init-error -5 2"
    // two inits return -1 with -5 as the error code, and the third goes through unless a "*" line
    // still has counts.
    if (Countdown* error = ActiveCountdown(state, device, &Scenario::initError)) {
        --error->times;
        return Fail(state, kFailed, error->code, "init refused as the scenario asks");
    }
    auto instance = std::make_unique<Instance>();
    instance->emulator = text;
    instance->device = device;
    // The whole "board/cpu" text picks the simulated core. The other kinds keep a null target, so
    // code that reaches the core must test kKind first.
    if (kKind == Kind::CortexM) {
        instance->target = SimTarget_Get(text.c_str());
    }
    // A handle is a number looked up in the map, not a pointer: the first is 0x4B540010, the next
    // 0x4B540020. lastHandle goes on counting across KtfSim_Reset, so a handle from before a reset
    // is not given out again soon and is reported as unknown.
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
        // An asked failure leaves the instance in the map, so the handle still works and the quit
        // can be tried again.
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
    // Find, not Connected, is used here, as Connected would refuse every instance that has yet to
    // connect.
    Instance* instance = Find(state, handle);
    if (instance == nullptr) {
        return Fail(state, kFailed, kCodeNotInitialized, "unknown handle");
    }
    // A connect-error line goes before a "fail" line and runs out after its count, returning -1
    // with the code kept apart. A "fail KTF_CONNECT" line below stays in force and gives its
    // number both as result and as code.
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
    // Set after the core has taken the halt, so a connect that fails leaves the flag as it was.
    instance->connected = true;
    return 0;
}

QX_EXPORT_C int32_t KTF_DISCONNECT(Ktf::Handle handle)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, "KTF_DISCONNECT");
    int32_t result = 0;
    // Connected fills in result on every path: a second disconnect in a row gives -1 with
    // kCodeNotConnected. The instance stays in the map and can connect again, and the core is not
    // written, so it stays halted or running.
    Instance* instance = Connected(state, handle, "KTF_DISCONNECT", result);
    if (instance != nullptr) {
        instance->connected = false;
    }
    return result;
}

#ifndef KTF_SIM_WITHOUT_ERRSTR
// Answers the last failure of the whole module, whatever the handle, and neither logs the call nor
// clears the failure. Each pointer may be null and is then skipped.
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
        // snprintf cuts the text to the buffer and ends it with a null: 4 bytes receive "ktf".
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
    // SettingOf gives null for an unknown handle too, so such a call answers the built-in id and
    // records no failure.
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
    // The line stores general, emulation, simulation, but the callers number them 0, 2 and 1.
    // After "caps 15 1 7", which 2 reads the 1 and which 1 reads the 7.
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
    // Any other property answers 0, as does an unknown handle. This call leaves no log line.
    const bool bigEndian =
        property == 1 && SettingOf(state, handle, [](const Scenario& s) { return s.bigEndian; }) != nullptr;
    return bigEndian ? 1 : 0;
}

QX_EXPORT_C int32_t KTF_SETERRRESPONSE(Ktf::Handle handle, uint32_t response, int32_t code)
{
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    Log(state, handle, "KTF_SETERRRESPONSE " + std::to_string(response) + " " + std::to_string(code));
    // No connection is needed, so this works between init and connect. The response number goes
    // into the log line, while the code is kept with the instance.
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
