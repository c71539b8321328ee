#include "target_cstf.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// class name, {adapter text ending, device text, counted, own adapter first}, every port at open
constexpr SocCommon::CsTfRow_t kCsTfRow = {
    "EvxTrace::Corvane3::TargetCsTf_t", {" for CSTF access", "Internal Error: Null device ponter", false, false},
    true};

}  // namespace

TargetCsTf_t::TargetCsTf_t(Corvane3Device_t* device, const std::string& name)
    : SocCommon::TargetCsTf_t(device, name, kCsTfRow)
{
}

}  // namespace Corvane3
}  // namespace EvxTrace
