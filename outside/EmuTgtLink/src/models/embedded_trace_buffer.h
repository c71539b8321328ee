// The embedded trace buffer (XETB) of a DSP core of the second-generation
// SoC: a circular trace RAM behind its read and write pointers, its status
// and capture control, the formatter's status and control, and the
// identification words. RDP reads the depth; RRD reads the word at RRP and
// moves RRP on, wrapping at the end; a fill writes words at RWP the way the
// buffer captures them and sets STS bit 0 when the RAM wraps. CTL bit 0
// follows a write after a number of CTL reads, or never. A manual flush shows
// in FFSR for a number of FFSR reads. The CoreSight management registers,
// with the software lock, are the cell's. Attached by name, the buffer
// answers on a processor named for it: its registers by name, and the RAM
// as page-0 memory from the read pointer on.
#pragma once

#include <memory>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

std::unique_ptr<Model> MakeEmbeddedTraceBuffer(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
