// The test double of the PipeFactory library (config_manager_testing/
// pipe_factory_double.h).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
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
using Qx::Kel::Trace::ChannelClient;
using Qx::Kel::Trace::CPipeFactory;

// A CPU's driver: the scripted attributes, and StopRecording logged.
class DoubleChannelDriver : public ScriptedChannelDriver {
public:
    using ScriptedChannelDriver::ScriptedChannelDriver;

    void StopRecording() override;
};

struct Cpu {
    std::string name;
    std::string outFile;
    std::uint32_t cpuId = 0;
    std::uint32_t siliconRevision = 0;
    std::uint32_t family = 0;
    std::uint32_t subfamily = 0;
    std::unique_ptr<DoubleChannelDriver> driver;
};

struct DoubleState {
    std::recursive_mutex lock;
    bool serverExists = true;
    bool nullFactory = false;
    // Call name -> throws an error object (true) or another exception.
    std::map<std::string, bool> throwing;
    std::vector<std::string> cpuOrder;
    std::map<std::string, Cpu> cpus;
    std::vector<std::string> receivers;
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

// Throws when the test asked for it.
void MaybeThrow(const std::string& call)
{
    DoubleState& state = State();
    const auto throwing = state.throwing.find(call);
    if (throwing == state.throwing.end()) {
        return;
    }
    if (throwing->second) {
        throw Qx::Kel::Lumen::lumenToolsError(call + " failed", Qx::Kel::Lumen::lumenToolsError::Error);
    }
    throw std::runtime_error(call + " failed");
}

// Logs the call and throws when the test asked for it.
void Enter(const std::string& call, const std::string& line)
{
    State().log += line + "\n";
    MaybeThrow(call);
}

void DoubleChannelDriver::StopRecording()
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    Enter("StopRecording", std::string("StopRecording ") + CpuName());
}

// The channel events and shutdowns a test queues, delivered on the double's
// own thread one at a time. A delivery holds the client list's lock while it
// calls the clients, and UnRegister takes the same lock, as the session's
// client list does: a client that unregisters waits for a delivery under way.
// A client registers into a waiting list, which the delivery thread moves into
// the client list before each delivery, so that a client may register while
// it holds a lock of its own that its event handler takes. The factory
// state's lock is never held while a client is called.
struct Delivery {
    bool shutdown = false;
    std::string cpu;
    std::int32_t status = 0;
};

class Deliveries {
public:
    void Register(ChannelClient* client)
    {
        const std::lock_guard<std::mutex> hold(queueLock_);
        registering_.push_back(client);
        for (const Delivery& delivery : onRegister_) {
            QueueHeld(delivery);
        }
        onRegister_.clear();
    }

    void Unregister(ChannelClient* client)
    {
        const std::lock_guard<std::mutex> hold(clientLock_);
        clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
        const std::lock_guard<std::mutex> holdQueue(queueLock_);
        registering_.erase(std::remove(registering_.begin(), registering_.end(), client), registering_.end());
    }

    void Queue(const Delivery& delivery)
    {
        const std::lock_guard<std::mutex> hold(queueLock_);
        QueueHeld(delivery);
    }

    void QueueOnRegister(const Delivery& delivery)
    {
        const std::lock_guard<std::mutex> hold(queueLock_);
        onRegister_.push_back(delivery);
    }

    bool WaitForDeliveries()
    {
        std::unique_lock<std::mutex> hold(queueLock_);
        return changed_.wait_for(hold, std::chrono::seconds(5), [this] { return queue_.empty() && !busy_; });
    }

    void Reset()
    {
        const std::lock_guard<std::mutex> hold(clientLock_);
        clients_.clear();
        const std::lock_guard<std::mutex> holdQueue(queueLock_);
        registering_.clear();
        queue_.clear();
        onRegister_.clear();
    }

private:
    // Under the queue's lock.
    void QueueHeld(const Delivery& delivery)
    {
        if (!started_) {
            // One thread, for the life of the process, as the state.
            std::thread([this] { Run(); }).detach();
            started_ = true;
        }
        queue_.push_back(delivery);
        changed_.notify_all();
    }

