// The kinds of model the simulation can place, by name.
#pragma once

#include <memory>
#include <string>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

// A new model of the kind over the placement; null for an unknown kind.
// Throws std::invalid_argument for parameters the kind cannot take.
std::unique_ptr<Model> MakeModel(const std::string& kind, const ModelPlacement& placement,
                                 const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
