#include "pipe_factory_channel_server.h"

#include <algorithm>

#include "lumenToolsError.h"
#include "platform_log.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "trace_route.h"

namespace EvxTrace {

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::CChannelServer;
using Qx::Kel::Trace::ChannelClient;
using Lock = std::lock_guard<std::recursive_mutex>;

#define QX_SERVER_FUNCTION(name) "EvxTrace::PipeFactoryPlatform_t::channel_server_t::" name

IDeviceSession_t* SupportedDevice(IDevice_t* device)
{
    auto* session = dynamic_cast<IDeviceSession_t*>(device);
    return session != nullptr && session->SupportsTrace() ? session : nullptr;
}

// The live session's devices; empty without a session.
std::vector<IDevice_t*> Devices(ISession_t* session)
{
    std::vector<IDevice_t*> devices;
    const int count = session != nullptr ? session->GetNumDevices() : 0;
    if (count > 0) {
        devices.resize(static_cast<std::size_t>(count), nullptr);
        session->GetDevices(devices.data(), count);
    }
    return devices;
}

}  // namespace

PipeFactoryPlatform_t::channel_server_t::channel_server_t(PipeFactoryPlatform_t& owner) : m_owner(owner)
{
    if (ISessionManager_t* manager = PipeFactoryPlatform_t::session_manager()) {
        std::string error;
        m_liveSession = manager->ConnectToSession(error);
    }
}

PipeFactoryPlatform_t::channel_server_t::~channel_server_t()
{
    disconnect();
}

bool PipeFactoryPlatform_t::channel_server_t::connected()
{
    const Lock hold(m_mutex);
    return !m_disconnected;
}

void PipeFactoryPlatform_t::channel_server_t::disconnect()
{
    const Lock hold(m_mutex);
    m_disconnected = true;
    if (m_legacyServer != nullptr && !m_legacyDestroyed) {
        try {
            if (PipeFactoryImpl* legacy = m_owner.get_legacy_factory()) {
                legacy->DestroyChannelServer(m_legacyServer, true);
            }
        } catch (...) {
            // The legacy server is gone for this object either way.
        }
        m_legacyDestroyed = true;
    }
    if (m_liveSession != nullptr) {
        // A session the factory still holds goes on serving its decoders and
        // its next channel server, which a disconnected device could not
        // serve: only the clients registered here leave it. Otherwise its
        // supported devices are disconnected. A failure on the way holds up
        // neither the rest nor the session's release; this also runs in the
        // destructor.
        if (m_owner.HoldsSession(m_liveSession)) {
            for (ChannelClient* client : m_sessionClients) {
                try {
                    m_liveSession->UnregisterForTraceEvents(client);
                } catch (...) {
                }
            }
        } else {
            std::vector<IDevice_t*> devices;
            try {
                devices = Devices(m_liveSession);
            } catch (...) {
            }
            for (IDevice_t* device : devices) {
                try {
                    if (IDeviceSession_t* supported = SupportedDevice(device)) {
                        supported->Disconnect();
                    }
                } catch (...) {
                }
            }
        }
        m_sessionClients.clear();
        if (ISessionManager_t* manager = PipeFactoryPlatform_t::session_manager()) {
            manager->DisconnectSession(m_liveSession);
        }
        m_liveSession = nullptr;
    }
}

