// The STP version 2 nibble writer of the simulation, the one the STM model
// emits its trace with, for the tests of the cells and routes.
#pragma once

#include "emu_tgt_link_simulation/stp_nibble_writer.h"

namespace IpTesting {

using StpNibbleWriter = EmuTgtLinkSimulation::StpNibbleWriter;

}  // namespace IpTesting
