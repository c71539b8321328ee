// Models of single words of the Arm debug units, each over one word of a
// page: bits that keep their preset, bits that do not take a write, a
// CoreSight software lock and an OS lock whose status word is elsewhere on
// the page, and a status bit that follows a bit of a control word.
#pragma once

#include <memory>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

std::unique_ptr<Model> MakeReadOnlyBits(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeWriteMask(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeCoreSightLock(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeStatusFollowsControl(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeOsLock(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
