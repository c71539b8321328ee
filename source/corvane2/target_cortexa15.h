// The target of one Cortex-A15 core of the second-generation SoC: the Arm
// core frame over one Arm debug driver system with four bundles (the core's
// CPU registers through its own adapter on page 0; its debug unit, PMU and
// PTM as its detail record places them), the error numbers from 22000 and
// the property database "EVXT_property_cvn2_armv7a15.xml".
//
// Its jobs (target_cortexa15_jobs.cpp): breakpoints, context breakpoints
// and watchpoints of the core's debug unit through the Cortex-A15 driver
// functions, event counting on the PMU, the halt cause; its program-trace
// jobs (target_cortexa15_trace_jobs.cpp) program the PTM's TraceEnable over
// an address comparator or range, with the trace options of the job.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arm_core_target.h"
#include "corvane2_tables.h"

namespace EvxTrace {
namespace Corvane2 {

class Corvane2Device_t;

// The PTM trace options a program-trace job reads, in the order the driver
// takes them.
struct A15TraceOptions_t {
    bool stallProcessor = false;
    bool returnStack = false;
    bool branchBroadcast = false;
    bool cycleAccurate = false;
    bool contextId = false;
    bool vmid = false;
    bool globalTimestamp = false;
};

// How a program-trace job programs the PTM (target_cortexa15_trace_jobs.cpp).
struct CortexA15TraceJob_t;

class TargetCortexA15_t : public SocCommon::ArmCoreTarget_t {
public:
    // Throws std::runtime_error for a null device or a component without a
    // Cortex-A15 detail record.
    TargetCortexA15_t(Corvane2Device_t* device, const std::string& name);

    // The PTM's registers in decimal, the core's state from CPSR, the ATB id
    // and the fixed answers; a failed read answers false without text.
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;

    const ArmCoreDetail_t& CoreDetail() const { return coreDetail_; }
    // The request of each breakpoint job, by job.
    const std::map<int32_t, arm_debug_a15_core_breakpoint_config_t>& JobBreakpoints() const { return jobBreakpoints_; }

    // The job settings. A bad value throws std::invalid_argument with its
    // text. A location, a context match or both; "Access Mode".
    void ReadBreakpointSettings(IProperty* root, arm_debug_a15_core_breakpoint_config_t& request);
    // "Location", "Range Mask" (all ones when absent), "Memory", "Access
    // Width", "Access Mode", a context match.
    void ReadWatchpointSettings(IProperty* root, arm_debug_a15_core_watchpoint_config_t& request);
    // The job's event: bit 31 set; bit 16 the cycle counter, else the low
    // byte the event.
    void ReadProfileEvent(IProperty* root, arm_debug_pmu_config_t& request);
    // "Program Address", which must exist.
    bool ReadProgramAddress(IProperty* root);
    // "Stall Processor" (false when absent) and six options that must exist.
    A15TraceOptions_t ReadTraceOptions(IProperty* root);
    // The comparator of "Location", or of "Start Location" to "End
    // Location" with the end made exclusive.
    void ReadDataTraceSettings(IProperty* root, arm_debug_etm_addrcompare_t& comparator);
    void ReadRangeTraceSettings(IProperty* root, arm_debug_etm_rangeaddrcompare_t& comparator);
    bool IsRangeRequest(IProperty* root);

protected:
    // The job hooks (target_cortexa15_jobs.cpp).
    int32_t _JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback) override;
    // The same as a hardware breakpoint.
    int32_t _JobContextBreakpoint(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobHardwareWatchpoint(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobProfileEvent(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobGetCounterValue(int32_t jobId, uint64_t* count, uint8_t* overflow,
                                JobErrorCallback* callback) override;
    bool _IsPreciseBP(int32_t jobId, JobErrorCallback* callback) override;
    // The highest address breakpoint job at the PC; -1 when the PC cannot be
    // read (the driver never connected) or none is there.
    int32_t _GetWhatJobCausedHalt(JobErrorCallback* callback) override;

    // The program-trace jobs (target_cortexa15_trace_jobs.cpp). A failed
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

    std::vector<SocCommon::ArmAccessBundleRequest_t> AccessBundles() const override;
    arm_debug_init_t InitRecord(const std::vector<std::unique_ptr<TargetAccess_t>>& bundles) const override;
    void ForgetJob(int32_t job) override { jobBreakpoints_.erase(job); }

private:
    // The PTM resources a program-trace job acquired, in the order they are
    // acquired; given back (and recorded for a removal) in reverse.
    enum TraceResource_t { kTraceControl, kAddressComparator, kContextComparator, kTraceResources };
    using TraceResources_t = std::array<arm_debug_resource_t, kTraceResources>;

    // Reads the job's settings, then runs its driver calls, recording or
    // giving back what they acquired.
    int32_t RunTraceJob(IProperty* root, JobErrorCallback* callback, const CortexA15TraceJob_t& job);
    // The driver calls, one after the other while each succeeds.
    bool ProgramTraceJob(IProperty* root, JobErrorCallback* callback, const CortexA15TraceJob_t& job,
                         const A15TraceOptions_t& options, TraceResources_t& acquired);
    // Reads and programs the job's comparator, with a context-ID comparator
    // holding the job's "Context ID" when it matches the context; a settings
    // error is reported with code 2.
    bool ProgramComparator(IProperty* root, JobErrorCallback* callback, bool range, TraceResources_t& acquired);
    TargetAccess_t* CpuRegAccess() const;

    const ArmCoreDetail_t coreDetail_;
    const int32_t coreComponentId_;
    std::map<int32_t, arm_debug_a15_core_breakpoint_config_t> jobBreakpoints_;
};

}  // namespace Corvane2
}  // namespace EvxTrace
