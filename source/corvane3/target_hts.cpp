#include "target_hts.h"

#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "job_error_base.h"
#include "target_cell.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

constexpr int32_t kHtsErrorBase = ScaleByThousand(24);

}  // namespace

TargetHts_t::TargetHts_t(Corvane3Device_t* device, const std::string& name)
    : TargetBase_t(device, name), JobBase_t(name.c_str()), XTrigger_t(device->GetComponentId(name))
{
    errorCodeBase_ = kHtsErrorBase;
}

bool TargetHts_t::IsModifiableWhileRunning()
{
    return true;
}

bool TargetHts_t::IsModifiableRegardlessOfExecution()
{
    return true;
}

bool TargetHts_t::SupportsDebug()
{
    return true;
}

void TargetHts_t::_GetCpuInfo(CpuInfo_t& info)
{
    DescribeCellProcessor(*this, kSocInfrastructureFamily, kHtsSubfamily, processorName_, info);
}

}  // namespace Corvane3
}  // namespace EvxTrace
