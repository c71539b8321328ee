// The test double of the PipeFactory library (config_manager_testing/
// pipe_factory_double.h): its state and call log, the factory with its
// channel server and file channel driver, and the controls of the live
// system a test scripts. The channel events are delivered by
// pipe_factory_double_events.cpp, the decoders made by
// pipe_factory_double_decoder.cpp.
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel_server.h"
#include "config_manager_testing/pipe_factory_double.h"
#include "cpu_descriptor.h"
#include "fmtr_in.h"
#include "lumenToolsError.h"
#include "pipe_factory.h"
#include "pipe_factory_double_state.h"

namespace PipeFactoryDoubleInternal {

// Built on first use and never deleted, so the state outlives other static objects and a call made
// late in process shutdown still finds it. The function takes no lock itself; callers hold
// State().lock while they touch the members.
DoubleState& State()
{
    static DoubleState& state = *new DoubleState;
    return state;
}

// Throws if the test scripted a failure for this call name, and otherwise returns. The entry stays
// in the map, so the call keeps failing until PipeFactoryDouble_Reset clears it. Reads the map
// without locking, so the caller must already hold the state's lock.
void MaybeThrow(const std::string& call)
{
    DoubleState& state = State();
    const auto throwing = state.throwing.find(call);
    if (throwing == state.throwing.end()) {
        return;
    }
    // The mapped flag picks the exception type: true gives the library's own error object, false a
    // plain std::runtime_error, so a test can drive both kinds of handler.
    if (throwing->second) {
        throw Qx::Kel::Lumen::lumenToolsError(call + " failed", Qx::Kel::Lumen::lumenToolsError::Error);
    }
    throw std::runtime_error(call + " failed");
}

// Logs before it may throw, so a call scripted to fail still appears in the log. Callers place it
// ahead of their own effects when a failure must leave outputs and counts unchanged.
void Enter(const std::string& call, const std::string& line)
{
    State().log += line + "\n";
    MaybeThrow(call);
}

void DoubleChannelDriver::StartRecording(std::uint8_t flag)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    // The flag is promoted to int and logged as a decimal number, not as a character: flag 1 on
    // cpu0 gives "StartRecording cpu0 1".
    Enter("StartRecording", std::string("StartRecording ") + CpuName() + " " + std::to_string(flag));
}

void DoubleChannelDriver::StopRecording()
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    Enter("StopRecording", std::string("StopRecording ") + CpuName());
}

}  // namespace PipeFactoryDoubleInternal

