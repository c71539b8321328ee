#include "pipe_factory_platform.h"

#include <new>

#include "file_channel_driver.h"
#include "lumenToolsError.h"
#include "pipe_environment.h"
#include "pipe_factory_channel_server.h"
#include "platform_log.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "trace_decoder.h"
#include "trace_route.h"
#include "uDll.h"

namespace EvxTrace {

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::CDeviceConfigManager;
using Qx::Kel::Trace::CFmtrIn;
using Qx::Kel::Trace::CProgramDataSource;
using Qx::Kel::Trace::CpuDescriptor;

constexpr const char* kLiveSession = "LiveSession";

std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

[[noreturn]] void Raise(const std::string& text, lumenToolsError::Severity_Type severity)
{
    throw lumenToolsError(text, severity);
}

}  // namespace

PipeFactoryPlatform_t::PipeFactoryPlatform_t()
{
    PLATFORM_LOG_ENTRY("EvxTrace::PipeFactoryPlatform_t::PipeFactoryPlatform_t");
    SetEnvironment();
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, "EvxTrace::PipeFactoryPlatform_t::PipeFactoryPlatform_t",
                 "Created pipe factory %p", static_cast<void*>(this));
}

PipeFactoryPlatform_t::~PipeFactoryPlatform_t()
{
    static constexpr const char* kFunction = "EvxTrace::PipeFactoryPlatform_t::~PipeFactoryPlatform_t";
    PLATFORM_LOG_ENTRY(kFunction);
    // Emptied first, so that the channel server's release below finds the
    // live session no longer held and disconnects its devices.
    std::map<std::string, ISession_t*> sessions;
    {
        const std::lock_guard<std::mutex> hold(m_sessionLock);
        sessions.swap(m_sessions);
    }
    for (const auto& [key, session] : sessions) {
        ISessionManager_t* manager = session != nullptr ? session_manager() : nullptr;
        if (manager != nullptr) {
            manager->DisconnectSession(session);
        }
    }
    DestroyChannelServer(m_channelServer.get(), true);
    // Decoders of the older factory still in use keep their libraries: the
    // factory is then left as it is.
    if (m_legacyFactory != nullptr && m_legacyFactory->DecoderCount() > 0) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Legacy pipe factory kept for %d live decoders",
                     static_cast<int>(m_legacyFactory->DecoderCount()));
        static_cast<void>(m_legacyFactory.release());
    }
    m_legacyFactory.reset();
    m_retiredServers.clear();
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Destroyed pipe factory %p", static_cast<void*>(this));
}

ISessionManager_t* PipeFactoryPlatform_t::session_manager()
{
    static std::mutex bind;
    // Never destroyed: the session library stays loaded until the process
    // ends, for a factory the host still holds at exit.
    static QX_KEL::uDll& library = *new QX_KEL::uDll;
    const std::lock_guard<std::mutex> hold(bind);
    if (!library.IsLoaded() && !library.FindAndLoad("qx_evxt_session", -1)) {
        return nullptr;
    }
    const auto get = library.GetFunction<EVXT_GetSessionManager_t>("EVXT_GetSessionManager");
    return get != nullptr ? get() : nullptr;
}

void PipeFactoryPlatform_t::CreateChannelServer(Qx::Kel::Trace::CChannelServer** server, bool nonCreateMode)
{
    static constexpr const char* kFunction = "EvxTrace::PipeFactoryPlatform_t::CreateChannelServer";
    const std::lock_guard<std::mutex> hold(m_lock);
    SetEnvironment();
    if (server == nullptr) {
        Raise("Null return parameter", lumenToolsError::Fatal);
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Creating channel server");
    if (m_channelServer != nullptr) {
        ++m_channelServerReferences;
    } else if (!nonCreateMode) {
        m_channelServer = std::make_unique<channel_server_t>(*this);
        m_channelServerReferences = 1;
    } else {
        PLATFORM_LOG(PLATFORM_LOG_WARNING, kFunction, "Non-create mode and channel server does not exist");
    }
    *server = m_channelServer.get();
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "CreateChannelServer() returning channel server: %p [%d}",
                 static_cast<void*>(*server), static_cast<int>(m_channelServerReferences));
}

