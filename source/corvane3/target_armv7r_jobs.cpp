// The job hooks of the Cortex-R target: breakpoints and watchpoints of the
// core's debug unit and PMU counters, read from the job's settings and
// recorded with the operations that give them back.

#include "arm_job_settings.h"
#include "platform_log.h"
#include "target_armv7r.h"

namespace EvxTrace {
namespace Corvane3 {

void TargetArmV7r_t::ReadBreakpointSettings(IProperty* root, arm_debug_r5_core_breakpoint_config_t& request)
{
    const SocCommon::ArmBreakpointSettings_t settings = SocCommon::ReadArmBreakpointSettings(*this, root);
    // The shared reader has already run, so an error it throws leaves the caller's request
    // untouched. Clearing comes next so that no field keeps an earlier job's value.
    request = {};
    request.type = settings.type;
    request.address = settings.address;
    // Only an address is masked.
    request.ins_add_mask = settings.type != 0 ? static_cast<uint32_t>(PropertyGetId(root, "Range Mask")) : 0;
    request.context_id = settings.contextId;
    request.privilege = settings.privilege;
}

void TargetArmV7r_t::ReadWatchpointSettings(IProperty* root, arm_debug_r5_core_watchpoint_config_t& request)
{
    // The mask comes with the shared settings here, whereas a breakpoint reads its own "Range
    // Mask".
    const SocCommon::ArmWatchpointSettings_t settings = SocCommon::ReadArmWatchpointSettings(*this, root);
    request = {};
    request.type = settings.type;
    request.address = settings.address;
    request.add_mask = settings.mask;
    request.size = static_cast<uint8_t>(settings.width);
    request.context_id = settings.contextId;
    request.load_store = settings.loadStore;
    request.privilege = settings.privilege;
}

void TargetArmV7r_t::ReadPmuEventSettings(IProperty* root, arm_debug_pmu_config_t& request)
{
    // The conversion replaces the whole record, so no clearing is needed first.
    request = SocCommon::ArmPmuEvent(static_cast<uint32_t>(PropertyGetEvent(root)));
}

int32_t TargetArmV7r_t::_JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = "EvxTrace::Corvane3::TargetArmV7r_t::_JobHardwareBreakpoint";
    PLATFORM_LOG_ENTRY(kFunction);
    // The settings are read inside the callable, so an exception from a bad value arises within
    // RunReported and not ahead of it. They are also read before the driver call, so a bad value
    // leaves no breakpoint behind in the driver.
    return RunReported(callback, [&]() -> int32_t {
        arm_debug_r5_core_breakpoint_config_t request{};
        ReadBreakpointSettings(root, request);
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().R5_core_add_breakpoint(armHandle_, &request, &id);
        // The recording method has to suit the resource: the kind row holds separate removal calls
        // for breakpoints, watchpoints and PMU counters, and an id is meaningful only to its own
        // kind.
        return FinishResourceJob(result, id, &ArmCoreTarget_t::AddJobBreakpoint, "Add breakpoint failed", kFunction,
                                 callback);
    });
}

int32_t TargetArmV7r_t::_JobContextBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    // The settings reader takes the breakpoint type and context ID from the job itself, so one
    // path serves both hooks. Log lines for a context job therefore carry the hardware
    // breakpoint's function name.
    return _JobHardwareBreakpoint(root, callback);
}

int32_t TargetArmV7r_t::_JobHardwareWatchpoint(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = "EvxTrace::Corvane3::TargetArmV7r_t::_JobHardwareWatchpoint";
    PLATFORM_LOG_ENTRY(kFunction);
    // Same order as for a breakpoint: read the settings, add to the driver, then let
    // FinishResourceJob turn the driver's result and id into the job's outcome.
    return RunReported(callback, [&]() -> int32_t {
        arm_debug_r5_core_watchpoint_config_t request{};
        ReadWatchpointSettings(root, request);
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().R5_core_add_watchpoint(armHandle_, &request, &id);
        return FinishResourceJob(result, id, &ArmCoreTarget_t::AddJobWatchpoint, "Add watchpoint failed", kFunction,
                                 callback);
    });
}

int32_t TargetArmV7r_t::_JobProfileEvent(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = "EvxTrace::Corvane3::TargetArmV7r_t::_JobProfileEvent";
    PLATFORM_LOG_ENTRY(kFunction);
    return RunReported(callback, [&]() -> int32_t {
        arm_debug_pmu_config_t request{};
        ReadPmuEventSettings(root, request);
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().pmu_add(armHandle_, &request, &id);
        // The counter is recorded under the job, which is what lets _JobGetCounterValue work later
        // from the job number alone.
        return FinishResourceJob(result, id, &ArmCoreTarget_t::AddJobCounter, "Add PMU failed", kFunction, callback);
    });
}

int32_t TargetArmV7r_t::_JobGetCounterValue(int32_t jobId, uint64_t* count, uint8_t* overflow,
                                            JobErrorCallback* callback)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetArmV7r_t::_JobGetCounterValue");
    return ReadPmuJobCounter(jobId, count, overflow, callback);
}

bool TargetArmV7r_t::_IsPreciseBP(int32_t jobId, JobErrorCallback* callback)
{
    (void)jobId;
    (void)callback;
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetArmV7r_t::_IsPreciseBP");
    // The answer does not depend on the job: any number gets true, with no lookup.
    return true;
}

}  // namespace Corvane3
}  // namespace EvxTrace
