// The identification registers that the Cortex-R and Cortex-A debug units
// read at discovery, as presets of their count fields: on a word of memory,
// kept read-only by a ReadOnlyBits model, or as a named register of the
// simulated processor (which keeps what is written to it).
//
//     const auto pmcr = Armv7PmuControl(3).InMemory(kCpu, kPage, kPmuBase + 0xE04);
//     ASSERT_TRUE(Armv8DebugFeatures(6, 4, 2).InRegister(kCpu, "EDFR0"));
#pragma once

#include <cstdint>
#include <memory>

#include "arm_debug_testing/unit_models.h"

namespace ArmDebugTesting {

struct IdPreset {
    uint32_t readOnly;  // the count fields
    uint32_t value;

    std::unique_ptr<ReadOnlyBits> InMemory(const char* processor, uint16_t page, uint64_t address) const;
    bool InRegister(const char* processor, const char* name) const;
};

// PMCR of an Armv7 performance monitor: N, the event counters (bits 15:11).
IdPreset Armv7PmuControl(uint32_t eventCounters);
// PMCFGR of an Armv8 performance monitor: N (bits 7:0) and CC, the cycle
// counter (bit 14).
IdPreset Armv8PmuConfiguration(uint32_t eventCounters, bool cycleCounter);
// The unit counts of a core's debug block, each held as the count minus one
// in 4 bits; contextBreakpoints are the highest-numbered breakpoint units.
// EDFR0 of an Armv8 core: BRPs 15:12, WRPs 23:20, CTX_CMPs 31:28.
IdPreset Armv8DebugFeatures(uint32_t breakpoints, uint32_t watchpoints, uint32_t contextBreakpoints);
// DBGDIDR of an Armv7 core: WRPs 31:28, BRPs 27:24, CTX_CMPs 23:20.
IdPreset Armv7DebugId(uint32_t breakpoints, uint32_t watchpoints, uint32_t contextBreakpoints);

}  // namespace ArmDebugTesting