CChannelServer* PipeFactoryPlatform_t::channel_server_t::get_legacy_channel_server()
{
    static constexpr const char* kFunction = QX_SERVER_FUNCTION("get_legacy_channel_server");
    if (m_disconnected) {
        return nullptr;
    }
    if (m_legacyServer == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Creating new legacy channel server");
        try {
            if (PipeFactoryImpl* legacy = m_owner.get_legacy_factory()) {
                legacy->CreateChannelServer(&m_legacyServer, false);
            }
        } catch (...) {
            m_legacyServer = nullptr;
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Returning legacy channel server %p",
                 static_cast<void*>(m_legacyServer));
    return m_legacyServer;
}

IDeviceSession_t* PipeFactoryPlatform_t::channel_server_t::supported_device_for_cpu(const std::string& cpuName)
{
    if (m_liveSession == nullptr) {
        return nullptr;
    }
    std::string error;
    return SupportedDevice(m_liveSession->GetDeviceForCpu(cpuName, error));
}

CChannelServer* PipeFactoryPlatform_t::channel_server_t::get_channel_server_for_cpu(const char* cpuName)
{
    if (IDeviceSession_t* device = supported_device_for_cpu(cpuName != nullptr ? cpuName : "")) {
        CChannelServer* server = device->GetChannelServer();
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, QX_SERVER_FUNCTION("get_channel_server_for_cpu"),
                     "Returning device channel server %p", static_cast<void*>(server));
        return server;
    }
    return get_legacy_channel_server();
}

bool PipeFactoryPlatform_t::channel_server_t::supported_device_servers(std::vector<CChannelServer*>& servers)
{
    const std::vector<IDevice_t*> devices = Devices(m_liveSession);
    bool allSupported = !devices.empty();
    for (IDevice_t* device : devices) {
        IDeviceSession_t* supported = SupportedDevice(device);
        if (supported == nullptr) {
            allSupported = false;
            continue;
        }
        if (CChannelServer* server = supported->GetChannelServer()) {
            servers.push_back(server);
        }
    }
    return allSupported;
}

void PipeFactoryPlatform_t::channel_server_t::RegisterForEvents(ChannelClient* client)
{
    const Lock hold(m_mutex);
    if (m_liveSession != nullptr && m_liveSession->GetNumDevices() > 0) {
        m_liveSession->RegisterForTraceEvents(client);
        m_sessionClients.push_back(client);
        std::vector<CChannelServer*> servers;
        if (supported_device_servers(servers)) {
            return;
        }
    }
    if (CChannelServer* legacy = get_legacy_channel_server()) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, QX_SERVER_FUNCTION("RegisterForEvents"), "Registering %p for events (legacy)",
                     static_cast<void*>(client));
        legacy->RegisterForEvents(client);
    }
}

void PipeFactoryPlatform_t::channel_server_t::UnRegister(ChannelClient* client)
{
    static constexpr const char* kFunction = QX_SERVER_FUNCTION("UnRegister");
    const Lock hold(m_mutex);
    PLATFORM_LOG_ENTRY(kFunction);
    if (m_liveSession != nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Unregistering %p for events (session)",
                     static_cast<void*>(client));
        m_liveSession->UnregisterForTraceEvents(client);
        m_sessionClients.erase(std::remove(m_sessionClients.begin(), m_sessionClients.end(), client),
                               m_sessionClients.end());
    }
    if (m_legacyServer != nullptr && !m_legacyDestroyed) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Unregistering %p for events (legacy)",
                     static_cast<void*>(client));
        m_legacyServer->UnRegister(client);
    }
}

int PipeFactoryPlatform_t::channel_server_t::GetNumRcvrs()
{
    static constexpr const char* kFunction = QX_SERVER_FUNCTION("GetNumRcvrs");
    const Lock hold(m_mutex);
    PLATFORM_LOG_ENTRY(kFunction);
    int count = 0;
    if (m_liveSession != nullptr) {
        if (m_receivers.empty()) {
            m_receivers = m_receiverDatabase.GetReceivers();
        }
        count = static_cast<int>(m_receivers.size());
    } else if (CChannelServer* legacy = get_legacy_channel_server()) {
        count = legacy->GetNumRcvrs();
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "returning %d receivers", count);
    return count;
}

