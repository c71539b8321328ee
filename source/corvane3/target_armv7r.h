// The target of a Cortex-R5F core: core breakpoints and watchpoints, PMU
// counters and ETM 3.3 trace, through one Arm debug driver system over the
// core's debug, PMU and ETM blocks (blocks 0, 1 and 3 of its detail).
#pragma once

#include <cstdint>
#include <string>

#include "arm_core_target.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetArmV7r_t : public ArmCoreTarget_t {
public:
    TargetArmV7r_t(Corvane3Device_t* device, const std::string& name);

    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;

    const ArmCoreDetail_t& CoreDetail() const { return coreDetail_; }

protected:
    std::vector<ArmAccessBundleSpec_t> AccessBundles() const override;
    arm_debug_init_t InitRecord(const std::vector<std::unique_ptr<TargetAccess_t>>& bundles) const override;
    // The core tells no job that halted it.
    int32_t _GetWhatJobCausedHalt(JobErrorCallback* callback) override;

    const ArmCoreDetail_t coreDetail_;
};

}  // namespace Corvane3
}  // namespace EvxTrace
