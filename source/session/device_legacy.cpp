#include "device_legacy.h"

#include <stdexcept>

#include "device_platform.h"
#include "platform_log.h"
#include "session_base.h"

namespace EvxTrace {

DeviceLegacy_t* DeviceLegacy_t::Construct(SessionBase_t* session, const std::string& name, uint32_t id,
                                          std::string& error)
{
    try {
        return new DeviceLegacy_t(session, name, id);
    } catch (const std::exception& failure) {
        error = std::string("Failed to create platform device support: ") + failure.what();
    } catch (...) {
        error = "Failed to create platform device support: unknown exception occured";
    }
    PLATFORM_LOG(PLATFORM_LOG_WARNING, "EvxTrace::DeviceLegacy_t::Construct", "%s", error.c_str());
    return nullptr;
}

DeviceLegacy_t::DeviceLegacy_t(SessionBase_t* session, const std::string& name, uint32_t id)
    : session_(session), name_(name), id_(id)
{
    session_->OnDeviceAdded(name_, this);
}

DeviceLegacy_t::~DeviceLegacy_t()
{
    session_->OnDeviceDestroyed(name_, this);
}

std::string DeviceLegacy_t::GetName()
{
    return name_;
}

uint32_t DeviceLegacy_t::GetDeviceId()
{
    return id_;
}

std::string DeviceLegacy_t::GetComponentTypeName(ComponentType_t)
{
    return std::string();
}

int DeviceLegacy_t::GetNumChildComponents(const std::string&)
{
    return 0;
}

int DeviceLegacy_t::GetNumComponentsOfType(const std::string&, ComponentType_t)
{
    return 0;
}

int DeviceLegacy_t::GetChildComponents(const std::string&, std::string*, int)
{
    return 0;
}

int DeviceLegacy_t::GetComponentsOfType(const std::string&, ComponentType_t, std::string*, int)
{
    return 0;
}

ComponentType_t DeviceLegacy_t::GetComponentType(const std::string&)
{
    return ComponentUndefined;
}

std::string DeviceLegacy_t::GetComponentGlobalName(const std::string&)
{
    return std::string();
}

TargetOperations::IOperationServer* DeviceLegacy_t::GetEvxOperationServer(const std::string&, std::string&)
{
    return nullptr;
}

TargetOperations::IOperationServer* DeviceLegacy_t::GetCaptureOperationServer(const std::string&, std::string&)
{
    return nullptr;
}

SyncSetup::ISyncMode* DeviceLegacy_t::GetSyncMode(const std::string&, std::string&)
{
    return nullptr;
}

SyncSetup::IStepPastBp* DeviceLegacy_t::GetStepPastBp(const std::string&, std::string&)
{
    return nullptr;
}

void DeviceLegacy_t::GetTraceRoutesForCpu(const std::string&, RouteList&) {}

void DeviceLegacy_t::GetTraceRoutes(RouteList&) {}

void DeviceLegacy_t::RegisterGlobalComponent(const std::string&, const std::string&, uint32_t, uint32_t, uint64_t,
                                             uint32_t)
{
}

void DeviceLegacy_t::GetGlobalName(const std::string&, std::string&) {}

void DeviceLegacy_t::GetLocalName(const std::string&, std::string&) {}

TraceRoute_t* DeviceLegacy_t::GetTraceRoute(const std::string&, const std::string&, std::string&)
{
    return nullptr;
}

std::string DeviceLegacy_t::GetProgramFile(const std::string&)
{
    return std::string();
}

void DeviceLegacy_t::SetProgramFile(const std::string&, const std::string&) {}

Qx::Kel::Trace::CChipIdLookup* DeviceLegacy_t::GetChipIdLookup()
{
    return nullptr;
}

Qx::Kel::Trace::CChannelServer* DeviceLegacy_t::GetChannelServer()
{
    return nullptr;
}

bool DeviceLegacy_t::GetCpuInfo(const std::string&, CpuInfo_t&, std::string&)
{
    return false;
}

bool DeviceLegacy_t::IsLive()
{
    return false;
}

bool DeviceLegacy_t::GetTraceAttribute(const std::string&, const std::string&, const std::string&, std::string&,
                                       int32_t&, std::string&)
{
    return false;
}

bool DeviceLegacy_t::GetProbeConnection(std::string&, std::string&)
{
    return false;
}

std::string DeviceLegacy_t::GetSessionFile()
{
    return std::string();
}

Qx::Kel::Trace::CProgramDataSourceCoffIF* DeviceLegacy_t::GetProgramDataSource(const std::string&, std::string&)
{
    return nullptr;
}

void DeviceLegacy_t::OnSessionNotify() {}

void DeviceLegacy_t::Disconnect() {}

TraceDecoder_t* DeviceLegacy_t::CreateTraceDecoder(Qx::Kel::Trace::CChannelDriver*, const std::string&,
                                                   const CpuInfo_t&, const std::string&, void*, std::string&)
{
    return nullptr;
}

bool DeviceLegacy_t::QueryFeature(const std::string&, int)
{
    return true;
}

bool DeviceLegacy_t::SupportsTrace()
{
    return false;
}

bool DeviceLegacy_t::GetDebugInterface(std::string&)
{
    return false;
}

}  // namespace EvxTrace