void PipeFactoryPlatform_t::channel_server_t::GetRcvrInfo(int receiverIndex, std::string& name,
                                                          std::string& secondText, std::vector<std::string>& cpuNames)
{
    static constexpr const char* kFunction = QX_SERVER_FUNCTION("GetRcvrInfo");
    const Lock hold(m_mutex);
    PLATFORM_LOG_ENTRY(kFunction);
    cpuNames.clear();
    if (m_liveSession != nullptr && m_liveSession->GetNumDevices() > 0) {
        if (receiverIndex < 0 || static_cast<std::size_t>(receiverIndex) >= m_receivers.size()) {
            throw lumenToolsError("Invalid receiver number", lumenToolsError::Error);
        }
        const ReceiverEntry_t& receiver = m_receivers[static_cast<std::size_t>(receiverIndex)];
        name = receiver.displayName;
        secondText.clear();
        std::vector<std::string> tracing;
        GetTracingCpus(tracing);
        for (const std::string& cpu : tracing) {
            if (IDeviceSession_t* device = supported_device_for_cpu(cpu)) {
                std::string error;
                TraceRoute_t* route = device->GetTraceRoute(cpu, receiver.displayName, error);
                if (route != nullptr && route->IsConnected()) {
                    cpuNames.push_back(cpu);
                }
            } else {
                get_legacy_channel_server();
            }
        }
        if (m_legacyServer != nullptr && !m_legacyDestroyed) {
            std::vector<std::string> legacyCpus;
            m_legacyServer->GetRcvrInfo(receiverIndex, name, secondText, legacyCpus);
            cpuNames.insert(cpuNames.end(), legacyCpus.begin(), legacyCpus.end());
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "returning %d attached cpu names for %s",
                 static_cast<int>(cpuNames.size()), name.c_str());
}

void PipeFactoryPlatform_t::channel_server_t::collect(void (CChannelServer::*operation)(std::vector<std::string>&),
                                                      std::vector<std::string>& cpuNames)
{
    std::vector<CChannelServer*> servers;
    const bool allSupported = supported_device_servers(servers);
    if (!allSupported) {
        if (CChannelServer* legacy = get_legacy_channel_server()) {
            servers.push_back(legacy);
        }
    }
    for (CChannelServer* server : servers) {
        std::vector<std::string> found;
        (server->*operation)(found);
        cpuNames.insert(cpuNames.end(), found.begin(), found.end());
    }
}

void PipeFactoryPlatform_t::channel_server_t::GetTracingCpus(std::vector<std::string>& cpuNames)
{
    const Lock hold(m_mutex);
    collect(&CChannelServer::GetTracingCpus, cpuNames);
}

void PipeFactoryPlatform_t::channel_server_t::GetAttachedCores(std::vector<std::string>& cpuNames)
{
    const Lock hold(m_mutex);
    collect(&CChannelServer::GetAttachedCores, cpuNames);
}

void PipeFactoryPlatform_t::channel_server_t::NotifyServers()
{
    const Lock hold(m_mutex);
    std::vector<CChannelServer*> servers;
    if (!supported_device_servers(servers)) {
        if (CChannelServer* legacy = get_legacy_channel_server()) {
            servers.push_back(legacy);
        }
    }
    for (CChannelServer* server : servers) {
        server->NotifyServers();
    }
}

void PipeFactoryPlatform_t::channel_server_t::NotifyAllServers()
{
    const Lock hold(m_mutex);
    std::vector<CChannelServer*> servers;
    supported_device_servers(servers);
    if (m_legacyServer != nullptr && !m_legacyDestroyed) {
        servers.push_back(m_legacyServer);
    }
    for (CChannelServer* server : servers) {
        server->NotifyAllServers();
    }
}

// The per-CPU operations: forwarded to the CPU's server, or nothing.
#define QX_FORWARD_TO_CPU(call)                                           \
    do {                                                                  \
        const Lock hold(m_mutex);                                         \
        if (CChannelServer* server = get_channel_server_for_cpu(cpuName)) { \
            server->call;                                                 \
        }                                                                 \
    } while (0)

void PipeFactoryPlatform_t::channel_server_t::RegisterCPUForTrace(const char* cpuName)
{
    PLATFORM_LOG_ENTRY(QX_SERVER_FUNCTION("RegisterCPUForTrace"));
    QX_FORWARD_TO_CPU(RegisterCPUForTrace(cpuName));
}

void PipeFactoryPlatform_t::channel_server_t::SelectRcvr(const char* cpuName, std::uint32_t receiverIndex)
{
    PLATFORM_LOG_ENTRY(QX_SERVER_FUNCTION("SelectRcvr"));
    QX_FORWARD_TO_CPU(SelectRcvr(cpuName, receiverIndex));
}

void PipeFactoryPlatform_t::channel_server_t::PrepCPUForTrace(const char* cpuName, std::uint32_t value,
                                                              std::uintptr_t first, std::uintptr_t second,
                                                              std::uintptr_t third)
{
    PLATFORM_LOG_ENTRY(QX_SERVER_FUNCTION("PrepCPUForTrace"));
    QX_FORWARD_TO_CPU(PrepCPUForTrace(cpuName, value, first, second, third));
}

void PipeFactoryPlatform_t::channel_server_t::PrepCPUForTraceAsync(const char* cpuName, std::uint32_t value,
                                                                   std::uintptr_t first, std::uintptr_t second,
                                                                   std::uintptr_t third)
{
    PLATFORM_LOG_ENTRY(QX_SERVER_FUNCTION("PrepCPUForTraceAsync"));
    QX_FORWARD_TO_CPU(PrepCPUForTraceAsync(cpuName, value, first, second, third));
}

void PipeFactoryPlatform_t::channel_server_t::KillJob(const char* cpuName, std::uint32_t jobNumber, bool mode)
{
    PLATFORM_LOG_ENTRY(QX_SERVER_FUNCTION("KillJob"));
    QX_FORWARD_TO_CPU(KillJob(cpuName, jobNumber, mode));
}

void PipeFactoryPlatform_t::channel_server_t::ConfigureChannel(const char* cpuName, const char* settingsFile)
{
    PLATFORM_LOG_ENTRY(QX_SERVER_FUNCTION("ConfigureChannel"));
    QX_FORWARD_TO_CPU(ConfigureChannel(cpuName, settingsFile));
}

void PipeFactoryPlatform_t::channel_server_t::GetPinListForFunction(const char* cpuName, std::uint32_t function,
                                                                    std::uintptr_t further)
{
    PLATFORM_LOG_ENTRY(QX_SERVER_FUNCTION("GetPinListForFunction"));
    QX_FORWARD_TO_CPU(GetPinListForFunction(cpuName, function, further));
}

void PipeFactoryPlatform_t::channel_server_t::StopTrace(const char* cpuName)
{
    PLATFORM_LOG_ENTRY(QX_SERVER_FUNCTION("StopTrace"));
    QX_FORWARD_TO_CPU(StopTrace(cpuName));
}

void PipeFactoryPlatform_t::channel_server_t::GetOutFile(const char* cpuName, std::string& path)
{
    QX_FORWARD_TO_CPU(GetOutFile(cpuName, path));
}

void PipeFactoryPlatform_t::channel_server_t::GetSourcePaths(const char* cpuName, std::string& folder)
{
    QX_FORWARD_TO_CPU(GetSourcePaths(cpuName, folder));
}

void PipeFactoryPlatform_t::channel_server_t::NotifyCpu(const char* cpuName)
{
    QX_FORWARD_TO_CPU(NotifyCpu(cpuName));
}

void PipeFactoryPlatform_t::channel_server_t::GetTracingCpuInfo(const char* cpuName,
                                                                Qx::Kel::Trace::CpuDescriptor* record)
{
    QX_FORWARD_TO_CPU(GetTracingCpuInfo(cpuName, record));
}

void PipeFactoryPlatform_t::channel_server_t::GetChannelDriver(const char* cpuName,
                                                               Qx::Kel::Trace::CChannelDriver** driver)
{
    QX_FORWARD_TO_CPU(GetChannelDriver(cpuName, driver));
}

#undef QX_FORWARD_TO_CPU

}  // namespace EvxTrace
