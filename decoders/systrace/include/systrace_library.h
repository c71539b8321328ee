// The system-trace decoder library's own half of the decoder framework's
// hooks (decoder_library_hooks.h): its error table and its CPU-info filler.
// The library's one hooks source file hands them to the framework.
#pragma once

#include "cpu_descriptor.h"
#include "cpu_info.h"
#include "decoder_library_hooks.h"

namespace Qx {
namespace Kel {
namespace Trace {

// Codes 0 to 72; the empty texts are unused codes.
DecoderErrorTable SystraceErrorTable();

// CPU id = the family id, silicon revision from the descriptor; access
// sizes 1, 2, 4 and 8, a 4-byte data bus, no optional columns, no load
// address, read/write type, reversed program data or ISA library; then the
// address size, memory value size and data trace by core.
void FillSystraceCpuInfo(const CpuDescriptor& cpu, CpuInfo& info);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
