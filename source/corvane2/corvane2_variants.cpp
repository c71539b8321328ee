// The four variants of the second-generation SoC, named by their DSP and
// Cortex-A15 cores, and the tables of each.
#include <map>

#include "corvane2_ids.h"
#include "soc_table_rows.h"
#include "variant_tables.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

struct VariantRow_t {
    uint32_t deviceId;
    VariantLayout_t layout;
};

// {device id, {DSP cores, Cortex-A15 cores, bus-traffic monitors,
//  Arm cluster id, its name, its kind, the name it is registered under,
//  ArmTbr_0's instance, Q5_QXETB_0's base, SystemStm's property database}}
constexpr VariantRow_t kVariants[] = {
    {kVariant8D4ADeviceId, {8, 4, {{0, 31}},
                            8, "Arm7a15x4_CoreBay_0", 2, "ArmV7a15_CoreBay_0",
                            1, 0x027D0000, "EVX_PropertySTM_vell4.xml"}},
    {kVariant1D4ADeviceId, {1, 4, {{0, 9}, {20, 20}, {22, 22}, {24, 32}},
                            8, "Arm7a15x4_CoreBay_0", 2, "Arm7a15x4_CoreBay_0",
                            0, 0x027D0000, "EVX_PropertySTM_Tarn.xml"}},
    // Registered under the four-core cluster's name.
    {kVariant4D2ADeviceId, {4, 2, {{0, 12}, {17, 20}, {22, 22}, {24, 31}},
                            4, "Arm7a15x2_CoreBay_0", 1, "Arm7a15x4_CoreBay_0",
                            1, 0x027D0000, "EVX_PropertySTM_Fell.xml"}},
    {kVariant1D1ADeviceId, {1, 1, {{0, 14}},
                            0, "Arm7a15x1_CoreBay_0", 0, "Arm7a15x1_CoreBay_0",
                            1, 0x20800000, "EVX_PropertySTM_Fell.xml"}},
};

std::map<uint32_t, VariantTables_t> MakeAllVariants()
{
    std::map<uint32_t, VariantTables_t> variants;
    for (const VariantRow_t& row : kVariants) {
        variants.emplace(row.deviceId, MakeVariantTables(row.layout));
    }
    return variants;
}

const std::map<uint32_t, VariantTables_t>& kVariantTables = SocCommon::KeptTable(MakeAllVariants());

}  // namespace

const VariantTables_t* FindVariantTables(uint32_t deviceId)
{
    const auto found = kVariantTables.find(deviceId & ~kDeviceIdVersionMask);
    return found != kVariantTables.end() ? &found->second : nullptr;
}

}  // namespace Corvane2
}  // namespace EvxTrace
