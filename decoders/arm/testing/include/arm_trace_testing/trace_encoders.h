// Arm program-flow trace for tests: the simulation's packet encoders
// (ETMv4, PTM, ETMv3) under the names the tests use, and the settings their
// streams are decoded with.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "emu_tgt_link_simulation/arm_trace_encoders.h"

namespace ArmTraceTesting {

using EmuTgtLinkSimulation::Etmv3Encoder;
using EmuTgtLinkSimulation::Etmv4Encoder;
using EmuTgtLinkSimulation::PacketStream;
using EmuTgtLinkSimulation::PtmEncoder;

enum class Protocol { Etmv3, Ptm, Etmv4 };

// The configuration-manager settings ("Protocol" and the trace unit's
// registers) the streams above are decoded with; cycle counting applies to
// ETMv4 only.
std::vector<std::pair<std::string, std::uint32_t>> CoresightSettings(Protocol protocol, bool cycleCounting);

// The trace id the settings use, given as the CPU's ATB id.
constexpr std::uint32_t kTraceId = 0x10;

}  // namespace ArmTraceTesting
