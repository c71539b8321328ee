#include "target_tbr.h"

#include "corvane3_device.h"
#include "corvane3_ids.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// {class name, class word, unit flag key}, flush input follows the cross
// trigger, processor id without an adapter
constexpr SocCommon::TbrRow_t kTbrRow = {
    {"EvxTrace::Corvane3::TargetTbr_t", "TargetTbr_t", nullptr}, true, kTbrProcessorId};

}  // namespace

TargetTbr_t::TargetTbr_t(Corvane3Device_t* device, const std::string& name)
    : SocCommon::TargetTbr_t(device, name, kTbrRow)
{
}

}  // namespace Corvane3
}  // namespace EvxTrace
