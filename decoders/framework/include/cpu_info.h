// The decoder's CPU capability record, rebuilt at every configuration by the
// decoder library's CPU-info filler. The column table takes from it which
// fixed columns exist and how wide they are; the sample manager reads it too.
// Every field the filler does not set is zero, false or empty.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Qx {
namespace Kel {
namespace Trace {

class CChipIdLookup;

// Decoder_Type values of CpuInfo.
constexpr int kDecoderTypeUnits = 3;         // rows come from decode units
constexpr int kDecoderTypeSecondSource = 4;  // the sample manager adds a second column source

// One optional column of the fixed catalogue.
struct OptionalColumn {
    bool present = false;
    std::uint32_t bitSize = 0;
};

struct CpuInfo {
    std::uint32_t cpuId = 0;  // the family id of the descriptor's CPU id
    std::uint32_t siliconRevision = 0;
    // 3 or 4: columns from decode units or a second source (unit mode);
    // anything else: the fixed column catalogue.
    int Decoder_Type = 0;
    CChipIdLookup* chipIdLookup = nullptr;
    bool loadAddressTraced = false;
    bool programDataReversed = false;  // program data bytes stored in reverse order
    bool isaLibraryPresent = false;
    std::string isaLibraryName;  // up to 255 characters
    std::uint32_t addressSize = 0;  // bytes
    std::uint32_t dataBusSize = 0;  // bytes
    std::uint32_t accessSizes[4] = {};
    bool readWriteTypePresent = false;
    bool dataTracePresent = false;  // read and write addresses, values and sizes
    std::uint32_t memoryValueSize = 0;  // bytes
    OptionalColumn targetState;
    OptionalColumn memoryCacheEvent;
    OptionalColumn externalEvent;
    OptionalColumn stallCycleData;
    OptionalColumn predicateInformation;
    OptionalColumn streamingEngineEvent;
    std::map<std::string, std::string> textProperties;
    std::string cpuName;

    // The family id of a host CPU id: DSP cores are known by their family's
    // id (host_cpu_ids.h), every other id stands for itself.
    static std::uint32_t GetFamilyId(std::uint32_t cpuId);
};

// The CPU's trace-bus id: "DEV_CHAR_ATB_ID" of its entry in the
// chip-identification object, read as one hexadecimal number. None when the
// CPU has no lookup or entry, or the text does not parse.
std::optional<std::uint32_t> FindAtbId(const CpuInfo& cpu);

inline bool IsUnitMode(const CpuInfo& cpu)
{
    return cpu.Decoder_Type == kDecoderTypeUnits || cpu.Decoder_Type == kDecoderTypeSecondSource;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
