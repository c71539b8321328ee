// The CPU rows of the Arm decoder libraries. Widths are in bytes; a row sets
// only what it names, so the rest of the new record stays zero or false.
#include <cstddef>

#include "arm_decoder_tables.h"
#include "host_cpu_ids.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

struct ArmCpuRow {
    std::uint32_t addressBytes;
    std::uint32_t programDataBytes;
    std::uint32_t dataBytes;
    bool dataTrace;
    bool loadAddress;
    bool reversedProgramData;
    const char* isaLibrary;  // null: none
    bool accessTypes;
    OptionalColumn stallCycles;
    OptionalColumn memoryEvents;
};

constexpr OptionalColumn kNoColumn{};

constexpr ArmCpuRow kArmDataTrace{4, 4, 8, true, false, false, nullptr, false, kNoColumn, kNoColumn};
constexpr ArmCpuRow kArmWithoutDataTrace{4, 4, 0, false, false, false, nullptr, false, kNoColumn, kNoColumn};
constexpr ArmCpuRow kArm64Bit{8, 4, 8, true, false, false, nullptr, false, kNoColumn, kNoColumn};
constexpr ArmCpuRow kLowPowerDsp{3, 7, 4, false, true, true, "q1xinstr.dll", false, kNoColumn, kNoColumn};
// Stall cycles of 2 bits and memory events of 0 bits (a one-byte cell).
constexpr ArmCpuRow kLowPowerDspExtended{3, 19, 4, true, true, true, "q1xpinstr.dll", true, {true, 2}, {true, 0}};
constexpr ArmCpuRow kDefaultRow{4, 4, 8, true, false, false, nullptr, false, kNoColumn, kNoColumn};

// The family ids a row is chosen by; the id sets are disjoint.
struct IdRow {
    const std::uint32_t* familyIds;
    std::size_t idCount;
    bool cortexOnly;
    ArmCpuRow row;
};

template <std::size_t N>
constexpr IdRow Ids(const std::uint32_t (&familyIds)[N], bool cortexOnly, const ArmCpuRow& row)
{
    return {familyIds, N, cortexOnly, row};
}

constexpr std::uint32_t kWithoutDataTraceIds[] = {HostCpuId::kArmCoreWithoutDataTrace};
constexpr std::uint32_t k64BitIds[] = {HostCpuId::kArm64BitCore};
constexpr std::uint32_t kLowPowerDspIds[] = {HostCpuId::kLowPowerDspFamily, HostCpuId::kLowPowerDspSocSpecific};
constexpr std::uint32_t kLowPowerDspExtendedIds[] = {HostCpuId::kLowPowerDspExtendedFamily};

constexpr IdRow kRows[] = {
    Ids(HostCpuId::kArmDataTraceCores, false, kArmDataTrace),
    Ids(kWithoutDataTraceIds, false, kArmWithoutDataTrace),
    Ids(k64BitIds, false, kArm64Bit),
    Ids(kLowPowerDspIds, true, kLowPowerDsp),
    Ids(kLowPowerDspExtendedIds, true, kLowPowerDspExtended),
};

const ArmCpuRow& RowOf(std::uint32_t familyId, ArmCpuTable table)
{
    for (const IdRow& row : kRows) {
        if (row.cortexOnly && table != ArmCpuTable::Cortex) {
            continue;
        }
        for (std::size_t i = 0; i < row.idCount; ++i) {
            if (row.familyIds[i] == familyId) {
                return row.row;
            }
        }
    }
    return kDefaultRow;
}

}  // namespace

void FillArmCpuRow(CpuInfo& info, std::uint32_t familyId, std::uint32_t revision, ArmCpuTable table)
{
    const ArmCpuRow& row = RowOf(familyId, table);
    info.cpuId = familyId;
    info.siliconRevision = revision;
    info.addressSize = row.addressBytes;
    info.dataBusSize = row.programDataBytes;
    info.memoryValueSize = row.dataBytes;
    info.dataTracePresent = row.dataTrace;
    info.loadAddressTraced = row.loadAddress;
    info.programDataReversed = row.reversedProgramData;
    if (row.isaLibrary != nullptr) {
        info.isaLibraryPresent = true;
        info.isaLibraryName = row.isaLibrary;
    }
    info.readWriteTypePresent = row.accessTypes;
    info.stallCycleData = row.stallCycles;
    info.memoryCacheEvent = row.memoryEvents;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
