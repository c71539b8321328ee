// The target of a Cortex-A53 core: core breakpoints and watchpoints, PMU
// counters and ETM 4 trace, through one Arm debug driver system over the
// core's debug, PMU and ETM blocks (blocks 0 to 2 of its detail). The fourth
// block's bundle is built and required, though the driver never gets it.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "arm_core_target.h"
#include "arm_etm_core.h"

namespace EvxTrace {
namespace Corvane3 {

class Corvane3Device_t;

// The comparators that setting up a trace comparator holds: each only once
// it is programmed.
struct EtmComparatorHoldings_t {
    bool address = false;
    arm_debug_resource_t addressId = 0;
    bool contextId = false;
    arm_debug_resource_t contextIdId = 0;
    bool vmid = false;
    arm_debug_resource_t vmidId = 0;

    // The held ones, in the order a job records and gives them back:
    // context ID, VMID, address.
    std::vector<arm_debug_resource_t> HeldIds() const;
};

// How a core-trace job programs the trace unit (target_armv8a_trace_jobs.cpp).
struct ArmV8aTraceJob_t;

class TargetArmV8a_t : public ArmCoreTarget_t {
public:
    TargetArmV8a_t(Corvane3Device_t* device, const std::string& name);

    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;

    // Whether an event code names a cycle count (bit 16).
    static bool IsCycleEvent(uint32_t eventCode) { return (eventCode & kCycleEventFlag) != 0; }

    const ArmCoreDetail_t& CoreDetail() const { return coreDetail_; }
    const std::list<int32_t>& TraceStartJobs() const { return traceStartJobs_; }

    // The job settings (target_armv8a_jobs.cpp). A bad value throws
    // std::invalid_argument with its text. A breakpoint at an address that
    // holds 16-bit code gets size 16, as the core's adapter tells; whether it
    // is imprecise comes apart from the record.
    void ReadBreakpointSettings(IProperty* root, arm_debug_a5x_core_breakpoint_config_t& request, bool& imprecise);
    void ReadWatchpointSettings(IProperty* root, arm_debug_a5x_core_watchpoint_config_t& request);

    // The imprecise breakpoints: job number to address comparator; the
    // resources they share, 0 while there is none; the cross-trigger group
    // of their halt route, kept after the route went.
    const std::map<int32_t, arm_debug_resource_t>& ImpreciseBreakpoints() const { return impreciseBreakpoints_; }
    arm_debug_resource_t SingleShotControl() const { return singleShotControl_; }
    arm_debug_resource_t HaltSelector() const { return haltSelector_; }
    arm_debug_resource_t HaltOutput() const { return haltOutput_; }
    int32_t HaltTriggerId() const { return haltTriggerId_; }
    static constexpr int32_t kNoHaltRoute = static_cast<int32_t>(0xBAAADDDDu);

    // The trace settings (target_armv8a_trace_jobs.cpp). A missing setting
    // throws std::invalid_argument with its text.
    bool ReadProgramAddress(IProperty* root);
    // Return stack, VMID, context ID and timestamp tracing, all required.
    arm_debug_etm_trace_options_t ReadTraceOptions(IProperty* root);
    // An instruction comparator of "Location", or of "Start Location" to
    // "End Location" as given. A context or VM match keeps its value in the
    // base of its comparator operand; the driver reads only the resource.
    void ReadTraceComparatorSettings(IProperty* root, arm_debug_etm_addrcompare_t& comparator);
    void ReadTraceRangeSettings(IProperty* root, arm_debug_etm_rangeaddrcompare_t& comparator);
    bool HasLocationRange(IProperty* root);

