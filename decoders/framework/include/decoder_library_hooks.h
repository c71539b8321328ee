// What each decoder library defines once, in one source file, for the
// framework compiled into it to find at link time. A library links the
// framework and itself as one group (qx_link_decoder_library in
// decoders/framework/CMakeLists.txt).
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {

class Decoder;
struct CpuDescriptor;
struct CpuInfo;
struct StatusTextSet;

// The library's numbered error texts, codes 0 to count - 1; code 1 is the
// text of a code out of range.
struct DecoderErrorTable {
    const char* const* texts;
    std::uint32_t count;
};

DecoderErrorTable DecoderLibraryErrorTable();

// The texts the library's column table gives trace status words
// (status_text_set.h): StandardStatusTextSet() unless its CPUs read some
// fields differently.
const StatusTextSet& DecoderLibraryStatusTexts();

// The CPU-info filler: fills a new CPU info (all fields zero, false or
// empty) with what the library knows of the CPU, from its CPU id (the
// family id is the framework's CpuInfo::GetFamilyId) and its silicon
// revision. The decoder then stores the chip-identification object and the
// CPU name itself.
void FillCpuInfo(const CpuDescriptor& cpu, CpuInfo& info);

// The library's sample manager for the CPU, or null when none can be made;
// DestroySampleManager frees one (null does nothing).
Decoder* CreateSampleManager(const CpuDescriptor* cpu);
void DestroySampleManager(Decoder* manager);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
