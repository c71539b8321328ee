#include "target_q5.h"

#include <stdexcept>

#include "corvane3_device.h"
#include "job_error_base.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

constexpr SocCommon::Q5CoreKind_t kKind = {
    {"EvxTrace::Corvane3::TargetQ5_t", "TargetQ5_t", "EVXT_property_cvn3_q5.xml", ScaleByThousand(20)},
    20,
    false,
};

// The core's blocks from its detail record: registers on the core's page,
// the ADTF through the memory-access path.
SocCommon::Q5CoreAccess_t AccessOf(Corvane3Device_t* device, const std::string& name)
{
    if (device == nullptr) {
        throw std::runtime_error("null device pointer");
    }
    const Q5xDetail_t& detail = device->GetQ5xDetail(device->GetComponentId(name));
    return {detail.regPage, detail.coreComponentId, detail.traceBase, detail.memPage, detail.memAccessComponentId};
}

}  // namespace

TargetQ5_t::TargetQ5_t(Corvane3Device_t* device, const std::string& name, const Q5EvxCalls& calls)
    : Q5CoreTarget_t(device, name, kKind, AccessOf(device, name), calls)
{
}

}  // namespace Corvane3
}  // namespace EvxTrace
