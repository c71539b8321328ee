#include "target_base.h"

#include <stdexcept>

#include "EmuTgtLink.h"
#include "device_base.h"

namespace EvxTrace {

namespace {

DeviceBase_t* RequireDevice(DeviceBase_t* device)
{
    if (device == nullptr) {
        throw std::runtime_error("null device pointer");
    }
    return device;
}

}  // namespace

TargetBase_t::TargetBase_t(DeviceBase_t* device, const std::string& name) : device_(RequireDevice(device)), name_(name)
{
}

TargetBase_t::~TargetBase_t()
{
    device_->OnTargetDestroyed(this);
}

bool TargetBase_t::IsModifiableWhileRunning()
{
    return false;
}

bool TargetBase_t::IsModifiableRegardlessOfExecution()
{
    return false;
}

int32_t TargetBase_t::LoadEvxDatabase()
{
    return -1;
}

JobBase_t* TargetBase_t::GetEvxJobManager()
{
    return nullptr;
}

bool TargetBase_t::SupportsDebug()
{
    return false;
}

bool TargetBase_t::SupportsTrace()
{
    return false;
}

bool TargetBase_t::ConnectTrace(std::string&)
{
    return true;
}

void TargetBase_t::DisconnectTrace() {}

TraceSource_t* TargetBase_t::GetTraceSource()
{
    return nullptr;
}

TraceModule_t* TargetBase_t::GetTraceModule()
{
    return nullptr;
}

TraceConfig_t* TargetBase_t::GetTraceConfig()
{
    return nullptr;
}

void TargetBase_t::_GetCpuInfo(CpuInfo_t&) {}

Qx::Kel::Lumen::TargetAdapter* TargetBase_t::GetTargetAdapter()
{
    return device_->GetTargetAdapter(name_);
}

bool TargetBase_t::GetAdapterState()
{
    Qx::Kel::Lumen::TargetAdapter* adapter = GetTargetAdapter();
    return adapter != nullptr && adapter->GetState();
}

}  // namespace EvxTrace
