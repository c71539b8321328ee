// The session library's double of the engine's tests (web_session_double.h).
#include "web_session_double.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "session.h"
#include "session_manager.h"

namespace {

using HostTesting::ScriptedOperationServer;

constexpr int kEventTriggering = 1;
constexpr int kCapture = 2;

class DoubleState {
public:
    void Record(const std::string& line)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        journal_ += line + "\n";
    }

    void Reset()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        managerMissing_ = false;
        sessionMissing_ = false;
        serversMissing_ = false;
        journal_.clear();
        for (auto& [key, server] : servers_) {
            server->Reset();
        }
    }

    // The server of the CPU and kind; made when asked, else null when there
    // is none or servers are missing.
    ScriptedOperationServer* Server(const std::string& cpu, int kind, bool make)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (!make && serversMissing_) {
            return nullptr;
        }
        const auto key = std::make_pair(cpu, kind);
        auto found = servers_.find(key);
        if (found == servers_.end() && make) {
            found = servers_.emplace(key, std::make_unique<ScriptedOperationServer>(cpu)).first;
        }
        return found != servers_.end() ? found->second.get() : nullptr;
    }

    void SetManagerMissing(bool missing)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        managerMissing_ = missing;
    }
    bool ManagerMissing()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return managerMissing_;
    }
    void SetServersMissing(bool missing)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        serversMissing_ = missing;
    }
    void SetSessionMissing(bool missing)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        sessionMissing_ = missing;
    }
    bool SessionMissing()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return sessionMissing_;
    }

    void Connected(int change)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        connections_ += change;
    }
    int Connections()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return connections_;
    }

    const char* Journal()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        shownJournal_ = journal_;
        return shownJournal_.c_str();
    }

private:
    std::mutex lock_;
    bool managerMissing_ = false;
    bool sessionMissing_ = false;
    bool serversMissing_ = false;
    int connections_ = 0;
    std::string journal_;
    std::string shownJournal_;
    std::map<std::pair<std::string, int>, std::unique_ptr<ScriptedOperationServer>> servers_;
};

// Never destroyed: the engine keeps the servers past the end of main.
DoubleState& State()
{
    static DoubleState& state = *new DoubleState;
    return state;
}

class LiveSession final : public EvxTrace::ISession_t {
public:
    int GetNumDevices() override { return 0; }
    void GetDevices(EvxTrace::IDevice_t** devices, int count) override
    {
        for (int index = 0; devices != nullptr && index < count; ++index) {
            devices[index] = nullptr;
        }
    }
    TargetOperations::IOperationServer* GetEvxOperationServer(const std::string& cpu, std::string& error) override
    {
        State().Record("GetEvxOperationServer " + cpu);
        return HandOut(cpu, kEventTriggering, error);
    }
    TargetOperations::IOperationServer* GetCaptureOperationServer(const std::string& cpu,
                                                                 std::string& error) override
    {
        State().Record("GetCaptureOperationServer " + cpu);
        return HandOut(cpu, kCapture, error);
    }
    SyncSetup::ISyncMode* GetSyncMode(const std::string&, std::string&) override { return nullptr; }
    SyncSetup::IStepPastBp* GetStepPastBp(const std::string&, std::string&) override { return nullptr; }
    EvxTrace::IDevice_t* GetDevice(const std::string& name, std::string& error) override
    {
        error = "Unknown device name: " + name;
        return nullptr;
    }
    std::string GetDeviceName(const std::string&) override { return ""; }
    EvxTrace::IDevice_t* GetDeviceForCpu(const std::string&, std::string& error) override
    {
        error = "Device not found";
        return nullptr;
    }
    void RegisterForTraceEvents(Qx::Kel::Trace::ChannelClient*) override {}
    void UnregisterForTraceEvents(Qx::Kel::Trace::ChannelClient*) override {}
    void RegisterGlobalComponent(const std::string&, const std::string&, const std::string&, uint32_t, uint32_t,
                                 uint64_t, uint32_t) override
    {
    }

private:
    static TargetOperations::IOperationServer* HandOut(const std::string& cpu, int kind, std::string& error)
    {
        ScriptedOperationServer* server = State().Server(cpu, kind, false);
        if (server == nullptr) {
            error = "No server for " + cpu;
            return nullptr;
        }
        server->AddRef();
        return server;
    }
};

class Manager final : public EvxTrace::ISessionManager_t {
public:
    EvxTrace::ISession_t* ConnectToSession(std::string& error) override
    {
        if (State().SessionMissing()) {
            State().Record("ConnectToSession null");
            error = "No live session";
            return nullptr;
        }
        State().Record("ConnectToSession");
        State().Connected(1);
        return &session_;
    }
    EvxTrace::ISession_t* ConnectToSession(const std::string& file, std::string& error) override
    {
        error = "No session of " + file;
        return nullptr;
    }
    void DisconnectSession(EvxTrace::ISession_t* session) override
    {
        if (session == &session_) {
            State().Record("DisconnectSession");
            State().Connected(-1);
        }
    }
    bool HasLiveSession() override { return State().Connections() > 0; }
    std::vector<std::string> GetTdfSessions() override { return {}; }

private:
    LiveSession session_;
};

}  // namespace

EvxTrace::ISessionManager_t* EVXT_GetSessionManager()
{
    static Manager& manager = *new Manager;
    return State().ManagerMissing() ? nullptr : &manager;
}

void WebSessionDouble_Reset()
{
    State().Reset();
}

void WebSessionDouble_SetManagerMissing(bool missing)
{
    State().SetManagerMissing(missing);
}

void WebSessionDouble_SetSessionMissing(bool missing)
{
    State().SetSessionMissing(missing);
}

void WebSessionDouble_SetServersMissing(bool missing)
{
    State().SetServersMissing(missing);
}

HostTesting::ScriptedOperationServer* WebSessionDouble_Server(const char* cpu, int kind)
{
    return State().Server(cpu != nullptr ? cpu : "", kind, true);
}

int WebSessionDouble_Connections()
{
    return State().Connections();
}

const char* WebSessionDouble_Journal()
{
    return State().Journal();
}
