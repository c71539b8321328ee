// What the resources of one analysis system share beyond their own images:
// registers that several resource objects program together, each owning a
// part, and what the Glacis unit's version register announced. The
// analysis system owns one of these and hands each resource that needs it a
// reference at construction, so that two CPUs' systems in one process never
// write each other's parts.
#pragma once

#include <array>
#include <cstdint>

#include "glacis_component.h"

namespace LumenArm {

// The roles of the Cortex-A performance monitor's registers, which the
// host names by core kind (cortex_a_counters.h gives the name sets).
enum PmuRole {
    kPmuControl,           // PMCR
    kPmuCountEnableSet,    // PMCNTENSET
    kPmuCountEnableClear,  // PMCNTENCLR
    kPmuOverflowStatus,    // PMOVSR
    kPmuCounterSelection,  // PMSELR
    kPmuCycleCount,        // PMCCNTR
    kPmuEventSelection,    // PMXEVTYPER
    kPmuEventCount,        // PMXEVCNTR
    kPmuUserEnable,        // PMUSERENR, never accessed
    kPmuRoleCount,
};
using PmuRegisterNames = std::array<const char*, kPmuRoleCount>;

struct AnalysisSystemState {
    // The trigger-control register: the 3-bit groups of the trigger
    // controls allocated, and the register's id, which is never looked up
    // by name.
    uint32_t triggerImage = 0;
    uint32_t triggerRegisterId = 0;

    // The ARM11 performance monitor control register "RCP15_PMNC", which
    // both counters write whole: each counter's event field, interrupt
    // enable and overflow flag; and the ids of it and of "ANAENBL".
    uint32_t pmncImage = 0;
    uint32_t pmncId = kNoRegisterId;
    uint32_t analysisEnableId = kNoRegisterId;

    // The Cortex-A performance monitor: the control register's image, the
    // counters enabled (bit n for counter n, bit 31 the cycle counter) and
    // the register names of the core kind (null until the counters are
    // made).
    uint32_t pmcrImage = 0;
    uint32_t enabledCounters = 0;
    PmuRegisterNames pmuNames{};

    // The Cortex-M "DWT_CTRL": the bits the DWT counters enable and those
    // the DWT event trace enables, each class setting and clearing only its
    // own; what is written is both together (DwtControlImage).
    uint32_t dwtCounterBits = 0;
    uint32_t dwtEventTraceBits = 0;
    uint32_t DwtControlImage() const { return dwtCounterBits | dwtEventTraceBits; }

    // The Glacis unit's version record, filled by the discovery: zero for a
    // system whose unit announced nothing, whatever another system read.
    GlacisVersion glacisVersion;
};

}  // namespace LumenArm
