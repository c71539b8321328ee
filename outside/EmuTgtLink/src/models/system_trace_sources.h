// The system-trace sources that a trace route connects: the trace
// aggregator, which merges its masters' messages, the STM-500 macrocell,
// whose trace output feeds a trace buffer router, and the MIPI STM module.
#pragma once

#include <memory>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

std::unique_ptr<Model> MakeTraceAggregator(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeStm500(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeMipiStm(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
