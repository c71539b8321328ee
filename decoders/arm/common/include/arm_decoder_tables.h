// What the Arm decoder libraries (CoresightDecoder, CortexDecoder) hand the
// decoder framework through their hooks (decoder_library_hooks.h): the CPU
// rows of their tables, their error table and their status texts.
#pragma once

#include <cstdint>

#include "cpu_info.h"
#include "decoder_library_hooks.h"
#include "status_text_set.h"

namespace Qx {
namespace Kel {
namespace Trace {

// Which library's CPU table: both hold the three Arm rows and the default
// row; only Cortex holds the two low-power DSP rows, which name an
// instruction-set information library.
enum class ArmCpuTable { Coresight, Cortex };

// Fills a new CPU info (every field zero, false or empty) from the table's
// row for the family id (CpuInfo::GetFamilyId), or from the default row: the
// family id and revision, then only the fields the row names.
void FillArmCpuRow(CpuInfo& info, std::uint32_t familyId, std::uint32_t revision, ArmCpuTable table);

// Codes 0 to 63; any other code reads as code 1.
DecoderErrorTable ArmErrorTable();

// The standard status texts with the Arm fields: the trace trigger (bit 9),
// the Arm exception number (bits 20-23), the flow events (bits 24-27).
const StatusTextSet& ArmStatusTextSet();

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
