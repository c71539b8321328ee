/*
 * Fills a CpuInfo from a CPU descriptor in two steps: values that are the same for every core come
 * first, then the address size, memory value size and data trace flag, which a table search picks
 * by family id. The search takes the first matching row and falls back to a default shape.
 */
#include "host_cpu_ids.h"
#include "systrace_library.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// What the filler sets by core: address size and memory value size in
// bytes, and whether data trace is present.
struct CoreShape {
    std::uint32_t addressSize;
    std::uint32_t memoryValueSize;
    bool dataTrace;
};

struct CoreRow {
    std::uint32_t cpuId;
    CoreShape shape;
};

// Serves an id that no row matches: 4-byte addresses, 8-byte memory values and data trace present.
constexpr CoreShape kDefaultShape{4, 8, true};

constexpr CoreRow kCores[] = {
    {HostCpuId::kQ5xFamily, {4, 8, true}},
    {HostCpuId::kQ5xLowPowerFamily, {4, 8, true}},
    {HostCpuId::kCortexA8, {4, 8, true}},
    {HostCpuId::kCortexA9, {4, 8, true}},
    {HostCpuId::kCortexA15, {4, 8, true}},
    {HostCpuId::kCortexR5, {4, 8, true}},
    {HostCpuId::kCortexM4, {4, 0, false}},
    {HostCpuId::kCortexA53, {8, 8, true}},
};

constexpr std::uint32_t kAccessSizes[4] = {1, 2, 4, 8};
constexpr std::uint32_t kDataBusBytes = 4;

}  // namespace

void FillSystraceCpuInfo(const CpuDescriptor& cpu, CpuInfo& info)
{
    // Stored first because the table search below compares its rows with this family id, not with
    // the descriptor's own id.
    info.cpuId = CpuInfo::GetFamilyId(cpu.cpuId);
    info.siliconRevision = cpu.kind;
    for (std::size_t i = 0; i < 4; ++i) {
        info.accessSizes[i] = kAccessSizes[i];
    }
    info.dataBusSize = kDataBusBytes;
    info.loadAddressTraced = false;
    info.readWriteTypePresent = false;
    info.programDataReversed = false;
    info.isaLibraryPresent = false;
    info.isaLibraryName.clear();
    // Assigning a new value clears whatever an earlier fill of the same CpuInfo left in these
    // columns.
    for (OptionalColumn* column : {&info.targetState, &info.memoryCacheEvent, &info.externalEvent,
                                   &info.stallCycleData, &info.predicateInformation, &info.streamingEngineEvent}) {
        *column = OptionalColumn{};
    }
    CoreShape shape = kDefaultShape;
    for (const CoreRow& row : kCores) {
        if (row.cpuId == info.cpuId) {
            shape = row.shape;
            break;
        }
    }
    info.addressSize = shape.addressSize;
    info.memoryValueSize = shape.memoryValueSize;
    info.dataTracePresent = shape.dataTrace;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
