#include "cpu_info.h"

#include <cstdio>

#include "chip_id_lookup.h"
#include "host_cpu_ids.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// A hundred (ids below 10000) or thousand (larger ids) of the host's CPU
// list, and the family whose id its cores take.
struct FamilyGroup {
    std::uint32_t group;
    std::uint32_t familyId;
};

constexpr FamilyGroup kDspFamilies[] = {
    {HostCpuId::kQ5xFamily / 100, HostCpuId::kQ5xFamily},
    {HostCpuId::kQ5xLowPowerFamily / 100, HostCpuId::kQ5xLowPowerFamily},
    {HostCpuId::kQ8xFamily / 1000, HostCpuId::kQ8xFamily},
    {HostCpuId::kQ9xFamily / 1000, HostCpuId::kQ9xFamily},
};

constexpr std::uint32_t kLargeIds = 10000;

}  // namespace

std::uint32_t CpuInfo::GetFamilyId(std::uint32_t cpuId)
{
    if (cpuId == HostCpuId::kQ5xLowPowerOutlier) {
        return HostCpuId::kQ5xLowPowerFamily;
    }
    const std::uint32_t group = cpuId < kLargeIds ? cpuId / 100 : cpuId / 1000;
    for (const FamilyGroup& family : kDspFamilies) {
        if (family.group == group) {
            return family.familyId;
        }
    }
    return cpuId;
}

std::optional<std::uint32_t> FindAtbId(const CpuInfo& cpu)
{
    if (cpu.chipIdLookup == nullptr) {
        return std::nullopt;
    }
    ChipIdEntry* entry = cpu.chipIdLookup->FindEntry(cpu.cpuName);
    if (entry == nullptr) {
        return std::nullopt;
    }
    unsigned id = 0;
    if (std::sscanf(entry->GetCharacteristic("DEV_CHAR_ATB_ID").c_str(), "%x", &id) != 1) {
        return std::nullopt;
    }
    return id;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
