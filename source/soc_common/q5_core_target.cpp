// The DSP core target's construction, its event-triggering driver and its
// CPU information; the shared frame instantiated for the DSP core.
#include "q5_core_target.h"

#include "EmuTgtLink.h"
#include "core_target_access.h"
#include "corvane3_ids.h"
#include "dsp_core_target_definitions.h"
#include "platform_log.h"
#include "soc_device.h"

namespace EvxTrace {
namespace SocCommon {

template class DspCoreTarget_t<Q5Build>;

Q5CoreTarget_t::Q5CoreTarget_t(SocDevice_t* device, const std::string& name, const Q5CoreKind_t& kind,
                               const Q5CoreAccess_t& access, const Q5EvxCalls& calls)
    : DspCoreTarget_t(device, name, kind.core, calls),
      XTriggerInfra_t(device->GetComponentId(name), name),
      DspTraceFaces_t(name, "Q5", kind.core, "DspStreamDecoder"),
      q5Kind_(kind),
      access_(access)
{
    traceOptions_[kQ5PortWidthByte] = kind.portWidth;
    DefaultTraceOptions();
}

Q5CoreTarget_t::~Q5CoreTarget_t()
{
    CloseDriver();
}

bool Q5CoreTarget_t::ConnectDriver(JobErrorCallback* callback)
{
    if (driverConnected_) {
        return true;
    }
    if (Device() == nullptr) {
        return false;
    }
    std::string error;
    evxAccess_ = CreateTargetAccess(GetDevice(), access_.coreComponentId, access_.corePage, error);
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

void Q5CoreTarget_t::_GetCpuInfo(CpuInfo_t& info)
{
    PLATFORM_LOG_ENTRY(FunctionName("_GetCpuInfo").c_str());
    // The session and the decoders recognise the DSP core's trace by these
    // numbers, whichever SoC generation it comes from.
    const auto fixedIdentification = [&info] {
        info.cpuId = Corvane3::kQ5xCpuId;
        info.family = Corvane3::kQ5xFamily;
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

}  // namespace SocCommon
}  // namespace EvxTrace
