// The pipe factory of the PipeFactory library: decoders built by the
// session's device that holds the CPU (the live session, or the session of a
// saved trace file), file channel drivers over saved trace data, and for the
// CPUs no supported session device serves, the older factory PipeFactoryImpl,
// made on first need and kept.
//
// Sessions come from qx_evxt_session's manager, bound by name; each session
// connected is cached under "LiveSession" or its trace file's name until the
// factory goes. Failures are thrown as Qx::Kel::Lumen::lumenToolsError
// without a title.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pipe_factory.h"
#include "pipe_factory_impl.h"

namespace EvxTrace {

class IDeviceSession_t;
class ISession_t;
class ISessionManager_t;

class PipeFactoryPlatform_t : public Qx::Kel::Trace::CPipeFactory {
public:
    // The process's channel server (pipe_factory_channel_server.h).
    class channel_server_t;

    PipeFactoryPlatform_t();
    ~PipeFactoryPlatform_t() override;

    PipeFactoryPlatform_t(const PipeFactoryPlatform_t&) = delete;
    PipeFactoryPlatform_t& operator=(const PipeFactoryPlatform_t&) = delete;

    // The channel server, counting one user more. Create mode makes it when
    // there is none; non-create mode then answers null.
    void CreateChannelServer(Qx::Kel::Trace::CChannelServer** server, bool nonCreateMode) override;
    // Counts one user less; at none left, or when forced, the server is
    // disconnected and retired (kept until the factory goes, answering as
    // disconnected), and the next create-mode call makes a new one. Any
    // other pointer is ignored.
    void DestroyChannelServer(Qx::Kel::Trace::CChannelServer* server, bool forced) override;
    // A new FileChannelDriver_t; only such a driver is deleted again.
    void CreateFileChannelDriver(Qx::Kel::Trace::CChannelDriver** driver) override;
    void DestroyFileChannelDriver(Qx::Kel::Trace::CChannelDriver* driver) override;
    void CreateDecoder(Qx::Kel::Trace::CChannelDriver* driver, const char* receiverName,
                       Qx::Kel::Trace::CpuDescriptor* cpu, const char* outFile,
                       Qx::Kel::Trace::CFmtrIn** decoder) override;
    // A session decoder answers for itself; any other goes to the older
    // factory.
    void LookupProgramDataSource(Qx::Kel::Trace::CFmtrIn* decoder,
                                 Qx::Kel::Trace::CProgramDataSource** source) override;
    void LookupDeviceConfigManager(Qx::Kel::Trace::CFmtrIn* decoder,
                                   Qx::Kel::Trace::CDeviceConfigManager** manager) override;
    void DestroyDecoder(Qx::Kel::Trace::CFmtrIn* decoder) override;
    // A file channel driver asks the session of the trace file (registering
    // the CPU on its first device when it does not know it), any other the
    // live session; a supported device builds the decoder, else the older
    // factory. A null result place is refused before anything is made.
    void CreateDecoder2(Qx::Kel::Trace::CChannelDriver* driver, const char* receiverName,
                        Qx::Kel::Trace::CpuDescriptor* cpu, const char* outFile, Qx::Kel::Trace::CFmtrIn** decoder,
                        const char* traceFile) override;
    void SetText(const char* text) override;
    bool IsArmTrace(Qx::Kel::Trace::CpuDescriptor* cpu, const char* receiverName, const char* traceFile) override;
    bool IsStmTrace(Qx::Kel::Trace::CpuDescriptor* cpu, const char* receiverName, const char* traceFile) override;
    bool IsItmTrace(Qx::Kel::Trace::CpuDescriptor* cpu, const char* receiverName, const char* traceFile) override;
    bool IsDspTrace(Qx::Kel::Trace::CpuDescriptor* cpu, const char* receiverName, const char* traceFile) override;

    // The kind of trace (1 system trace, 2 ITM, 3 Arm, 4 DSP, 5 micro trace
    // buffer, 6 and 7 further Arm kinds; 0 no answer) of the CPU's route to
    // the receiver, or the older factory's guess when no supported session
    // device holds the CPU.
    virtual std::int32_t GetTraceDataType(Qx::Kel::Trace::CpuDescriptor* cpu, const char* receiverName,
                                          const char* traceFile);

    // The session cached under the key ("LiveSession" or a trace file's
    // name), connected on first use; null, with the reason, when there is
    // none.
    ISession_t* get_session(const std::string& key, std::string& error);
    // Whether the session is in the factory's cache, held for its decoders.
    bool HoldsSession(ISession_t* session);
    // Registers the CPU on the session's first device.
    static void register_cpu_component(ISession_t* session, const std::string& cpuName, std::uint32_t cpuId);
    // The older factory, made on first need; null when it cannot be made.
    PipeFactoryImpl* get_legacy_factory();
    bool HasLegacyFactory() const { return existing_legacy_factory() != nullptr; }

    // The environment set-up both factories share, with this factory's own
    // record of the reuse path on the platform log.
    static void SetEnvironment();
    // qx_evxt_session's manager, the library bound once for the process;
    // null when it cannot be had.
    static ISessionManager_t* session_manager();

private:
    // The older factory's decoder for a CPU the sessions did not serve. A
    // trace file session's reason, when it gave one, is logged first and,
    // when the older factory fails too, is what the caller reports: the older
    // factory's error is then only logged.
    Qx::Kel::Trace::CFmtrIn* CreateLegacyDecoder(Qx::Kel::Trace::CChannelDriver* driver, const char* receiverName,
                                                 Qx::Kel::Trace::CpuDescriptor* cpu, const char* outFile,
                                                 const char* traceFile, const std::string& sessionReason);
    // The older factory if it was made; none is made here.
    PipeFactoryImpl* existing_legacy_factory() const;
    // The session device that holds the CPU: in the trace file's session
    // (a CPU it does not know is registered and asked for once more) or in
    // the live one.
    IDeviceSession_t* FindDevice(bool savedFile, const std::string& traceFile, const std::string& cpuName,
                                 std::uint32_t cpuId, std::string& error);

    std::string m_text;
    std::unique_ptr<PipeFactoryImpl> m_legacyFactory;
    // Guards the older factory's pointer: the channel server's users and the
    // decoders' may need it first on different threads.
    mutable std::mutex m_legacyLock;
    std::map<std::string, ISession_t*> m_sessions;
    // Guards the session cache, which the channel server also asks, from the
    // capture side's thread, when it is released.
    std::mutex m_sessionLock;
    std::unique_ptr<channel_server_t> m_channelServer;
    std::uint32_t m_channelServerReferences = 0;
    // Disconnected servers, kept so that pointers held elsewhere stay valid.
    std::vector<std::unique_ptr<channel_server_t>> m_retiredServers;
    // Guards the channel server, its count and the retired ones.
    std::mutex m_lock;
};

}  // namespace EvxTrace
