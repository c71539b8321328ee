#include "target_q5.h"

#include "EmuTgtLink.h"
#include "core_target_access.h"
#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "platform_log.h"

namespace EvxTrace {
namespace Corvane3 {

TargetQ5_t::TargetQ5_t(Corvane3Device_t* device, const std::string& name, const Q5EvxCalls& calls)
    : DspCoreTarget_t(device, name, calls),
      XTriggerInfra_t(device->GetComponentId(name), name),
      DspTraceFaces_t(name, "Q5", "TargetQ5_t", "DspStreamDecoder"),
      coreDetail_(device->GetQ5xDetail(device->GetComponentId(name)))
{
    traceOptions_[kQ5PortWidthByte] = kQ5PortWidth;
    DefaultTraceOptions();
}

TargetQ5_t::~TargetQ5_t()
{
    CloseDriver();
}

bool TargetQ5_t::ConnectDriver(JobErrorCallback* callback)
{
    if (driverConnected_) {
        return true;
    }
    if (Device() == nullptr) {
        return false;
    }
    std::string error;
    evxAccess_ = CreateTargetAccess(GetDevice(), coreDetail_.coreComponentId, coreDetail_.regPage, error);
    if (evxAccess_ == nullptr) {
        ProcessError(7, error.c_str(), callback);
        return false;
    }
    // With base 0 the unit's register addresses are absolute.
    const IpTargetAccess_t record{evxAccess_.get(), 0};
    const std::int32_t result = calls_.open(&evxHandle_, &record);
    if (result != 0) {
        ProcessError(result, "ConnectDriver::Q5_DEBUG_open", callback);
        return false;
    }
    DriverOpened();
    return true;
}

void TargetQ5_t::_GetCpuInfo(CpuInfo_t& info)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetQ5_t::_GetCpuInfo");
    const auto fixedIdentification = [&info] {
        info.cpuId = kQ5xCpuId;
        info.family = kQ5xFamily;
        info.subfamily = info.cpuId / 100;
        info.revision = info.cpuId % 100;
    };
    Qx::Kel::Lumen::TargetAdapter* adapter = GetTargetAdapter();
    if (adapter != nullptr) {
        Qx::Kel::Lumen::ProcessorInfo* processor = nullptr;
        adapter->GetProcessorInfo(&processor);
        if (processor != nullptr) {
            fixedIdentification();
            processor->GetName(cpuName_, sizeof cpuName_);
        }
    } else {
        fixedIdentification();
        NameCpuAfterComponent();
    }
    info.extra = 0;
    info.kind = 5;
    info.reserved = 0;
    info.name = cpuName_;
}

}  // namespace Corvane3
}  // namespace EvxTrace