namespace {

using namespace PipeFactoryDoubleInternal;
using EMUCDTesting::AttributeAnswer;
using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::CChannelServer;
using Qx::Kel::Trace::ChannelClient;
using Qx::Kel::Trace::CPipeFactory;

class DoubleChannelServer : public CChannelServer {
public:
    void RegisterForEvents(ChannelClient* client) override
    {
        {
            // The lock covers just the logging and is released before RegisterClient runs. Clients
            // may be called under the client list's lock and call back into the factory, so
            // holding both here in the opposite order could deadlock. A scripted throw leaves the
            // client unregistered.
            const std::lock_guard<std::recursive_mutex> hold(State().lock);
            Enter("RegisterForEvents", "RegisterForEvents");
        }
        RegisterClient(client);
    }
    void UnRegister(ChannelClient* client) override
    {
        {
            // Same scoping as in RegisterForEvents: the state's lock is dropped before the client
            // list is touched. A scripted throw leaves the client registered.
            const std::lock_guard<std::recursive_mutex> hold(State().lock);
            Enter("UnRegister", "UnRegister");
        }
        UnregisterClient(client);
    }
    int GetNumRcvrs() override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        // Not logged, though it can be scripted to throw; a test comparing the call log will not
        // see this query.
        MaybeThrow("GetNumRcvrs");
        return static_cast<int>(State().receivers.size());
    }
    void GetRcvrInfo(int receiverIndex, std::string& name, std::string& secondText,
                     std::vector<std::string>& cpuNames) override
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        Enter("GetRcvrInfo", "GetRcvrInfo " + std::to_string(receiverIndex));
        // The sign is tested before the cast, since -1 as size_t would become a huge index. An
        // index out of range is logged and then leaves the three outputs as the caller passed
        // them.
        if (receiverIndex < 0 || static_cast<std::size_t>(receiverIndex) >= state.receivers.size()) {
            return;
        }
        name = state.receivers[static_cast<std::size_t>(receiverIndex)];
        secondText.clear();
        // Each receiver reports the same CPUs, in the order they were added. This replaces the
        // caller's list, while GetAttachedCores appends to it.
        cpuNames = state.cpuOrder;
    }
    void SelectRcvr(const char* cpuName, std::uint32_t receiverIndex) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        // Selection has no effect beyond the log line, so tests check it through the log. The CPU
        // name is concatenated directly and must not be null.
        Enter("SelectRcvr", std::string("SelectRcvr ") + cpuName + " " + std::to_string(receiverIndex));
    }
    void ConfigureChannel(const char* cpuName, const char* settingsFile) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("ConfigureChannel", std::string("ConfigureChannel ") + cpuName + " " + settingsFile);
    }
    void GetOutFile(const char* cpuName, std::string& path) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("GetOutFile", std::string("GetOutFile ") + cpuName);
        const auto cpu = State().cpus.find(cpuName);
        // For an unknown CPU the path keeps whatever the caller had in it.
        if (cpu != State().cpus.end()) {
            path = cpu->second.outFile;
        }
    }
    void GetTracingCpuInfo(const char* cpuName, Qx::Kel::Trace::CpuDescriptor* record) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("GetTracingCpuInfo", std::string("GetTracingCpuInfo ") + cpuName);
        const auto cpu = State().cpus.find(cpuName);
        if (cpu != State().cpus.end() && record != nullptr) {
            *record = Qx::Kel::Trace::CpuDescriptor{};
            // The descriptor borrows the string held in the state. It stays usable until the CPU
            // is added again, which reassigns the name, or until a reset removes the CPU.
            record->name = cpu->second.name.c_str();
            record->cpuId = cpu->second.cpuId;
            record->family = cpu->second.family;
            record->subfamily = cpu->second.subfamily;
            // The silicon revision scripted through PipeFactoryDouble_SetCpuInfo is delivered in
            // the descriptor's kind field.
            record->kind = cpu->second.siliconRevision;
        }
    }
    void GetChannelDriver(const char* cpuName, CChannelDriver** driver) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("GetChannelDriver", std::string("GetChannelDriver ") + cpuName);
        const auto cpu = State().cpus.find(cpuName);
        // The state keeps ownership of the driver, so the caller must not delete it, and a reset
        // invalidates the pointer. An unknown CPU leaves the output unchanged.
        if (cpu != State().cpus.end() && driver != nullptr) {
            *driver = cpu->second.driver.get();
        }
    }
    void GetAttachedCores(std::vector<std::string>& cpuNames) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("GetAttachedCores", "GetAttachedCores");
        // Appends, so names already in the caller's vector are kept and calling twice on the same
        // vector lists the CPUs twice.
        cpuNames.insert(cpuNames.end(), State().cpuOrder.begin(), State().cpuOrder.end());
    }
};

// A single server stands behind every successful CreateChannelServer. It is never deleted:
// "destroying" it merely adjusts the user count, and registered clients are dropped separately.
DoubleChannelServer& theServer = *new DoubleChannelServer;

// The one file channel driver the factory hands out: the saved file's data
// reaches the decoder through its LoadFile.
DoubleChannelDriver& theFileDriver = *new DoubleChannelDriver("file");

// Gives the kind scripted for the CPU's name: 1 makes IsStmTrace true, 2 makes IsItmTrace true. A
// null descriptor, a null name or an unscripted CPU gives 0, for which both say no. The caller
// holds the lock.
int TraceKind(const Qx::Kel::Trace::CpuDescriptor* cpu)
{
    if (cpu == nullptr || cpu->name == nullptr) {
        return 0;
    }
    const auto found = State().traceKinds.find(cpu->name);
    return found == State().traceKinds.end() ? 0 : found->second;
}

