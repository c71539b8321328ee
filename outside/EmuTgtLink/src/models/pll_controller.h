// The PLL controller whose divider outputs clock the SoC's debug cells (the
// trace port's export clock among them): its divider registers and the GO
// sequence that makes a divider change take.
#pragma once

#include <memory>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

std::unique_ptr<Model> MakePllController(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
