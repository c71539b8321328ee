// The fixed column catalogue: the columns a decoder without decode units
// offers, defined from its CPU info, and the texts of every catalogue index.
#pragma once

#include <cstdint>
#include <vector>

#include "cpu_info.h"

namespace Qx {
namespace Kel {
namespace Trace {

// Catalogue indexes; they select a column's texts and are the value kinds
// of the value-text operations.
enum CatalogueIndex : std::uint32_t {
    kProgramAddress = 0,
    kLoadAddress = 1,
    kProgramData = 2,
    kWriteAddress = 3,
    kWriteData = 4,
    kWriteType = 5,
    kWriteSize = 6,
    kReadAddress = 7,
    kReadData = 8,
    kReadType = 9,
    kReadSize = 10,
    kCycles = 11,
    kStallCycleData = 12,
    kMemoryCacheEvent = 13,
    kExternalEvent = 14,
    kTargetStateData = 15,
    kTraceStatus = 16,
    kReceiverStatus = 17,
    kStallEventNames = 18,
    kMemoryEventNames = 19,
    kPredicateInformation = 20,
    kTraceStatusFlag = 21,
    kGlobalTimeStamp = 22,
    kStreamingEngineEvent = 23,
    kErrorColumn = 24,  // texts only, never defined
    kCatalogueSize = 25,
};

// Input codes with a meaning of their own in unit mode too.
constexpr std::int32_t kInputReceiverStatus = 79;
constexpr std::int32_t kInputTraceStatus = 80;

struct CatalogueTexts {
    const char* name;
    const char* shortName;
    const char* description;
};

// index below kCatalogueSize.
const CatalogueTexts& CatalogueText(std::uint32_t index);

// One fixed definition, before its condition is applied.
struct CatalogueColumn {
    std::int32_t inputCode;
    std::uint32_t index;
    std::uint32_t bitSize;
    bool text;
    bool defined;
    bool needsMask;
    std::uint64_t mask;
};

// The catalogue in definition order for the CPU, with the receiver-status
// width the data source reports (0: none) and whether it asks for
// hierarchical decoding.
std::vector<CatalogueColumn> FixedCatalogue(const CpuInfo& cpu, std::uint32_t receiverStatusBits,
                                            bool hierarchicalDecode);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
