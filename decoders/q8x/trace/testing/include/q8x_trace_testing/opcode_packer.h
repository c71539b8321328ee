// The simulation's packer of vector-DSP trace opcodes into bytes, under the
// name the tests use.
#pragma once

#include "emu_tgt_link_simulation/vector_dsp_trace_encoders.h"

namespace q8xtesting {

using EmuTgtLinkSimulation::OpcodePacker;

}  // namespace q8xtesting
