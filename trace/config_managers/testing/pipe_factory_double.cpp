// The test double of the PipeFactory library (config_manager_testing/
// pipe_factory_double.h).
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel_server.h"
#include "config_manager_testing/pipe_factory_double.h"
#include "cpu_descriptor.h"
#include "lumenToolsError.h"
#include "pipe_factory.h"
#include "scripted_channel_driver.h"

namespace {

using EMUCDTesting::AttributeAnswer;
using EMUCDTesting::ScriptedChannelDriver;
using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::CChannelServer;
using Qx::Kel::Trace::CPipeFactory;

struct Cpu {
    std::string name;
    std::string outFile;
    std::uint32_t cpuId = 0;
    std::uint32_t siliconRevision = 0;
    std::unique_ptr<ScriptedChannelDriver> driver;
};

struct DoubleState {
    std::recursive_mutex lock;
    bool serverExists = true;
    bool nullFactory = false;
    // Call name -> throws an error object (true) or another exception.
    std::map<std::string, bool> throwing;
    std::vector<std::string> cpuOrder;
    std::map<std::string, Cpu> cpus;
    std::unique_ptr<CPipeFactory> factory;
    int factoryReferences = 0;
    int serverUsers = 0;
    std::string log;
    std::string logCopy;
};

DoubleState& State()
{
    static DoubleState& state = *new DoubleState;
    return state;
}

// Logs the call and throws when the test asked for it.
void Enter(const std::string& call, const std::string& line)
{
    DoubleState& state = State();
    state.log += line + "\n";
    const auto throwing = state.throwing.find(call);
    if (throwing == state.throwing.end()) {
        return;
    }
    if (throwing->second) {
        throw Qx::Kel::Lumen::lumenToolsError(call + " failed", Qx::Kel::Lumen::lumenToolsError::Error);
    }
    throw std::runtime_error(call + " failed");
}

class DoubleChannelServer : public CChannelServer {
public:
    void GetOutFile(const char* cpuName, std::string& path) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("GetOutFile", std::string("GetOutFile ") + cpuName);
        const auto cpu = State().cpus.find(cpuName);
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
            record->name = cpu->second.name.c_str();
            record->cpuId = cpu->second.cpuId;
            record->kind = cpu->second.siliconRevision;
        }
    }
    void GetChannelDriver(const char* cpuName, CChannelDriver** driver) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("GetChannelDriver", std::string("GetChannelDriver ") + cpuName);
        const auto cpu = State().cpus.find(cpuName);
        if (cpu != State().cpus.end() && driver != nullptr) {
            *driver = cpu->second.driver.get();
        }
    }
    void GetAttachedCores(std::vector<std::string>& cpuNames) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("GetAttachedCores", "GetAttachedCores");
        cpuNames.insert(cpuNames.end(), State().cpuOrder.begin(), State().cpuOrder.end());
    }
};

DoubleChannelServer& theServer = *new DoubleChannelServer;

class DoublePipeFactory : public CPipeFactory {
public:
    void CreateChannelServer(CChannelServer** server, bool connectOnly) override
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        Enter("CreateChannelServer", connectOnly ? "CreateChannelServer connect-only" : "CreateChannelServer create");
        if (server == nullptr) {
            throw Qx::Kel::Lumen::lumenToolsError("Null return parameter", Qx::Kel::Lumen::lumenToolsError::Fatal);
        }
        if (!state.serverExists && connectOnly) {
            *server = nullptr;
            return;
        }
        state.serverExists = true;
        ++state.serverUsers;
        *server = &theServer;
    }
    void DestroyChannelServer(CChannelServer* server, bool forced) override
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        Enter("DestroyChannelServer", forced ? "DestroyChannelServer forced" : "DestroyChannelServer unforced");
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
    if (state.nullFactory) {
        return nullptr;
    }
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
    if (factory != nullptr && factory == state.factory.get() && --state.factoryReferences < 1) {
        state.factoryReferences = 0;
        state.factory.reset();
    }
}

QX_EXPORT_C void PipeFactoryDouble_Reset()
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    state.serverExists = true;
    state.nullFactory = false;
    state.throwing.clear();
    state.cpuOrder.clear();
    state.cpus.clear();
    state.factory.reset();
    state.factoryReferences = 0;
    state.serverUsers = 0;
    state.log.clear();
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

QX_EXPORT_C void PipeFactoryDouble_SetThrowing(const char* call, bool errorObject)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().throwing[call] = errorObject;
}

QX_EXPORT_C void PipeFactoryDouble_AddCpu(const char* name, const char* outFile)
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    if (state.cpus.count(name) == 0) {
        state.cpuOrder.push_back(name);
    }
    Cpu& cpu = state.cpus[name];
    cpu.name = name;
    cpu.outFile = outFile;
    if (!cpu.driver) {
        cpu.driver = std::make_unique<ScriptedChannelDriver>(name);
    }
}

QX_EXPORT_C void PipeFactoryDouble_SetAttribute(const char* cpu, const char* name, std::int32_t type,
                                                const char* value, bool throws)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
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
    state.logCopy = state.log;
    return state.logCopy.c_str();
}
