// The identification registers that the Cortex-R and Cortex-A debug units
// and trace units read at discovery, as presets of their count fields: on a word of memory,
// kept read-only by a ReadOnlyBits model, or as a named register of the
// simulated processor (which keeps what is written to it).
//
//     const auto pmcr = Armv7PmuControl(3).InMemory(kCpu, kPage, kPmuBase + 0xE04);
//     ASSERT_TRUE(Armv8DebugFeatures(6, 4, 2).InRegister(kCpu, "EDFR0"));
//     const auto trcidr0 = Etmv4IdRegister0(4).InMemory(kCpu, kPage, kTrcBase + 0x1E0);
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

// The resources an ETMv4 trace unit counts in TRCIDR4, as the fields hold
// them.
struct Etmv4Resources {
    uint32_t addressComparatorPairs = 4;  // NUMACPAIRS, 3:0
    uint32_t dataComparators = 0;         // NUMDVC, 7:4
    uint32_t selectorPairs = 7;           // NUMRSPAIR, 19:16: one pair fewer than the unit has
    uint32_t singleShotControls = 1;      // NUMSSCC, 23:20
    uint32_t contextIdComparators = 1;    // NUMCIDC, 27:24
    uint32_t vmidComparators = 1;         // NUMVMIDC, 31:28
};
IdPreset Etmv4IdRegister4(const Etmv4Resources& resources);
// TRCIDR0 of an ETMv4 trace unit: NUMEVENT (bits 11:10), the events minus one.
IdPreset Etmv4IdRegister0(uint32_t events);

}  // namespace ArmDebugTesting
