// The target of a Cortex-R5F core: core breakpoints and watchpoints, PMU
// counters and ETM 3.3 trace, through one Arm debug driver system over the
// core's debug, PMU and ETM blocks (blocks 0, 1 and 3 of its detail).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "arm_core_target.h"
#include "arm_etm_core.h"

namespace EvxTrace {
namespace Corvane3 {

class Corvane3Device_t;

// What a trace job traces: each flag a boolean of the job that must exist.
struct WhatToTrace_t {
    bool programAddress = false;
    bool dataAddress = false;
    bool dataValue = false;

    bool Any() const { return programAddress || dataAddress || dataValue; }
    bool Data() const { return dataAddress || dataValue; }
    // The trace unit's data tracing: data only without program addresses;
    // data access 3 both, 2 addresses, 1 values, 0 none.
    arm_debug_etm_program_options_t ProgramOptions() const;
};

// How a trace job programs the trace unit (target_armv7r_trace_jobs.cpp).
struct ArmV7rTraceJob_t;

class TargetArmV7r_t : public ArmCoreTarget_t {
public:
    TargetArmV7r_t(Corvane3Device_t* device, const std::string& name);

    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;

    const ArmCoreDetail_t& CoreDetail() const { return coreDetail_; }

    // The job settings (target_armv7r_jobs.cpp, the trace ones in
    // target_armv7r_trace_jobs.cpp). A bad value throws
    // std::invalid_argument with its text.
    // A location, a context match or both; "Range Mask" and "Access Mode".
    void ReadBreakpointSettings(IProperty* root, arm_debug_r5_core_breakpoint_config_t& request);
    void ReadWatchpointSettings(IProperty* root, arm_debug_r5_core_watchpoint_config_t& request);
    // "Event to Count": bit 31 set; bit 16 the cycle counter, else the low
    // byte the event. A missing event throws std::runtime_error.
    void ReadPmuEventSettings(IProperty* root, arm_debug_pmu_config_t& request);
    void ReadWhatToTrace(IProperty* root, WhatToTrace_t& what);
    // The comparator of "Location", or of "Start Location" to "End
    // Location" with the end made exclusive. The context comparator is the
    // job's to acquire.
    void ReadDataTraceSettings(IProperty* root, arm_debug_etm_addrcompare_t& comparator);
    void ReadDataTraceRangeSettings(IProperty* root, arm_debug_etm_rangeaddrcompare_t& comparator);
    bool HasLocationRange(IProperty* root);

protected:
    // The job hooks (target_armv7r_jobs.cpp): core breakpoints and
    // watchpoints, PMU counters.
    int32_t _JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback) override;
    // The same as a hardware breakpoint.
    int32_t _JobContextBreakpoint(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobHardwareWatchpoint(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobProfileEvent(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobGetCounterValue(int32_t jobId, uint64_t* count, uint8_t* overflow,
                                JobErrorCallback* callback) override;
    bool _IsPreciseBP(int32_t jobId, JobErrorCallback* callback) override;

    // The trace jobs (target_armv7r_trace_jobs.cpp): each programs the trace
    // unit's TraceEnable and ViewData events over a comparator. A failed
    // driver call gives back what the job acquired, unreported.
    int32_t _JobCoreTraceOn(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobCoreTraceStart(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobCoreTraceStop(IProperty* root, JobErrorCallback* callback) override;
    // A point or, with a start and an end location, a range.
    int32_t _JobCoreTraceInclude(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobCoreTraceExclude(IProperty* root, JobErrorCallback* callback) override;
    int32_t JobCoreTraceIncludePoint(IProperty* root, JobErrorCallback* callback);
    int32_t JobCoreTraceIncludeRange(IProperty* root, JobErrorCallback* callback);
    int32_t JobCoreTraceExcludePoint(IProperty* root, JobErrorCallback* callback);
    int32_t JobCoreTraceExcludeRange(IProperty* root, JobErrorCallback* callback);

    std::vector<ArmAccessBundleRequest_t> AccessBundles() const override;
    arm_debug_init_t InitRecord(const std::vector<std::unique_ptr<TargetAccess_t>>& bundles) const override;
    // The core tells no job that halted it.
    int32_t _GetWhatJobCausedHalt(JobErrorCallback* callback) override;

    const ArmCoreDetail_t coreDetail_;

private:
    // The resources a trace job acquired, in the order they are recorded
    // and given back.
    enum TraceResource_t { kContextComparator, kAddressComparator, kTraceEnable, kViewData, kTraceResources };
    using TraceResources_t = std::array<arm_debug_resource_t, kTraceResources>;

    // Reads what to trace, runs the job's steps and records or gives back
    // what they acquired.
    int32_t RunTraceJob(IProperty* root, JobErrorCallback* callback, const ArmV7rTraceJob_t& job);
    // The job's steps, one after the other while each succeeds.
    bool ProgramTraceJob(IProperty* root, JobErrorCallback* callback, const ArmV7rTraceJob_t& job,
                         const WhatToTrace_t& what, TraceResources_t& acquired);
    // Acquires and programs the address comparator of the job (and a
    // context-ID comparator when it matches a context). A settings error is
    // reported with code 2.
    bool ProgramTraceComparator(IProperty* root, JobErrorCallback* callback, bool range,
                                TraceResources_t& acquired);
    // Acquires a context-ID comparator holding the job's "Context ID".
    bool ProgramContextComparator(IProperty* root, TraceResources_t& acquired,
                                  arm_debug_etm_resource_ref_t& comparator);
};

}  // namespace Corvane3
}  // namespace EvxTrace
