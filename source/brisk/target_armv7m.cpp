#include "target_armv7m.h"

#include "brisk_device.h"
#include "brisk_ids.h"
#include "receiver_names.h"

namespace EvxTrace {
namespace Brisk {

namespace {

using SocCommon::ArmDebugCalls_t;

constexpr const char* kCoreReceivers[] = {Trace::kSwoTraceReceiverName};

constexpr SocCommon::ArmV7mRow_t kArmV7mRow = {
    {"EvxTrace::Brisk::TargetArmV7m_t", "TargetArmV7m_t", "ArmV7m", "EVXT_property_brisk_armv7m4.xml",
     kCoreCpuDefaults, 2, "ItmStreamReader", &ArmDebugCalls_t::V7M_dwt_remove_counter,
     &ArmDebugCalls_t::V7M_fpb_remove_breakpoint, &ArmDebugCalls_t::V7M_dwt_remove_watchpoint,
     SocCommon::ArmSettingsLog_t::kOnSet, false, SocCommon::ArmReceivers(kCoreReceivers)},
    "EvxTrace::Brisk::TargetArmV7m_t",
    true,  // modifiable while running
    false,  // an STM master
    true,  // enables trace again on an open driver
    true,  // a channel port must be a number
    "SetAtid::ARM_DEBUG_V7M_itm_set_trace_id",  // the refused trace id's label
};

}  // namespace

TargetArmV7m_t::TargetArmV7m_t(BriskDevice_t* device, const std::string& name)
    : SocCommon::TargetArmV7m_t(device, name, kArmV7mRow, device->GetArmv7mDetailByName(name))
{
}

}  // namespace Brisk
}  // namespace EvxTrace
