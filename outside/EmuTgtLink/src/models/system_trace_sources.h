// The system-trace sources that a trace route connects: the trace
// aggregator, which merges its masters' messages, and the STM-500
// macrocell, whose trace output feeds a trace buffer router.
#pragma once

#include <memory>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

std::unique_ptr<Model> MakeTraceAggregator(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeStm500(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
