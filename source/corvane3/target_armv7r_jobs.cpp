// The job hooks of the Cortex-R target: breakpoints and watchpoints of the
// core's debug unit and PMU counters, read from the job's settings and
// recorded with the operations that give them back.
#include <stdexcept>
#include <string>

#include "arm_job_settings.h"
#include "platform_log.h"
#include "target_armv7r.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

constexpr int32_t kSettingsErrorCode = -1;
constexpr const char* kUnhandled = "Unhandled exception";

constexpr uint32_t kContextOnly = 0;
constexpr uint32_t kAddress = 1;
constexpr uint32_t kAddressAndContext = 2;
constexpr uint32_t kDataAddress = 3;
constexpr uint32_t kDataAddressAndContext = 4;

// Event codes of the property database: bit 31 marks a PMU event, bit 16
// the cycle counter, the low byte the event number.
constexpr uint32_t kPmuEvent = 1u << 31;
constexpr uint32_t kCycleEvent = 1u << 16;
constexpr uint32_t kEventNumberMask = 0xFF;
constexpr uint32_t kCycleCounter = 0;
constexpr uint32_t kEventCounter = 1;

// Runs a hook's steps: a settings error is reported with -1 and its text,
// any other exception as unhandled; -1 then.
template <typename Steps>
int32_t Reported(JobBase_t& jobs, JobErrorCallback* callback, const Steps& steps)
{
    try {
        return steps();
    } catch (const std::invalid_argument& error) {
        jobs.ProcessError(kSettingsErrorCode, error.what(), callback);
    } catch (...) {
        jobs.ProcessError(kSettingsErrorCode, kUnhandled, callback);
    }
    return -1;
}

}  // namespace

void TargetArmV7r_t::ReadBreakpointSettings(IProperty* root, arm_debug_r5_core_breakpoint_config_t& request)
{
    const bool hasLocation = PropertyFind(root, "Location") != nullptr;
    const auto address = static_cast<uint32_t>(PropertyGetLocation(root, "Location", nullptr));
    const auto mask = static_cast<uint32_t>(PropertyGetId(root, "Range Mask"));
    const char* mode = PropertyGetString(root, "Access Mode");
    const bool matchContext = PropertyGetBoolean(root, "Match Context");
    const auto contextId = static_cast<uint32_t>(PropertyGetInteger(root, "Context ID"));

    request = {};
    if (hasLocation) {
        request.type = matchContext ? kAddressAndContext : kAddress;
        request.address = address;
        request.ins_add_mask = mask;
    } else if (matchContext) {
        request.type = kContextOnly;
    } else {
        throw std::invalid_argument("Internal error : invalid HWBP request");
    }
    request.context_id = matchContext ? contextId : 0;
    request.privilege = SocCommon::ArmAccessMode(mode);
}

void TargetArmV7r_t::ReadWatchpointSettings(IProperty* root, arm_debug_r5_core_watchpoint_config_t& request)
{
    request = {};
    request.address = static_cast<uint32_t>(PropertyGetLocation(root, "Location", nullptr));
    request.add_mask = static_cast<uint32_t>(PropertyGetId(root, "Range Mask"));
    const char* memory = PropertyGetString(root, "Memory");
    const char* width = PropertyGetString(root, "Access Width");
    const char* mode = PropertyGetString(root, "Access Mode");
    const bool matchContext = PropertyGetBoolean(root, "Match Context");
    request.type = matchContext ? kDataAddressAndContext : kDataAddress;
    request.load_store = SocCommon::ArmAccessType(memory);
    request.size = static_cast<uint8_t>(SocCommon::ArmAccessWidth(width));
    request.privilege = SocCommon::ArmAccessMode(mode);
    request.context_id = static_cast<uint32_t>(PropertyGetInteger(root, "Context ID"));
}

void TargetArmV7r_t::ReadPmuEventSettings(IProperty* root, arm_debug_pmu_config_t& request)
{
    const auto event = static_cast<uint32_t>(PropertyGetEvent(root));
    if ((event & kPmuEvent) == 0) {
        throw std::invalid_argument("Internal error : Event enum is not properly encoded");
    }
    request = {};
    if ((event & kCycleEvent) != 0) {
        request.type = kCycleCounter;
    } else {
        request.type = kEventCounter;
        request.event = static_cast<uint8_t>(event & kEventNumberMask);
    }
}

int32_t TargetArmV7r_t::_JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = "EvxTrace::Corvane3::TargetArmV7r_t::_JobHardwareBreakpoint";
    PLATFORM_LOG_ENTRY(kFunction);
    return Reported(*this, callback, [&]() -> int32_t {
        arm_debug_r5_core_breakpoint_config_t request{};
        ReadBreakpointSettings(root, request);
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().R5_core_add_breakpoint(armHandle_, &request, &id);
        return FinishResourceJob(result, id, &ArmCoreTarget_t::AddJobBreakpoint, "Add breakpoint failed", kFunction,
                                 callback);
    });
}

int32_t TargetArmV7r_t::_JobContextBreakpoint(IProperty* root, JobErrorCallback* callback)
{
    return _JobHardwareBreakpoint(root, callback);
}

int32_t TargetArmV7r_t::_JobHardwareWatchpoint(IProperty* root, JobErrorCallback* callback)
{
    static constexpr const char* kFunction = "EvxTrace::Corvane3::TargetArmV7r_t::_JobHardwareWatchpoint";
    PLATFORM_LOG_ENTRY(kFunction);
    return Reported(*this, callback, [&]() -> int32_t {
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
    return Reported(*this, callback, [&]() -> int32_t {
        arm_debug_pmu_config_t request{};
        ReadPmuEventSettings(root, request);
        arm_debug_resource_t id = 0;
        const int result = ArmDebug().pmu_add(armHandle_, &request, &id);
        return FinishResourceJob(result, id, &ArmCoreTarget_t::AddJobCounter, "Add PMU failed", kFunction, callback);
    });
}

int32_t TargetArmV7r_t::_JobGetCounterValue(int32_t jobId, uint64_t* count, uint8_t* overflow,
                                            JobErrorCallback* callback)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetArmV7r_t::_JobGetCounterValue");
    return ReadJobCounter(jobId, count, overflow, callback,
                          [this](arm_debug_resource_t counterId, uint32_t& value, bool& overflowed) {
                              arm_debug_pmu_counter_status_t status{};
                              const int result = ArmDebug().pmu_read_counter(armHandle_, counterId, &status);
                              value = status.value_32;
                              overflowed = status.overflow != 0;
                              return result;
                          });
}

bool TargetArmV7r_t::_IsPreciseBP(int32_t jobId, JobErrorCallback* callback)
{
    (void)jobId;
    (void)callback;
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetArmV7r_t::_IsPreciseBP");
    return true;
}

}  // namespace Corvane3
}  // namespace EvxTrace
