// The record that tells which CPU a trace belongs to: core targets fill it
// (the device's CpuInfo_t), the channel server hands it out, and the pipe
// factories, configuration managers and decoders take it. It crosses library
// boundaries by pointer, so its fields keep this order and width.
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {

struct CpuDescriptor {
    const char* name = nullptr;
    std::uint32_t cpuId = 0;
    // Left 0 by the core targets.
    std::uint32_t reserved = 0;
    // Bits 31 to 22 of the processor's identification word.
    std::uint32_t family = 0;
    // Bits 21 to 10; the pipe factories read it as the CPU's subfamily.
    std::uint32_t subfamily = 0;
    // Bits 9 to 3.
    std::uint32_t revision = 0;
    std::uint32_t extra = 0;
    // 5 when the target adapter supplied the processor, else 0. Decoders and
    // configuration managers read this word as the silicon revision.
    std::uint32_t kind = 0;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace EvxTrace {

// The name the platform device and the session devices give the record.
using CpuInfo_t = Qx::Kel::Trace::CpuDescriptor;

}  // namespace EvxTrace
