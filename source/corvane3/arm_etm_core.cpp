#include "arm_etm_core.h"

namespace EvxTrace {
namespace Corvane3 {

std::vector<ArmAccessBundleRequest_t> EtmCoreBundles(const ArmCoreDetail_t& detail, const ArmEtmCoreLayout_t& layout)
{
    std::vector<ArmAccessBundleRequest_t> bundles;
    for (size_t place = 0; place < layout.bundleCount; ++place) {
        const size_t block = layout.bundledBlocks[place];
        bundles.push_back({detail.blocks[block].accessComponentId, detail.blocks[block].page, true});
    }
    return bundles;
}

arm_debug_init_t EtmCoreRecord(const ArmCoreDetail_t& detail, const ArmEtmCoreLayout_t& layout,
                               const std::vector<std::unique_ptr<TargetAccess_t>>& bundles)
{
    // The bundle of a block: its place among the bundled blocks.
    auto bundleOf = [&](size_t block) -> TargetAccess_t* {
        for (size_t place = 0; place < layout.bundleCount; ++place) {
            if (layout.bundledBlocks[place] == block) {
                return bundles[place].get();
            }
        }
        return nullptr;
    };
    const RegisterBlock_t* blocks = detail.blocks;
    arm_debug_init_t record{};
    record.core_access = bundleOf(layout.coreBlock);
    record.core_type = layout.coreType;
    record.core_base = blocks[layout.coreBlock].baseAddress;
    record.core_memory_mapped = blocks[layout.coreBlock].accessMode != 0;
    record.pmu_access = bundleOf(layout.pmuBlock);
    record.pmu_type = layout.pmuType;
    record.pmu_base = blocks[layout.pmuBlock].baseAddress;
    record.pmu_memory_mapped = blocks[layout.pmuBlock].accessMode != 0;
    record.etm_access = bundleOf(layout.etmBlock);
    record.etm_type = layout.etmType;
    record.etm_base = blocks[layout.etmBlock].baseAddress;
    return record;
}

}  // namespace Corvane3
}  // namespace EvxTrace
