// The TPIU: a CoreSight cell (DEVTYPE 0x11, part number 0x912) with its
// capability registers and its formatter. The formatter starts when FFCR is
// written with EnFTC set and StopFl clear, and stops when a flush completes
// while StopFl is set; a manual flush (FFCR bit 6) completes at once and the
// bit clears itself. FFSR shows the formatter stopped (bit 1) and a flush in
// progress (bit 0). The formatter stands stopped at first. The flush-in
// input can be wired to a trigger output of a CTI model (by its id): a
// channel event that the CTI's programming routes there flushes the
// formatter when FFCR flushes on flush-in, and stops it when FFCR stops on
// flush.
#pragma once

#include <memory>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

std::unique_ptr<Model> MakeTpiu(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
