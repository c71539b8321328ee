// The data trace formatters of the DSP cores, which pack their trace onto the
// trace bus: the formatter whose DTFCR grants ownership (bit 0) a number of
// reads after it is requested, or never; the VELL5 formatter's 16-bit
// IP_SYS_CNTL, which shares its word with the next halfword register; and
// the ADTF, a CoreSight cell (software lock, claim tags) with DTFCR, ATBID
// and its version in ID.
#pragma once

#include <memory>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

std::unique_ptr<Model> MakeDataTraceFormatter(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeVell5Formatter(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeAdtf(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
