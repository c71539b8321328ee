/*
 * Builds each preset as a mask of the count fields plus their values, then places it on a memory
 * word or in a named register. Counts are cut to their field's width before they are shifted, so
 * one that is too large wraps instead of spilling into its neighbour. The mask matters only to
 * InMemory; InRegister sets the value once.
 */
#include "arm_debug_testing/id_register_presets.h"

#include "EmuTgtLinkTesting.h"

namespace ArmDebugTesting {

namespace {

// A count held as count - 1 in the 4 bits from shift.
uint32_t CountField(uint32_t count, uint32_t shift)
{
    // Count 6 at shift 12 gives 0x5000. 16 is the largest count that fits, and 0 wraps to 0xF,
    // which reads as 16.
    return ((count - 1) & 0xF) << shift;
}

}  // namespace

std::unique_ptr<ReadOnlyBits> IdPreset::InMemory(const char* processor, uint16_t page, uint64_t address) const
{
    return std::make_unique<ReadOnlyBits>(processor, page, address, readOnly, value);
}

bool IdPreset::InRegister(const char* processor, const char* name) const
{
    return EmuTgtLinkTesting::SetRegister(processor, name, value);
}

IdPreset Armv7PmuControl(uint32_t eventCounters)
{
    return {0x1Fu << 11, (eventCounters & 0x1F) << 11};
}

IdPreset Armv8PmuConfiguration(uint32_t eventCounters, bool cycleCounter)
{
    return {0xFFu | 1u << 14, (eventCounters & 0xFF) | (cycleCounter ? 1u << 14 : 0)};
}

IdPreset Armv8DebugFeatures(uint32_t breakpoints, uint32_t watchpoints, uint32_t contextBreakpoints)
{
    // Counts 6, 4 and 2 give 0x10305000.
    return {0xF0F0F000, CountField(breakpoints, 12) | CountField(watchpoints, 20) | CountField(contextBreakpoints, 28)};
}

IdPreset Armv7DebugId(uint32_t breakpoints, uint32_t watchpoints, uint32_t contextBreakpoints)
{
    return {0xFFF00000, CountField(watchpoints, 28) | CountField(breakpoints, 24) | CountField(contextBreakpoints, 20)};
}

IdPreset Etmv4IdRegister4(const Etmv4Resources& resources)
{
    // The defaults of Etmv4Resources give 0x11170004.
    return {0xFFFF00FF, (resources.addressComparatorPairs & 0xF) | (resources.dataComparators & 0xF) << 4 |
                            (resources.selectorPairs & 0xF) << 16 | (resources.singleShotControls & 0xF) << 20 |
                            (resources.contextIdComparators & 0xF) << 24 | (resources.vmidComparators & 0xF) << 28};
}

IdPreset Etmv4IdRegister0(uint32_t events)
{
    return {0x3u << 10, ((events - 1) & 0x3) << 10};
}

}  // namespace ArmDebugTesting