class DoublePipeFactory : public CPipeFactory {
public:
    void CreateDecoder(CChannelDriver* driver, const char* receiverName, Qx::Kel::Trace::CpuDescriptor* cpu,
                       const char* outFile, Qx::Kel::Trace::CFmtrIn** decoder) override
    {
        // A null trace file marks the short form, so the log line ends after the output file. Both
        // forms are logged, and scripted to throw, under the name "CreateDecoder".
        CreateDecoder2(driver, receiverName, cpu, outFile, decoder, nullptr);
    }
    void CreateDecoder2(CChannelDriver* driver, const char* receiverName, Qx::Kel::Trace::CpuDescriptor* cpu,
                        const char* outFile, Qx::Kel::Trace::CFmtrIn** decoder, const char* traceFile) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        // Null arguments are written as "null" because building a std::string from a null pointer
        // is undefined. With CPU cpu0, receiver rx0 and no output file the line reads
        // "CreateDecoder cpu0 rx0 null".
        std::string line = std::string("CreateDecoder ") +
                           (cpu != nullptr && cpu->name != nullptr ? cpu->name : "null") + " " +
                           (receiverName != nullptr ? receiverName : "null") + " " +
                           (outFile != nullptr ? outFile : "null");
        if (traceFile != nullptr) {
            // The suffix lets a test tell whether the decoder was given the shared file driver or
            // some other one, such as a CPU's live driver.
            line += std::string(" ") + traceFile + (driver == &theFileDriver ? " file-driver" : " other-driver");
        }
        // Comes before the decoder is made, so a scripted failure creates nothing and leaves the
        // output pointer untouched.
        Enter("CreateDecoder", line);
        *decoder = MakeDecoder();
    }
    void LookupProgramDataSource(Qx::Kel::Trace::CFmtrIn*, Qx::Kel::Trace::CProgramDataSource** source) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        MaybeThrow("LookupProgramDataSource");
        *source = nullptr;
    }
    // Null comes back in two cases: the test asked for it, or the decoder is not one that
    // MakeDecoder registered. The manager belongs to its decoder and must not be used after
    // DestroyDecoder.
    void LookupDeviceConfigManager(Qx::Kel::Trace::CFmtrIn* decoder,
                                   Qx::Kel::Trace::CDeviceConfigManager** manager) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        MaybeThrow("LookupDeviceConfigManager");
        *manager = State().nullConfigManager ? nullptr : ConfigManagerOf(decoder);
    }
    void DestroyDecoder(Qx::Kel::Trace::CFmtrIn* decoder) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        // Frees the decoder before logging, so a scripted throw from DestroyDecoder still releases
        // it. A pointer that is not registered is ignored but logged.
        ForgetDecoder(decoder);
        Enter("DestroyDecoder", "DestroyDecoder");
    }
    bool IsStmTrace(Qx::Kel::Trace::CpuDescriptor* cpu, const char*, const char*) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        MaybeThrow("IsStmTrace");
        return TraceKind(cpu) == 1;
    }
    bool IsItmTrace(Qx::Kel::Trace::CpuDescriptor* cpu, const char*, const char*) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        MaybeThrow("IsItmTrace");
        return TraceKind(cpu) == 2;
    }
    void CreateFileChannelDriver(CChannelDriver** driver) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("CreateFileChannelDriver", "CreateFileChannelDriver");
        *driver = &theFileDriver;
    }
    void DestroyFileChannelDriver(CChannelDriver* driver) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        // The driver is shared and stays alive; the call merely records whether the caller
        // returned the pointer that CreateFileChannelDriver gave it.
        Enter("DestroyFileChannelDriver",
              driver == &theFileDriver ? "DestroyFileChannelDriver" : "DestroyFileChannelDriver other");
    }
    void CreateChannelServer(CChannelServer** server, bool connectOnly) override
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        Enter("CreateChannelServer", connectOnly ? "CreateChannelServer connect-only" : "CreateChannelServer create");
        // Checked after logging, so a call with a null return parameter is still in the log. It
        // fails with a Fatal error, unlike the scripted failures, which use Error.
        if (server == nullptr) {
            throw Qx::Kel::Lumen::lumenToolsError("Null return parameter", Qx::Kel::Lumen::lumenToolsError::Fatal);
        }
        // Connecting to a server that does not exist is not an error: the caller gets null and is
        // not counted as a user.
        if (!state.serverExists && connectOnly) {
            *server = nullptr;
            return;
        }
        // A create call brings the server into being, so later connect-only calls succeed. For
        // example, create followed by connect-only leaves serverUsers at 2.
        state.serverExists = true;
        ++state.serverUsers;
        *server = &theServer;
    }
    void DestroyChannelServer(CChannelServer* server, bool forced) override
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        Enter("DestroyChannelServer", forced ? "DestroyChannelServer forced" : "DestroyChannelServer unforced");
        // A foreign pointer or a count already at 0 changes nothing, so the count never goes
        // negative here. With 3 users an unforced call leaves 2 and a forced one 0. The server
        // still exists afterwards for connect-only callers.
        if (server == &theServer && state.serverUsers > 0) {
            state.serverUsers = forced ? 0 : state.serverUsers - 1;
        }
    }
};

}  // namespace

QX_EXPORT_C CPipeFactory* CreatePipeFactory()
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    Enter("CreatePipeFactory", "CreatePipeFactory");
    // A scripted null factory is logged but takes no reference, so no matching DestroyPipeFactory
    // is needed.
    if (state.nullFactory) {
        return nullptr;
    }
    // Callers share one factory and each successful call adds a reference; the object lives until
    // the last one is given back.
    if (!state.factory) {
        state.factory = std::make_unique<DoublePipeFactory>();
    }
    ++state.factoryReferences;
    return state.factory.get();
}

