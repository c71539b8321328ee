// The target of a Cortex-A53 core: core breakpoints and watchpoints, PMU
// counters and ETM 4 trace, through one Arm debug driver system over the
// core's debug, PMU and ETM blocks (blocks 0 to 2 of its detail). The fourth
// block's bundle is built and required, though the driver never gets it.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "arm_core_target.h"

namespace EvxTrace {
namespace Corvane3 {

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

    std::vector<ArmAccessBundleSpec_t> AccessBundles() const override;
    arm_debug_init_t InitRecord(const std::vector<std::unique_ptr<TargetAccess_t>>& bundles) const override;
    void ForgetJob(int32_t job) override { traceStartJobs_.remove(job); }

    // Reads the job's settings, runs its steps and records or gives back
    // what they acquired.
    int32_t RunTraceJob(IProperty* root, JobErrorCallback* callback, const ArmV8aTraceJob_t& job);
    const ArmCoreDetail_t coreDetail_;
    // The jobs that start trace, taken out when removed.
    std::list<int32_t> traceStartJobs_;
};

}  // namespace Corvane3
}  // namespace EvxTrace
