#include "target_cscti.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// class name, {adapter text ending (joined to the access component's name as
// it stands), device text, counted, own adapter first}
constexpr SocCommon::CsCtiRow_t kCsCtiRow = {
    "EvxTrace::Corvane3::TargetCsCti_t", {"for CSCTI access", "Internal Error: Null device pointer ", true, false}};

}  // namespace

TargetCsCti_t::TargetCsCti_t(Corvane3Device_t* device, const std::string& name)
    : SocCommon::TargetCsCti_t(device, name, kCsCtiRow)
{
}

}  // namespace Corvane3
}  // namespace EvxTrace