void PipeFactoryPlatform_t::DestroyChannelServer(Qx::Kel::Trace::CChannelServer* server, bool forced)
{
    static constexpr const char* kFunction = "EvxTrace::PipeFactoryPlatform_t::DestroyChannelServer";
    const std::lock_guard<std::mutex> hold(m_lock);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Destroy Channel Server %p [%d] %s", static_cast<void*>(server),
                 static_cast<int>(m_channelServerReferences), forced ? "forced" : "");
    if (server == nullptr || server != m_channelServer.get() || m_channelServerReferences == 0) {
        return;
    }
    --m_channelServerReferences;
    if (forced || m_channelServerReferences == 0) {
        m_channelServer->disconnect();
        m_channelServerReferences = 0;
        m_retiredServers.push_back(std::move(m_channelServer));
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Destroyed Channel Server %p [%d]", static_cast<void*>(server),
                     0);
    }
}

void PipeFactoryPlatform_t::SetEnvironment()
{
    SetUpPipeEnvironment([] {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::PipeFactoryPlatform_t::SetEnvironment",
                     "Pipe Factory: reusing path that was already set up");
    });
}

ISession_t* PipeFactoryPlatform_t::get_session(const std::string& key, std::string& error)
{
    const std::lock_guard<std::mutex> hold(m_sessionLock);
    const auto cached = m_sessions.find(key);
    if (cached != m_sessions.end()) {
        return cached->second;
    }
    ISessionManager_t* manager = session_manager();
    if (manager == nullptr) {
        return nullptr;
    }
    ISession_t* session = key == kLiveSession ? manager->ConnectToSession(error) : manager->ConnectToSession(key, error);
    if (session != nullptr) {
        m_sessions.emplace(key, session);
    }
    return session;
}

bool PipeFactoryPlatform_t::HoldsSession(ISession_t* session)
{
    const std::lock_guard<std::mutex> hold(m_sessionLock);
    for (const auto& entry : m_sessions) {
        if (entry.second == session) {
            return true;
        }
    }
    return false;
}

void PipeFactoryPlatform_t::register_cpu_component(ISession_t* session, const std::string& cpuName,
                                                   std::uint32_t cpuId)
{
    if (session == nullptr || session->GetNumDevices() < 1) {
        return;
    }
    IDevice_t* first = nullptr;
    session->GetDevices(&first, 1);
    if (first == nullptr) {
        return;
    }
    session->RegisterGlobalComponent(first->GetName(), cpuName, "", cpuId, 0, 0, 0);
}

PipeFactoryImpl* PipeFactoryPlatform_t::existing_legacy_factory() const
{
    const std::lock_guard<std::mutex> hold(m_legacyLock);
    return m_legacyFactory.get();
}

PipeFactoryImpl* PipeFactoryPlatform_t::get_legacy_factory()
{
    const std::lock_guard<std::mutex> hold(m_legacyLock);
    if (m_legacyFactory == nullptr) {
        try {
            m_legacyFactory = std::make_unique<PipeFactoryImpl>();
        } catch (...) {
            // Tried again on the next need.
        }
    }
    return m_legacyFactory.get();
}

IDeviceSession_t* PipeFactoryPlatform_t::FindDevice(bool savedFile, const std::string& traceFile,
                                                    const std::string& cpuName, std::uint32_t cpuId,
                                                    std::string& error)
{
    ISession_t* session = get_session(savedFile ? traceFile : std::string(kLiveSession), error);
    if (session == nullptr) {
        return nullptr;
    }
    auto* device = dynamic_cast<IDeviceSession_t*>(session->GetDeviceForCpu(cpuName, error));
    if (device == nullptr && savedFile) {
        register_cpu_component(session, cpuName, cpuId);
        device = dynamic_cast<IDeviceSession_t*>(session->GetDeviceForCpu(cpuName, error));
    }
    return device;
}

void PipeFactoryPlatform_t::CreateFileChannelDriver(CChannelDriver** driver)
{
    static constexpr const char* kFunction = "EvxTrace::PipeFactoryPlatform_t::CreateFileChannelDriver";
    PLATFORM_LOG_ENTRY(kFunction);
    SetEnvironment();
    CChannelDriver* made = new (std::nothrow) FileChannelDriver_t();
    if (driver != nullptr) {
        *driver = made;
    } else {
        delete made;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning channel driver %p", static_cast<void*>(made));
}

void PipeFactoryPlatform_t::DestroyFileChannelDriver(CChannelDriver* driver)
{
    static constexpr const char* kFunction = "EvxTrace::PipeFactoryPlatform_t::DestroyFileChannelDriver";
    PLATFORM_LOG_ENTRY(kFunction);
    delete dynamic_cast<FileChannelDriver_t*>(driver);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Destroyed file channel driver %p",
                 static_cast<void*>(driver));
}

