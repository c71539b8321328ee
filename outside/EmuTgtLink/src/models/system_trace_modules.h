// The SoC's hardware system-trace modules that the debugger programs and
// starts: the bus-traffic monitor, the clock- and power-management
// profilers, the performance probe's statistics collector and the OCP
// watch-point of both register layouts. Each is plain words over its
// register block; its start write puts one message, as the module's master,
// into the stream of the board's STM.
#pragma once

#include <memory>
#include <string>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

// Whether the kind names one of these modules.
bool IsSystraceModuleKind(const std::string& kind);

// A new model of the module kind, with the master id of the parameter
// masterId (0 to 0xFF, 0 when absent); null for a kind that is no such
// module. Throws std::invalid_argument for a master id out of range.
std::unique_ptr<Model> MakeSystraceModule(const std::string& kind, const ModelPlacement& placement,
                                          const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
