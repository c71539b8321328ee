#include "column_catalogue.h"

#include <cstddef>

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr CatalogueTexts kTexts[kCatalogueSize] = {
    {"Program Address", "PA", "The Program Address of the traced cycles."},
    {"Load Address", "LA", "The program Load Address of the traced cycles."},
    {"Program Data", "PD", "The Program Data located at the Program Address."},
    {"Write Address", "WA", "The content of the Write Address bus for a cycle."},
    {"Write Data", "WD", "The content of the Write Data bus for a cycle."},
    {"Write Type", "WT", "The attributes of the data write."},
    {"Write Size (In Bits)", "WS", "The size of the data write."},
    {"Read Address", "RA", "The content of the Read Address bus for a cycle."},
    {"Read Data", "RD", "The content of the Read Data bus for a cycle."},
    {"Read Type", "RT", "The attributes of the data read."},
    {"Read Size (In Bits)", "RS", "The size of the data read."},
    {"Cycles", "Cycles", "The number of clock cycles associated with the sample."},
    {"Stall Cycle Data", "SCD", "Collected data as to why a CPU stall occurred."},
    {"Memory/Cache Event", "MCE", "Memory/cache event data"},
    {"External Event", "EE", "External event data"},
    {"Target State Data", "TSD", "Target state data"},
    {"Trace Status", "Trace Status", "Information on the status of the trace."},
    {"Receiver Status", "Receiver Status", "Receiver status"},
    {"Stall Event Names", "Stall Event Names", "The names of the stall events"},
    {"Memory Event Names", "Memory Event Names", "The names of the memory events"},
    {"Predicate Information", "PRED", "Predicate Information"},
    {"Trace Status Flag", "TSF", "Trace Status Flag"},
    {"Global Time Stamp", "GTS", "Global Time Stamp"},
    {"Streaming Engine Event", "SEE", "Streaming Engine Event"},
    {"Error", "ERR", "Error"},
};

// Where a column's width comes from.
enum class Width { Fixed, AddressSize, DataBusSize, MemoryValueSize, Optional, ReceiverStatus };
// When a column is defined.
enum class When { Always, LoadAddress, AddressTrace, DataTrace, ReadWriteType, Optional, ReceiverStatus };

struct Row {
    std::uint32_t index;
    std::int32_t inputCode;
    Width width;
    std::uint32_t fixedBits;
    bool text;
    When when;
    OptionalColumn CpuInfo::*optional;
    bool needsMask;
};

constexpr OptionalColumn CpuInfo::*kNone = nullptr;

constexpr Row kRows[] = {
    {kProgramAddress, 60, Width::AddressSize, 0, false, When::Always, kNone, false},
    {kLoadAddress, 120, Width::AddressSize, 0, false, When::LoadAddress, kNone, false},
    {kProgramData, 83, Width::DataBusSize, 0, false, When::Always, kNone, false},
    {kReadAddress, 66, Width::AddressSize, 0, false, When::AddressTrace, kNone, false},
    {kReadData, 67, Width::MemoryValueSize, 0, false, When::DataTrace, kNone, false},
    {kReadType, 76, Width::Fixed, 4, true, When::ReadWriteType, kNone, false},
    {kReadSize, 78, Width::Fixed, 8, false, When::DataTrace, kNone, false},
    {kWriteAddress, 64, Width::AddressSize, 0, false, When::AddressTrace, kNone, false},
    {kWriteData, 65, Width::MemoryValueSize, 0, false, When::DataTrace, kNone, false},
    {kWriteType, 75, Width::Fixed, 4, true, When::ReadWriteType, kNone, false},
    {kWriteSize, 77, Width::Fixed, 8, false, When::DataTrace, kNone, false},
    {kCycles, 59, Width::Fixed, 64, false, When::Always, kNone, false},
    {kStallCycleData, 121, Width::Optional, 0, false, When::Optional, &CpuInfo::stallCycleData, false},
    {kMemoryCacheEvent, 122, Width::Optional, 0, false, When::Optional, &CpuInfo::memoryCacheEvent, false},
    {kExternalEvent, 124, Width::Optional, 0, false, When::Optional, &CpuInfo::externalEvent, false},
    {kTargetStateData, 123, Width::Optional, 0, false, When::Optional, &CpuInfo::targetState, false},
    {kTraceStatus, kInputTraceStatus, Width::Fixed, 64, true, When::Always, kNone, false},
    {kReceiverStatus, kInputReceiverStatus, Width::ReceiverStatus, 0, true, When::ReceiverStatus, kNone, false},
    {kStallEventNames, 121, Width::Fixed, 1024, true, When::Optional, &CpuInfo::stallCycleData, false},
    {kMemoryEventNames, 122, Width::Fixed, 1024, true, When::Optional, &CpuInfo::memoryCacheEvent, false},
    {kPredicateInformation, 126, Width::Optional, 0, true, When::Optional, &CpuInfo::predicateInformation, false},
    {kStreamingEngineEvent, 150, Width::Optional, 0, false, When::Optional, &CpuInfo::streamingEngineEvent, false},
    {kTraceStatusFlag, 127, Width::Fixed, 1, false, When::Always, kNone, true},
    {kGlobalTimeStamp, 149, Width::Fixed, 64, false, When::Always, kNone, false},
};

std::uint32_t BitsOf(const Row& row, const CpuInfo& cpu, std::uint32_t receiverStatusBits)
{
    switch (row.width) {
    case Width::Fixed:
        return row.fixedBits;
    case Width::AddressSize:
        return cpu.addressSize * 8;
    case Width::DataBusSize:
        return cpu.dataBusSize * 8;
    case Width::MemoryValueSize:
        return cpu.memoryValueSize * 8;
    case Width::Optional:
        return (cpu.*row.optional).bitSize;
    case Width::ReceiverStatus:
        return receiverStatusBits;
    }
    return 0;
}

bool IsDefined(const Row& row, const CpuInfo& cpu, std::uint32_t receiverStatusBits, bool hierarchicalDecode)
{
    switch (row.when) {
    case When::Always:
        return true;
    case When::LoadAddress:
        return cpu.loadAddressTraced;
    case When::AddressTrace:
        return cpu.dataTracePresent || hierarchicalDecode;
    case When::DataTrace:
        return cpu.dataTracePresent;
    case When::ReadWriteType:
        return cpu.readWriteTypePresent;
    case When::Optional:
        return (cpu.*row.optional).present;
    case When::ReceiverStatus:
        return receiverStatusBits != 0;
    }
    return false;
}

}  // namespace

const CatalogueTexts& CatalogueText(std::uint32_t index)
{
    return kTexts[index];
}

std::vector<CatalogueColumn> FixedCatalogue(const CpuInfo& cpu, std::uint32_t receiverStatusBits,
                                            bool hierarchicalDecode)
{
    std::vector<CatalogueColumn> columns;
    for (const Row& row : kRows) {
        columns.push_back({row.inputCode, row.index, BitsOf(row, cpu, receiverStatusBits), row.text,
                           IsDefined(row, cpu, receiverStatusBits, hierarchicalDecode), row.needsMask,
                           row.needsMask ? 1u : 0u});
    }
    return columns;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