void PipeFactoryPlatform_t::CreateDecoder(CChannelDriver* driver, const char* receiverName, CpuDescriptor* cpu,
                                          const char* outFile, CFmtrIn** decoder)
{
    static constexpr const char* kFunction = "EvxTrace::PipeFactoryPlatform_t::CreateDecoder";
    PLATFORM_LOG_ENTRY(kFunction);
    CreateDecoder2(driver, receiverName, cpu, outFile, decoder, nullptr);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning Decoder %p",
                 static_cast<void*>(decoder != nullptr ? *decoder : nullptr));
}

void PipeFactoryPlatform_t::CreateDecoder2(CChannelDriver* driver, const char* receiverName, CpuDescriptor* cpu,
                                           const char* outFile, CFmtrIn** decoder, const char* traceFile)
{
    static constexpr const char* kFunction = "EvxTrace::PipeFactoryPlatform_t::CreateDecoder2";
    PLATFORM_LOG_ENTRY(kFunction);
    if (receiverName == nullptr) {
        Raise("Null receiver name for create decoder.", lumenToolsError::Error);
    }
    if (cpu == nullptr) {
        Raise("Null CPU info for create decoder.", lumenToolsError::Error);
    }
    if (driver == nullptr) {
        Raise("Cannot create decoder. NULL channel driver provided.", lumenToolsError::Error);
    }
    // A decoder without a place to go would be lost, and a session decoder
    // would hold its session for good.
    if (decoder == nullptr) {
        Raise("Null return parameter", lumenToolsError::Fatal);
    }
    const std::string cpuName = cpu->name != nullptr ? cpu->name : "unknown";
    const std::string outFileName = Text(outFile);
    const std::string traceFileName = Text(traceFile);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Pipe Factory: CreateDecoder rcvr name: %s; cpu name: %s\n",
                 receiverName, cpuName.c_str());
    std::string error;
    const bool savedFile = dynamic_cast<FileChannelDriver_t*>(driver) != nullptr;
    IDeviceSession_t* device = FindDevice(savedFile, traceFileName, cpuName, cpu->cpuId, error);
    if (device != nullptr && savedFile && !outFileName.empty()) {
        device->SetProgramFile(cpuName, outFileName);
    }
    CFmtrIn* made = nullptr;
    if (device != nullptr && device->SupportsTrace()) {
        // The session's decoder; the older factory is not asked after it.
        made = device->CreateTraceDecoder(driver, receiverName, *cpu, outFileName,
                                          const_cast<char*>(traceFileName.c_str()), error);
    } else {
        // A live CPU without a session device is the older factory's by
        // design; a saved file's session that failed has its own reason.
        made = CreateLegacyDecoder(driver, receiverName, cpu, outFile, traceFile, savedFile ? error : std::string());
    }
    if (made == nullptr) {
        const std::string message = "Failed to create decoder: " + error;
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", message.c_str());
        Raise(message, lumenToolsError::Error);
    }
    *decoder = made;
}

CFmtrIn* PipeFactoryPlatform_t::CreateLegacyDecoder(CChannelDriver* driver, const char* receiverName,
                                                    CpuDescriptor* cpu, const char* outFile, const char* traceFile,
                                                    const std::string& sessionReason)
{
    static constexpr const char* kFunction = "EvxTrace::PipeFactoryPlatform_t::CreateDecoder2";
    if (!sessionReason.empty()) {
        PLATFORM_LOG(PLATFORM_LOG_WARNING, kFunction, "%s", sessionReason.c_str());
    }
    PipeFactoryImpl* legacy = get_legacy_factory();
    CFmtrIn* made = nullptr;
    if (legacy == nullptr) {
        return made;
    }
    try {
        legacy->CreateDecoder2(driver, receiverName, cpu, outFile, &made, traceFile);
    } catch (const Qx::Kel::Lumen::lumenToolsErrorIF& legacyError) {
        // The session's reason says what went wrong first (a trace file it
        // could not read, say); the older factory's would hide it.
        if (sessionReason.empty()) {
            throw;
        }
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", legacyError.GetErrorText());
    }
    return made;
}

