// The decoder tests write STP version 2 nibble streams with the simulation's
// own writer, the one the STM model emits its trace with.
#pragma once

#include "emu_tgt_link_simulation/stp_nibble_writer.h"

namespace DecoderTesting {

using StpNibbleWriter = EmuTgtLinkSimulation::StpNibbleWriter;

}  // namespace DecoderTesting
