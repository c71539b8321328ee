// The DSP core's trace unit as its tests see it on a simulated core: at
// 0x01BC0000 on the core's page 0, with the module id word that the trace
// module driver checks when it opens.
#pragma once

#include <cstdint>
#include <string>

#include "EmuTgtLinkTesting.h"

namespace EvxTrace {
namespace SocTesting {

constexpr std::uint64_t kQ5TraceUnit = 0x01BC0000;
constexpr std::uint32_t kQ5DpPid = 0x02C;

// Writes the module id the DSP core's transmitter driver expects into the
// simulated core's trace unit, or another one.
inline bool IdentifyQ5TraceUnit(const std::string& coreProcessor, bool expected = true)
{
    return EmuTgtLinkTesting::Poke(coreProcessor.c_str(), 0, kQ5TraceUnit + kQ5DpPid, expected ? 0x040C : 0x0410);
}

}  // namespace SocTesting
}  // namespace EvxTrace
