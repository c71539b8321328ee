// The job hooks of the Cortex-A15 target: breakpoints and watchpoints of
// the core's debug unit and PMU counters, read from the job's settings and
// recorded with the operations that give them back, and the breakpoint job
// that halted the core.

#include "arm_job_settings.h"
#include "platform_log.h"
#include "target_cortexa15.h"

namespace EvxTrace {
namespace Corvane2 {

using SocCommon::ArmCoreTarget_t;
using SocCommon::ArmDebug;

namespace {

// Only requests of this type have their address compared with the PC when a halt is traced back to
// its job; a recorded request of another type is never named as the cause.
constexpr uint32_t kAddress = 1;

// The name must be a string literal, because the compiler joins it to the prefix by literal
// concatenation.
#define QX_A15_JOB_FUNCTION(name) "EvxTrace::Corvane2::TargetCortexA15_t::" name

}  // namespace

// The request is cleared before it is filled, so a field not assigned here reaches the driver as
// zero. The access size comes from the target's default PC size and not from the job's settings.
void TargetCortexA15_t::ReadBreakpointSettings(IProperty* root, arm_debug_a15_core_breakpoint_config_t& request)
{
    const SocCommon::ArmBreakpointSettings_t settings = SocCommon::ReadArmBreakpointSettings(*this, root);
    request = {};
    request.type = settings.type;
    request.address = settings.address;
    request.access_size = static_cast<uint8_t>(_GetDefaultPcSize());
    request.context_id = settings.contextId;
    request.privilege = settings.privilege;
}

// Unlike a breakpoint, a watchpoint takes its access size from the settings (the width, narrowed
// to 8 bits) and also carries an address mask and a load/store choice.
void TargetCortexA15_t::ReadWatchpointSettings(IProperty* root, arm_debug_a15_core_watchpoint_config_t& request)
{
    const SocCommon::ArmWatchpointSettings_t settings = SocCommon::ReadArmWatchpointSettings(*this, root);
    request = {};
    request.type = settings.type;
    request.address = settings.address;
    request.add_mask = settings.mask;
    request.access_size = static_cast<uint8_t>(settings.width);
    request.context_id = settings.contextId;
    request.access_type = settings.loadStore;
    request.privilege = settings.privilege;
}

void TargetCortexA15_t::ReadProfileEvent(IProperty* root, arm_debug_pmu_config_t& request)
{
    request = SocCommon::ArmPmuEvent(static_cast<uint32_t>(PropertyGetEvent(root)));
}

// The request is read, handed to the driver, and the driver's resource id is then turned into a
// job by FinishResourceJob, which is given AddJobBreakpoint as the way to record it. All of it
// runs inside RunReported with the caller's callback.
int32_t TargetCortexA15_t::_JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = QX_A15_JOB_FUNCTION("_JobHardwareBreakpoint");
    PLATFORM_LOG_ENTRY(kFunction);
    return RunReported(callback, [&]() -> int32_t {
        arm_debug_a15_core_breakpoint_config_t request{};
        ReadBreakpointSettings(root, request);
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().A15_core_add_breakpoint(armHandle_, &request, &id);
        const int32_t jobId = FinishResourceJob(result, id, &ArmCoreTarget_t::AddJobBreakpoint,
                                                "Add breakpoint failed", kFunction, callback);
        // A negative id means no job was made, so nothing is recorded. The stored copy of the
        // request is what _GetWhatJobCausedHalt searches later.
        if (jobId >= 0) {
            jobBreakpoints_[jobId] = request;
        }
        return jobId;
    });
}

// The breakpoint type is read from the settings, so a context breakpoint needs no path of its own.
// Its log entries carry the name _JobHardwareBreakpoint.
int32_t TargetCortexA15_t::_JobContextBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    return _JobHardwareBreakpoint(root, callback);
}

// This follows the same steps as a breakpoint job, but the request is not kept in jobBreakpoints_,
// so a watchpoint job is never the answer of _GetWhatJobCausedHalt.
int32_t TargetCortexA15_t::_JobHardwareWatchpoint(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = QX_A15_JOB_FUNCTION("_JobHardwareWatchpoint");
    PLATFORM_LOG_ENTRY(kFunction);
    return RunReported(callback, [&]() -> int32_t {
        arm_debug_a15_core_watchpoint_config_t request{};
        ReadWatchpointSettings(root, request);
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().A15_core_add_watchpoint(armHandle_, &request, &id);
        return FinishResourceJob(result, id, &ArmCoreTarget_t::AddJobWatchpoint, "Add watchpoint failed", kFunction,
                                 callback);
    });
}

int32_t TargetCortexA15_t::_JobProfileEvent(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = QX_A15_JOB_FUNCTION("_JobProfileEvent");
    PLATFORM_LOG_ENTRY(kFunction);
    return RunReported(callback, [&]() -> int32_t {
        arm_debug_pmu_config_t request{};
        ReadProfileEvent(root, request);
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().pmu_add(armHandle_, &request, &id);
        return FinishResourceJob(result, id, &ArmCoreTarget_t::AddJobCounter, "Add PMU failed", kFunction, callback);
    });
}

int32_t TargetCortexA15_t::_JobGetCounterValue(int32_t jobId, uint64_t* count, uint8_t* overflow,
                                               JobErrorCallback* callback)
{
    PLATFORM_LOG_ENTRY(QX_A15_JOB_FUNCTION("_JobGetCounterValue"));
    return ReadPmuJobCounter(jobId, count, overflow, callback);
}

bool TargetCortexA15_t::_IsPreciseBP(int32_t jobId, JobErrorCallback* callback)
{
    (void)jobId;
    (void)callback;
    PLATFORM_LOG_ENTRY(QX_A15_JOB_FUNCTION("_IsPreciseBP"));
    return true;
}

// Returns -1 both when the PC could not be read and when no recorded address breakpoint lies at
// it.
int32_t TargetCortexA15_t::_GetWhatJobCausedHalt(JobErrorCallback* callback)
{
    (void)callback;
    // A PC that was not read would name a breakpoint at 0 as the cause.
    TargetAccess_t* registers = CpuRegAccess();
    uint32_t pc = 0;
    if (registers == nullptr || registers->reg[kTaRead32].Read32("PC", &pc) != 0) {
        return -1;
    }
    int32_t halting = -1;
    // The loop runs on after a match, so of two jobs at the same address the one visited last is
    // returned. With jobs 3 and 7 both at 0x8000 and visited in that order, a halt there gives 7.
    for (const auto& [jobId, request] : jobBreakpoints_) {
        if (request.type == kAddress && request.address == pc) {
            halting = jobId;
        }
    }
    return halting;
}

}  // namespace Corvane2
}  // namespace EvxTrace
