// The sink of the decoders: every decoded sample and event, in time order,
// from one thread at a time. The stand-alone library writes them to CSV
// files, the IDE-hosted one hands them to its host.
#pragma once

#include <cstdint>

namespace Joulemark {

// The slots are in this order, the destructor last; never reorder, insert or
// remove one.
class IDataNotifierWrapper {
public:
    // Time in ms, voltage in mV, current in nA, energy since the start in
    // units of 0.1 uJ.
    virtual void OnEnergySample(double time, double voltage, double current, double energy) = 0;
    // A program counter while the target is active.
    virtual void OnPc(double time, uint32_t pc) = 0;
    // A program counter with its power state (1 active, 3 low power).
    virtual void OnPcState(double time, uint32_t pc, uint32_t state) = 0;
    // One state word of a low-power-radio target.
    virtual void OnDigitalWord(double time, uint64_t word) = 0;
    // The probe stopped at its current limit in mA (0: none reported).
    virtual void OnOverCurrent(uint32_t limit) = 0;
    virtual void OnBadData() = 0;
    // Once, before the first sample: technology 1 is a low-power-radio
    // target; state format 0 program counter and power state, 1 the radio's
    // digital word, any other value no state.
    virtual void Configure(uint32_t technology, uint32_t stateFormat) = 0;
    virtual void OnTriggerOff(double time) = 0;
    virtual ~IDataNotifierWrapper() = default;
};

}  // namespace Joulemark
