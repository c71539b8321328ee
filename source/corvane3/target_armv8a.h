// The target of a Cortex-A53 core: core breakpoints and watchpoints, PMU
// counters and ETM 4 trace, through one Arm debug driver system over the
// core's debug, PMU and ETM blocks (blocks 0 to 2 of its detail). The fourth
// block's bundle is built and required, though the driver never gets it.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "arm_core_target.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetArmV8a_t : public ArmCoreTarget_t {
public:
    TargetArmV8a_t(Corvane3Device_t* device, const std::string& name);

    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;

    // Whether an event code names a cycle count (bit 16).
    static bool IsCycleEvent(uint32_t eventCode) { return (eventCode & kCycleEventFlag) != 0; }

    const ArmCoreDetail_t& CoreDetail() const { return coreDetail_; }

protected:
    static constexpr uint32_t kCycleEventFlag = 1u << 16;

    std::vector<ArmAccessBundleSpec_t> AccessBundles() const override;
    arm_debug_init_t InitRecord(const std::vector<std::unique_ptr<TargetAccess_t>>& bundles) const override;
    void ForgetJob(int32_t job) override { traceStartJobs_.remove(job); }

    const ArmCoreDetail_t coreDetail_;
    // The jobs that start trace, taken out when removed.
    std::list<int32_t> traceStartJobs_;
};

}  // namespace Corvane3
}  // namespace EvxTrace
