// The pipe factory's one channel server of the process: each CPU's requests
// go to the channel server of the live session's device that holds it when
// the session supports that device, else to a legacy channel server made by
// the older factory on first need. Receivers are listed from the receiver
// database. Every operation holds the server's recursive mutex for its whole
// run.
//
// Once disconnected (the factory's last release or a forced one) the server
// has no session and no legacy server: it forwards nothing, lists no
// receiver and makes no legacy server again, so pointers still held
// elsewhere stay safe to call. The live session's devices are disconnected
// with it unless the factory still holds that session for its decoders: a
// disconnected device never makes a channel server again, and the factory's
// next channel server serves the CPUs from the same session.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "channel_server.h"
#include "pipe_factory_platform.h"
#include "receiver_database.h"

namespace EvxTrace {

class IDeviceSession_t;

class PipeFactoryPlatform_t::channel_server_t : public Qx::Kel::Trace::CChannelServer {
public:
    // Connects to the live session, if there is one.
    explicit channel_server_t(PipeFactoryPlatform_t& owner);
    ~channel_server_t() override;

    channel_server_t(const channel_server_t&) = delete;
    channel_server_t& operator=(const channel_server_t&) = delete;

    void RegisterForEvents(Qx::Kel::Trace::ChannelClient* client) override;
    void UnRegister(Qx::Kel::Trace::ChannelClient* client) override;
    int GetNumRcvrs() override;
    void GetRcvrInfo(int receiverIndex, std::string& name, std::string& secondText,
                     std::vector<std::string>& cpuNames) override;
    void RegisterCPUForTrace(const char* cpuName) override;
    void SelectRcvr(const char* cpuName, std::uint32_t receiverIndex) override;
    void PrepCPUForTrace(const char* cpuName, std::uint32_t value, std::uintptr_t first, std::uintptr_t second,
                         std::uintptr_t third) override;
    void PrepCPUForTraceAsync(const char* cpuName, std::uint32_t value, std::uintptr_t first, std::uintptr_t second,
                              std::uintptr_t third) override;
    void KillJob(const char* cpuName, std::uint32_t jobNumber, bool mode) override;
    void ConfigureChannel(const char* cpuName, const char* settingsFile) override;
    void GetPinListForFunction(const char* cpuName, std::uint32_t function, std::uintptr_t further) override;
    void StopTrace(const char* cpuName) override;
    void GetOutFile(const char* cpuName, std::string& path) override;
    void GetSourcePaths(const char* cpuName, std::string& folder) override;
    void NotifyCpu(const char* cpuName) override;
    void NotifyServers() override;
    void GetTracingCpus(std::vector<std::string>& cpuNames) override;
    void GetTracingCpuInfo(const char* cpuName, Qx::Kel::Trace::CpuDescriptor* record) override;
    void GetChannelDriver(const char* cpuName, Qx::Kel::Trace::CChannelDriver** driver) override;
    void NotifyAllServers() override;
    void GetAttachedCores(std::vector<std::string>& cpuNames) override;

    // Destroys the legacy server and gives the live session back, its
    // supported devices disconnected or, while the factory holds the
    // session, the clients registered through this server withdrawn from
    // it; errors on the way are swallowed. A second call does nothing.
    void disconnect();
    bool connected();

private:
    // The server of the CPU's supported device, else the legacy one.
    Qx::Kel::Trace::CChannelServer* get_channel_server_for_cpu(const char* cpuName);
    // Made by the older factory on first need; null when it cannot be made
    // or once disconnected.
    Qx::Kel::Trace::CChannelServer* get_legacy_channel_server();
    // The channel servers of the live session's supported devices; false
    // when there is no session, no device or an unsupported one.
    bool supported_device_servers(std::vector<Qx::Kel::Trace::CChannelServer*>& servers);
    IDeviceSession_t* supported_device_for_cpu(const std::string& cpuName);
    // GetTracingCpus and GetAttachedCores: each server's list appended.
    void collect(void (Qx::Kel::Trace::CChannelServer::*operation)(std::vector<std::string>&),
                 std::vector<std::string>& cpuNames);

    ReceiverDatabase_t m_receiverDatabase;
    std::vector<ReceiverEntry_t> m_receivers;
    ISession_t* m_liveSession = nullptr;
    // The clients registered with the live session through this server.
    std::vector<Qx::Kel::Trace::ChannelClient*> m_sessionClients;
    PipeFactoryPlatform_t& m_owner;
    Qx::Kel::Trace::CChannelServer* m_legacyServer = nullptr;
    bool m_legacyDestroyed = false;
    bool m_disconnected = false;
    std::recursive_mutex m_mutex;
};

}  // namespace EvxTrace
