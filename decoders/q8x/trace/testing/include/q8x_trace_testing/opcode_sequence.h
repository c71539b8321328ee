// Streams of vector-DSP trace opcodes for the tests, tools and benchmarks of
// the protocol decode: the simulation's builder, under the names the tests
// use.
#pragma once

#include "emu_tgt_link_simulation/vector_dsp_trace_encoders.h"

namespace q8xtesting {

using EmuTgtLinkSimulation::Bytes;
using EmuTgtLinkSimulation::LowBytes;
using EmuTgtLinkSimulation::OpcodeSequence;

}  // namespace q8xtesting
