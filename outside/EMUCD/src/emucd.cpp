// The stand-in of the DSP channel-driver library: a recording legacy channel
// server with the receivers and CPUs a test sets, one scripted "ZEL Source"
// answer for every CPU's driver, and a log of the calls.
#include <algorithm>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "EMUCDTesting.h"
#include "channel_server.h"
#include "cpu_descriptor.h"
#include "emucd.h"
#include "lumenToolsError.h"
#include "platform/export.h"
#include "scripted_channel_driver.h"

namespace {

using EMUCDTesting::AttributeAnswer;
using EMUCDTesting::ScriptedChannelDriver;
using Qx::Kel::Trace::ChannelClient;
using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::CChannelServer;
using Qx::Kel::Trace::CpuDescriptor;

constexpr const char* kZelSource = "ZEL Source";

struct Receiver {
    std::string name;
    std::vector<std::string> cpus;
};

struct Cpu {
    std::string name;
    std::uint32_t family;
    std::uint32_t subfamily;
};

class ChannelServer;

struct Simulation {
    std::recursive_mutex lock;
    AttributeAnswer zelSource{0, "0", false};
    bool nullServer = false;
    bool noDriver = false;
    bool serverError = false;
    std::vector<Receiver> receivers;
    std::vector<Cpu> cpus;
    std::string log;
    std::string logCopy;
    // Kept until Reset, so that a late call finds its object.
    std::vector<std::unique_ptr<ChannelServer>> servers;
    std::vector<std::unique_ptr<ScriptedChannelDriver>> drivers;
};

Simulation& State()
{
    static Simulation& simulation = *new Simulation;
    return simulation;
}

void Log(const std::string& line)
{
    State().log += line + "\n";
}

std::string Text(const char* text)
{
    return text != nullptr ? text : "(null)";
}

std::vector<std::string> Split(const char* list)
{
    std::vector<std::string> items;
    std::istringstream stream(list != nullptr ? list : "");
    for (std::string item; std::getline(stream, item, ',');) {
        items.push_back(item);
    }
    return items;
}

class LoggingDriver : public ScriptedChannelDriver {
public:
    using ScriptedChannelDriver::ScriptedChannelDriver;

    void GetAttribute(const char* name, Qx::Kel::Trace::TraceAttribute& attribute) override
    {
        {
            const std::lock_guard<std::recursive_mutex> hold(State().lock);
            Log(std::string("GetAttribute ") + CpuName() + " " + Text(name));
        }
        ScriptedChannelDriver::GetAttribute(name, attribute);
    }
};

// Every call is logged with its arguments; what a legacy server would look
// up answers from the receivers and CPUs the test set.
class ChannelServer : public CChannelServer {
public:
    void RegisterForEvents(ChannelClient* client) override
    {
        Hold hold("RegisterForEvents");
        if (client != nullptr && std::find(clients_.begin(), clients_.end(), client) == clients_.end()) {
            clients_.push_back(client);
        }
    }
    void UnRegister(ChannelClient* client) override
    {
        Hold hold("UnRegister");
        clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
    }
    int GetNumRcvrs() override
    {
        Hold hold("GetNumRcvrs");
        return static_cast<int>(State().receivers.size());
    }
    void GetRcvrInfo(int receiverIndex, std::string& name, std::string& secondText,
                     std::vector<std::string>& cpuNames) override
    {
        Hold hold("GetRcvrInfo " + std::to_string(receiverIndex));
        const std::vector<Receiver>& receivers = State().receivers;
        if (receiverIndex >= 0 && static_cast<std::size_t>(receiverIndex) < receivers.size()) {
            name = receivers[receiverIndex].name;
            secondText.clear();
            cpuNames = receivers[receiverIndex].cpus;
        }
    }
    void RegisterCPUForTrace(const char* cpuName) override { Hold hold("RegisterCPUForTrace " + Text(cpuName)); }
    void SelectRcvr(const char* cpuName, std::uint32_t receiverIndex) override
    {
        Hold hold("SelectRcvr " + Text(cpuName) + " " + std::to_string(receiverIndex));
    }
    void PrepCPUForTrace(const char* cpuName, std::uint32_t value, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        Hold hold("PrepCPUForTrace " + Text(cpuName) + " " + std::to_string(value));
    }
    void PrepCPUForTraceAsync(const char* cpuName, std::uint32_t value, std::uintptr_t, std::uintptr_t,
                              std::uintptr_t) override
    {
        Hold hold("PrepCPUForTraceAsync " + Text(cpuName) + " " + std::to_string(value));
    }
    void KillJob(const char* cpuName, std::uint32_t jobNumber, bool mode) override
    {
        Hold hold("KillJob " + Text(cpuName) + " " + std::to_string(jobNumber) + " " + (mode ? "1" : "0"));
    }
    void ConfigureChannel(const char* cpuName, const char* settingsFile) override
    {
        Hold hold("ConfigureChannel " + Text(cpuName) + " " + Text(settingsFile));
    }
    void GetPinListForFunction(const char* cpuName, std::uint32_t function, std::uintptr_t) override
    {
        Hold hold("GetPinListForFunction " + Text(cpuName) + " " + std::to_string(function));
    }
    void StopTrace(const char* cpuName) override { Hold hold("StopTrace " + Text(cpuName)); }
    void GetOutFile(const char* cpuName, std::string&) override { Hold hold("GetOutFile " + Text(cpuName)); }
    void GetSourcePaths(const char* cpuName, std::string&) override { Hold hold("GetSourcePaths " + Text(cpuName)); }
    void NotifyCpu(const char* cpuName) override { Hold hold("NotifyCpu " + Text(cpuName)); }
    void NotifyServers() override { Hold hold("NotifyServers"); }
    void GetTracingCpus(std::vector<std::string>& cpuNames) override
    {
        Hold hold("GetTracingCpus");
        AppendCpuNames(cpuNames);
    }
    void GetTracingCpuInfo(const char* cpuName, CpuDescriptor* record) override
    {
        Hold hold("GetTracingCpuInfo " + Text(cpuName));
        for (const Cpu& cpu : State().cpus) {
            if (record != nullptr && cpuName != nullptr && cpu.name == cpuName) {
                *record = CpuDescriptor{};
                record->name = cpu.name.c_str();
                record->family = cpu.family;
                record->subfamily = cpu.subfamily;
            }
        }
    }
    void GetChannelDriver(const char* cpuName, CChannelDriver** driver) override
    {
        Simulation& state = State();
        const std::string cpu = cpuName != nullptr ? cpuName : "";
        Hold hold("GetChannelDriver " + cpu);
        if (driver == nullptr || state.noDriver) {
            return;
        }
        auto made = std::make_unique<LoggingDriver>(cpu);
        made->SetAnswer(kZelSource, state.zelSource);
        *driver = made.get();
        state.drivers.push_back(std::move(made));
    }
    void NotifyAllServers() override { Hold hold("NotifyAllServers"); }
    void GetAttachedCores(std::vector<std::string>& cpuNames) override
    {
        Hold hold("GetAttachedCores");
        AppendCpuNames(cpuNames);
    }

