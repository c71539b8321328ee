#include "target_armv7m.h"

#include "corvane3_device.h"
#include "corvane3_ids.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

constexpr SocCommon::ArmV7mRow_t kArmV7mRow = {
    {"EvxTrace::Corvane3::ArmCoreTarget_t", "TargetArmV7m_t", "ArmV7m", "EVXT_property_cvn3_armv7m3.xml",
     kArmv7mProcessorId, 2, "ItmStreamReader", &ArmDebugCalls_t::V7M_dwt_remove_counter,
     &ArmDebugCalls_t::V7M_fpb_remove_breakpoint, &ArmDebugCalls_t::V7M_dwt_remove_watchpoint,
     ArmSettingsLog_t::kOnSet, false, ArmReceivers(kSocCoreReceivers)},
    "EvxTrace::Corvane3::TargetArmV7m_t",
    false,  // modifiable while running
    true,  // an STM master
    false,  // enables trace again on an open driver
    false,  // a channel port must be a number
    nullptr,  // the refused trace id's label
};

}  // namespace

TargetArmV7m_t::TargetArmV7m_t(Corvane3Device_t* device, const std::string& name)
    : SocCommon::TargetArmV7m_t(device, name, kArmV7mRow, device->GetArmv7mDetailByName(name))
{
}

}  // namespace Corvane3
}  // namespace EvxTrace