    void Run()
    {
        for (;;) {
            Delivery delivery;
            {
                std::unique_lock<std::mutex> hold(queueLock_);
                changed_.wait(hold, [this] { return !queue_.empty(); });
                delivery = queue_.front();
                queue_.pop_front();
                busy_ = true;
            }
            {
                const std::lock_guard<std::mutex> hold(clientLock_);
                {
                    const std::lock_guard<std::mutex> holdQueue(queueLock_);
                    clients_.insert(clients_.end(), registering_.begin(), registering_.end());
                    registering_.clear();
                }
                for (ChannelClient* client : clients_) {
                    if (delivery.shutdown) {
                        client->OnTraceSystemShutdown();
                    } else {
                        EvxTrace::channel_status_t status;
                        status.code = delivery.status;
                        status.text = Qx::Kel::Trace::ChannelStatusName(delivery.status);
                        client->OnChannelEvent(delivery.cpu, status);
                    }
                }
                if (delivery.shutdown) {
                    clients_.clear();
                }
            }
            const std::lock_guard<std::mutex> hold(queueLock_);
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex clientLock_;
    std::vector<ChannelClient*> clients_;
    // Guards what follows; never held while a client is called.
    std::mutex queueLock_;
    std::vector<ChannelClient*> registering_;
    std::condition_variable changed_;
    std::deque<Delivery> queue_;
    std::vector<Delivery> onRegister_;
    bool busy_ = false;
    bool started_ = false;
};

Deliveries& TheDeliveries()
{
    static Deliveries& deliveries = *new Deliveries;
    return deliveries;
}

class DoubleChannelServer : public CChannelServer {
public:
    void RegisterForEvents(ChannelClient* client) override
    {
        {
            const std::lock_guard<std::recursive_mutex> hold(State().lock);
            Enter("RegisterForEvents", "RegisterForEvents");
        }
        TheDeliveries().Register(client);
    }
    void UnRegister(ChannelClient* client) override
    {
        {
            const std::lock_guard<std::recursive_mutex> hold(State().lock);
            Enter("UnRegister", "UnRegister");
        }
        TheDeliveries().Unregister(client);
    }
    int GetNumRcvrs() override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        MaybeThrow("GetNumRcvrs");
        return static_cast<int>(State().receivers.size());
    }
    void GetRcvrInfo(int receiverIndex, std::string& name, std::string& secondText,
                     std::vector<std::string>& cpuNames) override
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        Enter("GetRcvrInfo", "GetRcvrInfo " + std::to_string(receiverIndex));
        if (receiverIndex < 0 || static_cast<std::size_t>(receiverIndex) >= state.receivers.size()) {
            return;
        }
        name = state.receivers[static_cast<std::size_t>(receiverIndex)];
        secondText.clear();
        cpuNames = state.cpuOrder;
    }
    void SelectRcvr(const char* cpuName, std::uint32_t receiverIndex) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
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
            record->family = cpu->second.family;
            record->subfamily = cpu->second.subfamily;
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
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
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
    }
    // Not under the state's lock: a client called under the client list's
    // lock may call the factory.
    TheDeliveries().Reset();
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
        cpu.driver = std::make_unique<DoubleChannelDriver>(name);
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

QX_EXPORT_C void PipeFactoryDouble_SetCpuFamily(const char* cpu, std::uint32_t family, std::uint32_t subfamily)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    PipeFactoryDouble_AddCpu(cpu, "");
    State().cpus[cpu].family = family;
    State().cpus[cpu].subfamily = subfamily;
}

QX_EXPORT_C void PipeFactoryDouble_AddReceiver(const char* name)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().receivers.push_back(name);
}

QX_EXPORT_C void PipeFactoryDouble_QueueChannelEvent(const char* cpu, std::int32_t status)
{
    TheDeliveries().Queue(Delivery{false, cpu, status});
}

QX_EXPORT_C void PipeFactoryDouble_QueueShutdown()
{
    TheDeliveries().Queue(Delivery{true, "", 0});
}

QX_EXPORT_C void PipeFactoryDouble_QueueEventOnRegister(const char* cpu, std::int32_t status)
{
    TheDeliveries().QueueOnRegister(Delivery{false, cpu, status});
}

QX_EXPORT_C bool PipeFactoryDouble_WaitForDeliveries()
{
    return TheDeliveries().WaitForDeliveries();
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
