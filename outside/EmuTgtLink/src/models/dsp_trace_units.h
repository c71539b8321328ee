// The trace units of the simulated DSP cores. The vector-DSP core's trace
// transmitter identifies itself, is claimed through its OWN word, keeps its
// control words, and when its export is enabled sends the trace of its
// core's run to its sink.
#pragma once

#include <cstdint>

#include "models/core_trace_unit.h"

namespace EmuTgtLinkSimulation {

// "q9-transmitter": parameters: none. Values: traceSink (the id of the
// model its trace goes to). Data: core (the global name of the processor
// whose PC the unit traces). Once its export is enabled, the core goes round
// the loop at its PC as many times as its instruction budget says, every
// branch taken, and the unit sends a sync point (an alignment and a PC sync
// at the PC, sync ids 1 to 255 and round again) first, again after every
// Q9_PER_CNT (0x0C) bytes of trace (0: none) and last, the taken branches
// eight a packet between them.
class Q9Transmitter : public CoreTraceUnit {
public:
    static constexpr uint32_t kPid = 0x00;
    static constexpr uint32_t kOwn = 0x04;
    static constexpr uint32_t kCntl = 0x08;
    static constexpr uint32_t kPerCnt = 0x0C;
    static constexpr uint32_t kExptCntl = 0x24;
    static constexpr uint32_t kExptAtid = 0x2C;

    explicit Q9Transmitter(const ModelPlacement& placement);

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override;
    bool HasWord(uint32_t offset) const override;

private:
    // Sends the core's run from its PC as it goes.
    void TraceRun(SimulatedTarget& core);
};

}  // namespace EmuTgtLinkSimulation
