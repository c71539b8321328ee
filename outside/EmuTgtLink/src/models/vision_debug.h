// The vision accelerator's debug logic: its capability, ownership and
// control registers and its hardware breakpoint and watchpoint units, which
// the accelerator's analysis system reaches by register name on the
// accelerator's own processor.
#pragma once

#include <memory>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

std::unique_ptr<Model> MakeVisionDebug(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
