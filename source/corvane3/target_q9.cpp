#include "target_q9.h"

#include "EmuTgtLink.h"
#include "core_target_access.h"
#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "dsp_core_target_definitions.h"
#include "id_layouts.h"
#include "job_error_base.h"
#include "platform_log.h"

namespace EvxTrace {

template class SocCommon::DspCoreTarget_t<Corvane3::Q9Build>;

namespace Corvane3 {

namespace {

constexpr DspCoreKind_t kKind = {"EvxTrace::Corvane3::TargetQ9_t", "TargetQ9_t", "EVXT_property_cvn3_q9.xml",
                                 ScaleByThousand(21)};

// The trace enable flags on by default: 12 to 16.
constexpr unsigned kFirstDefaultFlag = 12;
constexpr unsigned kLastDefaultFlag = 16;
constexpr std::uint32_t kDefaultSyncPeriod = 1024;

}  // namespace

TargetQ9_t::TargetQ9_t(Corvane3Device_t* device, const std::string& name, const Q9EvxCalls& calls)
    : DspCoreTarget_t(device, name, kKind, calls),
      DspTraceFaces_t(name, "q9", kKind, "Q8xDecoder"),
      coreDetail_(device->GetQ9xDetail(device->GetComponentId(name)))
{
    for (unsigned flag = kFirstDefaultFlag; flag <= kLastDefaultFlag; ++flag) {
        traceEnable_.flags[flag] = 1;
    }
    traceEnable_.syncPeriod = kDefaultSyncPeriod;
}

TargetQ9_t::~TargetQ9_t()
{
    CloseDriver();
}

bool TargetQ9_t::ConnectDriver(JobErrorCallback* callback)
{
    if (driverConnected_) {
        return true;
    }
    if (Device() == nullptr) {
        return false;
    }
    std::string error;
    if (evxAccessMain_ == nullptr) {
        evxAccessMain_ = CreateTargetAccess(GetDevice(), coreDetail_.coreComponentId, 0, error);
    }
    if (evxAccessMain_ != nullptr && evxAccessAux_ == nullptr) {
        evxAccessAux_ = CreateTargetAccess(GetDevice(), coreDetail_.memAccessComponentId, coreDetail_.memPage, error);
    }
    if (evxAccessMain_ == nullptr || evxAccessAux_ == nullptr) {
        ProcessError(7, error.c_str(), callback);
        return false;
    }
    const Q9EvxOpenParams params{evxAccessMain_.get(),
                                 evxAccessAux_.get(),
                                 coreDetail_.blockBase[0],
                                 coreDetail_.blockBase[1],
                                 coreDetail_.blockBase[2],
                                 coreDetail_.blockBase[3]};
    const std::int32_t result = calls_.open(&evxHandle_, &params);
    if (result != 0) {
        ProcessError(result, "ConnectDriver::Q9_DEBUG_open", callback);
        return false;
    }
    DriverOpened();
    return true;
}

void TargetQ9_t::_GetCpuInfo(CpuInfo_t& info)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetQ9_t::_GetCpuInfo");
    info.family = kQ9xFamily;
    info.subfamily = kQ9xSubfamily;
    info.extra = kQ9xDefaultExtra;
    info.revision = 0;
    info.kind = 0;
    Qx::Kel::Lumen::TargetAdapter* adapter = GetTargetAdapter();
    if (adapter != nullptr) {
        Qx::Kel::Lumen::ProcessorInfo* processor = nullptr;
        adapter->GetProcessorInfo(&processor);
        if (processor != nullptr) {
            processor->GetName(cpuName_, sizeof cpuName_);
            const std::uint32_t word = processor->GetIdWord();
            info.family = QX_KEL::ProcessorId::kFamily.Get(word);
            info.subfamily = QX_KEL::ProcessorId::kSubfamily.Get(word);
            info.revision = (word >> 3) & 0x7F;
            info.extra = adapter->GetProcessorNumber();
        }
    } else {
        NameCpuAfterComponent();
    }
    info.cpuId = info.revision + kQ9xCpuIdBase;
    info.reserved = 0;
    info.name = cpuName_;
}

}  // namespace Corvane3
}  // namespace EvxTrace
