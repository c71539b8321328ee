#include "target_tpiu.h"

#include "corvane3_ids.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// class name, source attribute, processor family
constexpr SocCommon::TpiuRow_t kTpiuRow = {"EvxTrace::Corvane3::TargetTpiu_t", "Zel Source", kTpiuFamily};

}  // namespace

TargetTpiu_t::TargetTpiu_t(Corvane3Device_t* device, const std::string& name)
    : SocCommon::TargetTpiu_t(device, name, kTpiuRow)
{
}

}  // namespace Corvane3
}  // namespace EvxTrace
