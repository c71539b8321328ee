#include "target_atbrep.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// Port 0 feeds the trace buffer routers and passes ids 0x10-0x2F and
// 0x50-0x6F; port 1 feeds the TPIU and passes 0x30-0x6F. The sinks' id pools
// (16-47, 48-79) fall within them.
// class name, {adapter text ending, device text, counted, own adapter first}, filters of ports 0 and 1
constexpr SocCommon::AtbRepRow_t kAtbRepRow = {
    "EvxTrace::Corvane3::TargetAtbRep_t", {"for ATBREP access", "Internal Error: Null device pointer ", false, false},
    {0x99, 0x87}};

}  // namespace

TargetAtbRep_t::TargetAtbRep_t(Corvane3Device_t* device, const std::string& name)
    : SocCommon::TargetAtbRep_t(device, name, kAtbRepRow)
{
}

}  // namespace Corvane3
}  // namespace EvxTrace
