// The global timestamp counter: its control register CNTCR (bit 0 enable,
// bit 1 halt on debug) as plain memory, preset at placement.
#pragma once

#include <memory>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

std::unique_ptr<Model> MakeGtc(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