    // Acquire and program the comparators a record asks for: context ID,
    // then VMID, then the address comparator or range pair, each id written
    // into the record. A comparator the unit granted but refused to program
    // is given back at once, so that what the holdings name is all the
    // caller has to release. The first failing driver code, else 0.
    int SetupAddressComparator(arm_debug_etm_addrcompare_t& comparator, EtmComparatorHoldings_t& holdings);
    int SetupAddressRangeComparator(arm_debug_etm_rangeaddrcompare_t& comparator, EtmComparatorHoldings_t& holdings);
    int SetupContextIdComparator(uint32_t contextId, EtmComparatorHoldings_t& holdings);
    int SetupVmidComparator(uint32_t vmid, EtmComparatorHoldings_t& holdings);

protected:
    // The job hooks (target_armv8a_jobs.cpp): core breakpoints, precise or
    // built from the trace unit and a cross-trigger route to the core's halt
    // request, watchpoints and PMU counters. Settings errors are logged, not
    // reported.
    int32_t _JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback) override;
    // The same as a hardware breakpoint.
    int32_t _JobContextBreakpoint(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobHardwareWatchpoint(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobProfileCycle(IProperty* root, JobErrorCallback* callback) override;
    // A cycle event (bit 16) runs as a cycle job.
    int32_t _JobProfileEvent(IProperty* root, JobErrorCallback* callback) override;
    // The 64-bit count where the counter has one.
    int32_t _JobGetCounterValue(int32_t jobId, uint64_t* count, uint8_t* overflow,
                                JobErrorCallback* callback) override;
    bool _IsPreciseBP(int32_t jobId, JobErrorCallback* callback) override;
    // Names no job; while imprecise breakpoints exist, arms their halt route
    // again when its output is still active.
    int32_t _GetWhatJobCausedHalt(JobErrorCallback* callback) override;
    const char* NoJobResourcesText() const override
    {
        return "Internal Error: Unable to locate resources associated with specified job";
    }
    // Takes the job out of the imprecise breakpoints: its comparator leaves
    // the single-shot control; after the last one the shared resources and
    // the route go, and the trace unit is disabled unless another job holds
    // it. Each failure is reported and the steps go on.
    void RemoveImpreciseBreakpoint(int32_t jobId, JobErrorCallback* callback);

    // The core-trace jobs (target_armv8a_trace_jobs.cpp): instruction trace
    // on the trace unit's ViewInst event, always on, from or up to an
    // address, or inside or outside a range. A failed driver call gives back
    // what the job acquired, unreported.
    int32_t _JobCoreTraceOn(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobCoreTraceStart(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobCoreTraceStop(IProperty* root, JobErrorCallback* callback) override;
    // Only a range: without a start and an end location, -1 unreported.
    int32_t _JobCoreTraceInclude(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobCoreTraceExclude(IProperty* root, JobErrorCallback* callback) override;
    int32_t JobCoreTraceIncludeRange(IProperty* root, JobErrorCallback* callback);
    int32_t JobCoreTraceExcludeRange(IProperty* root, JobErrorCallback* callback);

    static constexpr uint32_t kCycleEventFlag = 1u << 16;

    std::vector<ArmAccessBundleRequest_t> AccessBundles() const override;
    arm_debug_init_t InitRecord(const std::vector<std::unique_ptr<TargetAccess_t>>& bundles) const override;
    void ForgetJob(int32_t job) override { traceStartJobs_.remove(job); }
    // The frame's removal, then the job leaves the imprecise breakpoints.
    int32_t _JobRemove(int32_t jobId, JobErrorCallback* callback) override;

    // 16 for an address of 16-bit code, else the default PC size.
    uint8_t InstructionSize(uint64_t address);
    int32_t AddImpreciseBreakpoint(const arm_debug_a5x_core_breakpoint_config_t& request, JobErrorCallback* callback);
    // Routes the shared external output to the core's halt request; failures
    // are logged under the function's name.
    bool ConfigureHaltRoute(const char* function);
    bool AnyJobHoldsEtmResource() const;
    int32_t AddCounterJob(const arm_debug_pmu_config_t& request, const char* function, const char* failure,
                          JobErrorCallback* callback);

    // Reads the job's settings, runs its steps and records or gives back
    // what they acquired.
    int32_t RunTraceJob(IProperty* root, JobErrorCallback* callback, const ArmV8aTraceJob_t& job);
    const ArmCoreDetail_t coreDetail_;
    std::map<int32_t, arm_debug_resource_t> impreciseBreakpoints_;
    arm_debug_resource_t singleShotControl_ = 0;
    arm_debug_resource_t haltSelector_ = 0;
    arm_debug_resource_t haltOutput_ = 0;
    int32_t haltTriggerId_ = kNoHaltRoute;
    // The jobs that start trace, taken out when removed.
    std::list<int32_t> traceStartJobs_;
};

}  // namespace Corvane3
}  // namespace EvxTrace
