// The system-trace masters of a trace aggregator that the targets program
// from a job: the bus-traffic monitor v2 probe and the ring-accelerator
// trace control.
#pragma once

#include <memory>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

std::unique_ptr<Model> MakeBwt2(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeRingAcc(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