QX_EXPORT_C void DestroyPipeFactory(CPipeFactory* factory)
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    Enter("DestroyPipeFactory", "DestroyPipeFactory");
    // The decrement runs only when both pointer tests pass. The null test matters because
    // state.factory is itself null when no factory exists and would otherwise match a null
    // argument. After two creates, the first destroy leaves 1 and the second frees the factory.
    if (factory != nullptr && factory == state.factory.get() && --state.factoryReferences < 1) {
        state.factoryReferences = 0;
        state.factory.reset();
    }
}

// Brings the scripted state back to its starting point between tests. It destroys the CPUs'
// drivers and the factory whatever the reference count, so pointers obtained earlier must no
// longer be used.
QX_EXPORT_C void PipeFactoryDouble_Reset()
{
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        // A server exists by default, so connect-only succeeds unless the test says otherwise.
        state.serverExists = true;
        state.nullFactory = false;
        state.throwing.clear();
        state.cpuOrder.clear();
        state.cpus.clear();
        state.receivers.clear();
        state.factory.reset();
        state.factoryReferences = 0;
        state.serverUsers = 0;
        state.log.clear();
        state.columns.clear();
        state.rows.clear();
        state.traceKinds.clear();
        state.configValues.clear();
        state.nullConfigManager = false;
        state.overlayInfo = false;
        // Zero means no scripted failure, because SeekRead counts from 1 before it compares.
        state.failSeekRead = 0;
        state.seekReads = 0;
    }
    // Not under the state's lock: a client called under the client list's
    // lock may call the factory.
    ResetDeliveries();
}

QX_EXPORT_C void PipeFactoryDouble_SetServerExists(bool exists)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().serverExists = exists;
}

QX_EXPORT_C void PipeFactoryDouble_SetNullFactory(bool on)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().nullFactory = on;
}

// The name must match the one passed to Enter or MaybeThrow, for example "GetNumRcvrs"; other
// names have no effect. Calling again for the same name replaces the kind of exception.
QX_EXPORT_C void PipeFactoryDouble_SetThrowing(const char* call, bool errorObject)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().throwing[call] = errorObject;
}

QX_EXPORT_C void PipeFactoryDouble_AddCpu(const char* name, const char* outFile)
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    // A name enters the order list just once, so adding a CPU again does not make it appear twice
    // in GetAttachedCores.
    if (state.cpus.count(name) == 0) {
        state.cpuOrder.push_back(name);
    }
    Cpu& cpu = state.cpus[name];
    cpu.name = name;
    cpu.outFile = outFile;
    // An existing driver is kept, so answers already set on it, and pointers to it held by the
    // code under test, survive a repeated call. The name and output file are overwritten.
    if (!cpu.driver) {
        cpu.driver = std::make_unique<DoubleChannelDriver>(name);
    }
}

QX_EXPORT_C void PipeFactoryDouble_SetAttribute(const char* cpu, const char* name, std::int32_t type,
                                                const char* value, bool throws)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    // Makes sure the CPU and its driver exist before the answer is stored. AddCpu locks again on
    // the same thread, which works because the mutex is recursive.
    PipeFactoryDouble_AddCpu(cpu, "");
    State().cpus[cpu].driver->SetAnswer(name, AttributeAnswer{type, value, throws});
}

QX_EXPORT_C void PipeFactoryDouble_SetCpuInfo(const char* cpu, std::uint32_t cpuId, std::uint32_t siliconRevision)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    PipeFactoryDouble_AddCpu(cpu, "");
    State().cpus[cpu].cpuId = cpuId;
    State().cpus[cpu].siliconRevision = siliconRevision;
}

QX_EXPORT_C void PipeFactoryDouble_SetCpuFamily(const char* cpu, std::uint32_t family, std::uint32_t subfamily)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    PipeFactoryDouble_AddCpu(cpu, "");
    State().cpus[cpu].family = family;
    State().cpus[cpu].subfamily = subfamily;
}

// The position in the list is the receiver's index: the first one added is 0. Duplicate names are
// kept as separate receivers.
QX_EXPORT_C void PipeFactoryDouble_AddReceiver(const char* name)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().receivers.push_back(name);
}


QX_EXPORT_C int PipeFactoryDouble_ServerUsers()
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    return State().serverUsers;
}

QX_EXPORT_C bool PipeFactoryDouble_FactoryAlive()
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    return State().factory != nullptr;
}

QX_EXPORT_C const char* PipeFactoryDouble_CallLog()
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    // The returned pointer refers to this copy, so later logged calls can grow the log without
    // disturbing the text a test is reading. The next PipeFactoryDouble_CallLog overwrites it.
    state.logCopy = state.log;
    return state.logCopy.c_str();
}

// Keyed by name alone, so the CPU need not have been added first.
QX_EXPORT_C void PipeFactoryDouble_SetTraceKind(const char* cpu, int kind)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().traceKinds[cpu] = kind;
}
