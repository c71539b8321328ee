// The second-generation SoC's debug resource manager: the module id, the
// claim of the debug pin manager and the trace pins' control registers.
#pragma once

#include <memory>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

std::unique_ptr<Model>
MakeDebugResourceManager(const ModelPlacement &placement,
                         const ModelParameters &parameters);

} // namespace EmuTgtLinkSimulation
