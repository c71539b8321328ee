// The Cortex-R and Cortex-A cores of the third-generation SoC: a debug unit,
// a PMU and an ETM among the four register blocks of their detail record.
// The bundles and the init record their targets give the Arm core frame.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "arm_core_target.h"
#include "arm_debug.h"
#include "corvane3_tables.h"
#include "target_access.h"

namespace EvxTrace {
namespace Corvane3 {

// Where a Cortex-R or Cortex-A core's units sit among its four register
// blocks, the blocks that get a bundle (in this order, each required), and
// the units' driver types.
struct ArmEtmCoreLayout_t {
    size_t coreBlock;
    size_t pmuBlock;
    size_t etmBlock;
    size_t bundleCount;
    size_t bundledBlocks[4];
    arm_debug_init_core_type_t coreType;
    arm_debug_init_pmu_type_t pmuType;
    arm_debug_init_etm_type_t etmType;
};

// The bundles and record of a core with a debug unit, PMU and ETM.
std::vector<ArmAccessBundleRequest_t> EtmCoreBundles(const ArmCoreDetail_t& detail, const ArmEtmCoreLayout_t& layout);
arm_debug_init_t EtmCoreRecord(const ArmCoreDetail_t& detail, const ArmEtmCoreLayout_t& layout,
                               const std::vector<std::unique_ptr<TargetAccess_t>>& bundles);

}  // namespace Corvane3
}  // namespace EvxTrace
