// The event-triggering unit of the DSP cores: its internal registers behind
// IAR_ADD and IAR_DAT, the counters' status flags and its ownership
// register, three words of a page that need not lie together.
#pragma once

#include <memory>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

std::unique_ptr<Model> MakeEvxUnit(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
