// The system-trace sources that a trace route connects: the trace
// aggregator, which merges its masters' messages, the STM-500 macrocell,
// whose trace output feeds a trace buffer router, and the MIPI STM module.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

// The trace stream of a system trace macrocell, into which the SoC's
// hardware modules put their messages as masters of their own.
class SystemTraceStream {
public:
    virtual ~SystemTraceStream() = default;
    // A message of 32-bit words, each a 32-bit data packet, the last one
    // marked and timestamped; false when nothing leaves (trace off, no
    // sink, no words).
    virtual bool MessageWords(uint8_t master, uint16_t channel, const std::vector<uint32_t>& words) = 0;
};

std::unique_ptr<Model> MakeTraceAggregator(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeStm500(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeMipiStm(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