void PipeFactoryPlatform_t::LookupProgramDataSource(CFmtrIn* decoder, CProgramDataSource** source)
{
    static constexpr const char* kFunction = "EvxTrace::PipeFactoryPlatform_t::LookupProgramDataSource";
    PLATFORM_LOG_ENTRY(kFunction);
    CProgramDataSource* found = nullptr;
    if (auto* sessionDecoder = dynamic_cast<TraceDecoder_t*>(decoder)) {
        found = sessionDecoder->GetProgramDataSource();
    } else if (PipeFactoryImpl* legacy = existing_legacy_factory()) {
        legacy->LookupProgramDataSource(decoder, &found);
    }
    if (source != nullptr) {
        *source = found;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning program data source %p",
                 static_cast<void*>(found));
}

void PipeFactoryPlatform_t::LookupDeviceConfigManager(CFmtrIn* decoder, CDeviceConfigManager** manager)
{
    static constexpr const char* kFunction = "EvxTrace::PipeFactoryPlatform_t::LookupDeviceConfigManager";
    PLATFORM_LOG_ENTRY(kFunction);
    CDeviceConfigManager* found = nullptr;
    if (auto* sessionDecoder = dynamic_cast<TraceDecoder_t*>(decoder)) {
        found = sessionDecoder->GetDeviceConfigManager();
        if (found == nullptr) {
            Raise("No Device Config Manager available. Either decoder is not initialized or invalid decoder "
                  "instance.",
                  lumenToolsError::Fatal);
        }
    } else if (PipeFactoryImpl* legacy = existing_legacy_factory()) {
        legacy->LookupDeviceConfigManager(decoder, &found);
    }
    if (manager != nullptr) {
        *manager = found;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning DCM %p", static_cast<void*>(found));
}

void PipeFactoryPlatform_t::DestroyDecoder(CFmtrIn* decoder)
{
    static constexpr const char* kFunction = "EvxTrace::PipeFactoryPlatform_t::DestroyDecoder";
    PLATFORM_LOG_ENTRY(kFunction);
    if (auto* sessionDecoder = dynamic_cast<TraceDecoder_t*>(decoder)) {
        sessionDecoder->Release();
    } else if (PipeFactoryImpl* legacy = existing_legacy_factory()) {
        legacy->DestroyDecoder(decoder);
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Destroyed decoder %p", static_cast<void*>(decoder));
}

void PipeFactoryPlatform_t::SetText(const char* text)
{
    m_text = Text(text);
}

std::int32_t PipeFactoryPlatform_t::GetTraceDataType(CpuDescriptor* cpu, const char* receiverName,
                                                     const char* traceFile)
{
    static constexpr const char* kFunction = "EvxTrace::PipeFactoryPlatform_t::GetTraceDataType";
    if (cpu == nullptr || cpu->name == nullptr || receiverName == nullptr) {
        return 0;
    }
    std::string error = "Cpu not found";
    IDeviceSession_t* device = FindDevice(traceFile != nullptr, Text(traceFile), cpu->name, cpu->cpuId, error);
    if (device != nullptr && device->SupportsTrace()) {
        TraceRoute_t* route = device->GetTraceRoute(cpu->name, receiverName, error);
        const std::int32_t dataType = route != nullptr ? route->GetDataType() : 0;
        if (dataType != 0) {
            return dataType;
        }
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", error.c_str());
        return 0;
    }
    PipeFactoryImpl* legacy = get_legacy_factory();
    if (legacy == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", error.c_str());
        return 0;
    }
    if (legacy->IsStmTrace(cpu, receiverName, traceFile)) {
        return 1;
    }
    if (legacy->IsDspTrace(cpu, receiverName, traceFile)) {
        return 4;
    }
    if (legacy->IsItmTrace(cpu, receiverName, traceFile)) {
        return 2;
    }
    return 3;
}

bool PipeFactoryPlatform_t::IsArmTrace(CpuDescriptor* cpu, const char* receiverName, const char* traceFile)
{
    const std::int32_t dataType = GetTraceDataType(cpu, receiverName, traceFile);
    return dataType == 3 || dataType == 5 || dataType == 6 || dataType == 7;
}

bool PipeFactoryPlatform_t::IsStmTrace(CpuDescriptor* cpu, const char* receiverName, const char* traceFile)
{
    return GetTraceDataType(cpu, receiverName, traceFile) == 1;
}

bool PipeFactoryPlatform_t::IsItmTrace(CpuDescriptor* cpu, const char* receiverName, const char* traceFile)
{
    return GetTraceDataType(cpu, receiverName, traceFile) == 2;
}

bool PipeFactoryPlatform_t::IsDspTrace(CpuDescriptor* cpu, const char* receiverName, const char* traceFile)
{
    return GetTraceDataType(cpu, receiverName, traceFile) == 4;
}

}  // namespace EvxTrace