    // The number of clients that heard the event.
    int SendChannelEvent(const std::string& cpuName, std::int32_t code)
    {
        EvxTrace::channel_status_t status;
        status.code = code;
        status.text = Qx::Kel::Trace::ChannelStatusName(code);
        for (ChannelClient* client : clients_) {
            client->OnChannelEvent(cpuName, status);
        }
        return static_cast<int>(clients_.size());
    }

private:
    // The simulation's lock for the call, which is logged first.
    class Hold {
    public:
        explicit Hold(const std::string& call) : hold_(State().lock) { Log(call); }

    private:
        std::lock_guard<std::recursive_mutex> hold_;
    };

    static void AppendCpuNames(std::vector<std::string>& cpuNames)
    {
        for (const Cpu& cpu : State().cpus) {
            cpuNames.push_back(cpu.name);
        }
    }

    std::vector<ChannelClient*> clients_;
};

CChannelServer* MakeServer(const char* call)
{
    Simulation& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    Log(call);
    if (state.serverError) {
        throw Qx::Kel::Lumen::lumenToolsError("EMUCD: the channel server cannot be made",
                                              Qx::Kel::Lumen::lumenToolsError::Error);
    }
    if (state.nullServer) {
        return nullptr;
    }
    state.servers.push_back(std::make_unique<ChannelServer>());
    return state.servers.back().get();
}

}  // namespace

QX_EXPORT_C CChannelServer* ConnectChannelServer()
{
    return MakeServer("ConnectChannelServer");
}

QX_EXPORT_C CChannelServer* CreateChannelServer()
{
    return MakeServer("CreateChannelServer");
}

QX_EXPORT_C void DisconnectChannelServer(CChannelServer* /*server*/)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    Log("DisconnectChannelServer");
}

QX_EXPORT_C void DestroyChannelServer(CChannelServer* /*server*/)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    Log("DestroyChannelServer");
}

QX_EXPORT_C void EMUCDTest_Reset()
{
    Simulation& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    state.zelSource = AttributeAnswer{0, "0", false};
    state.nullServer = false;
    state.noDriver = false;
    state.serverError = false;
    state.receivers.clear();
    state.cpus.clear();
    state.log.clear();
    state.servers.clear();
    state.drivers.clear();
}

QX_EXPORT_C void EMUCDTest_SetZelSource(std::int32_t type, const char* value, bool throws)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().zelSource = AttributeAnswer{type, value != nullptr ? value : "", throws};
}

QX_EXPORT_C void EMUCDTest_SetNullServer(bool on)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().nullServer = on;
}

QX_EXPORT_C void EMUCDTest_SetNoDriver(bool on)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().noDriver = on;
}

QX_EXPORT_C void EMUCDTest_SetServerError(bool on)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().serverError = on;
}

QX_EXPORT_C void EMUCDTest_AddReceiver(const char* name, const char* cpuNames)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().receivers.push_back(Receiver{name != nullptr ? name : "", Split(cpuNames)});
}

QX_EXPORT_C void EMUCDTest_AddCpu(const char* name, std::uint32_t family, std::uint32_t subfamily)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().cpus.push_back(Cpu{name != nullptr ? name : "", family, subfamily});
}

QX_EXPORT_C int EMUCDTest_SendChannelEvent(const char* cpuName, std::int32_t code)
{
    Simulation& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    int reached = 0;
    for (const auto& server : state.servers) {
        reached += server->SendChannelEvent(cpuName != nullptr ? cpuName : "", code);
    }
    return reached;
}

QX_EXPORT_C const char* EMUCDTest_CallLog()
{
    Simulation& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    state.logCopy = state.log;
    return state.logCopy.c_str();
}

QX_EXPORT_C int EMUCDTest_CallCount(const char* call)
{
    Simulation& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    const std::string wanted = call != nullptr ? call : "";
    int count = 0;
    std::istringstream log(state.log);
    for (std::string line; std::getline(log, line);) {
        count += line.substr(0, line.find(' ')) == wanted ? 1 : 0;
    }
    return count;
}
