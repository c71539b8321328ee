/*
 * Sets hardware breakpoints on halfwords in the code region, letting two breakpoints in one word
 * share a comparator. The base class does all the work, and the derived constructors supply just
 * the register names and whether a remap register exists. The comparator count is read on the
 * first add; after that, per-comparator lower and upper flags record what is held. A count of
 * active breakpoints switches the unit on with the first and off with the last.
 */
#include "arm_v7m_fpb.h"

#include <stdexcept>
#include <string>

#include "arm_debug_results.h"

namespace {

constexpr uint32_t kFpbResourceType = 5;
constexpr uint32_t kMaximumComparators = 127;  // NUM_CODE is 7 bits wide
constexpr uint32_t kComparatorStride = 4;
constexpr uint32_t kFirstComparatorOffset = 0x008;

// FP_CTRL: KEY must be set for ENABLE to be written.
constexpr uint32_t kControlKeyAndEnable = 3;
constexpr uint32_t kControlKeyOnly = 2;

constexpr uint32_t kCodeRegionLast = 0x1FFFFFFF;
constexpr uint32_t kComparatorAddress = 0x1FFFFFFC;
constexpr uint32_t kComparatorEnable = 1;
constexpr uint32_t kReplaceLower = 0x40000000;
constexpr uint32_t kReplaceUpper = 0x80000000;
constexpr uint32_t kReplaceBoth = 0xC0000000;

// A mask, not a bit number: it selects address bit 1, which tells the upper halfword of a word
// from the lower.
constexpr uint32_t kUpperHalfAddressBit = 2;
constexpr uint32_t kIdUpperHalf = 1u << 20;
constexpr uint32_t kIdReservedBits = 3u << 16;
constexpr uint32_t kIdComparatorNumber = 0x7F;

// A control value of 0x1020 gives 1 << 4 | 2 = 18 comparators.
uint32_t code_comparators(uint32_t control)
{
    // NUM_CODE: bits 14:12 above bits 7:4.
    return ((control >> 12) & 0x7) << 4 | ((control >> 4) & 0xF);
}

}  // namespace

// Register ids are consecutive, so the first comparator is id 3 with a remap register and id 2
// without one. All 127 possible comparators are mapped because the real number is not known until
// discover() has read the control register.
arm_fpb_base::arm_fpb_base(TargetAccess_t* target_access, uint32_t fpb_type, uint64_t base_address,
                           const char* control_name, const char* remap_name, const char* comparator_prefix)
    : arm_mapped_resource(target_access, kFpbResourceType, false, base_address), fpb_type(fpb_type), control_id(1)
{
    map_register(control_id, control_name, 0x000);
    comparator0_id = control_id + 1;
    if (remap_name != nullptr) {
        map_register(comparator0_id++, remap_name, 0x004);
    }
    for (uint32_t number = 0; number < kMaximumComparators; ++number) {
        map_register(comparator0_id + number, comparator_prefix + std::to_string(number),
                     kFirstComparatorOffset + kComparatorStride * number);
    }
}

int arm_fpb_base::discover()
{
    uint32_t control = 0;
    if (const int result = read_register(control_id, &control)) {
        return result;
    }
    // Starts with empty records, so add_breakpoint runs this just once, guarded by discovered; a
    // repeat would forget the breakpoints held.
    comparators.assign(code_comparators(control), comparator{});
    discovered = true;
    return ARM_DEBUG_OK;
}

int arm_fpb_base::write_comparator(uint32_t number, uint32_t value)
{
    return write_register(comparator0_id + number, value);
}

int arm_fpb_base::add_breakpoint(const arm_debug_fpb_breakpoint_config_t* config, arm_debug_resource_t* id)
{
    if (config == nullptr || id == nullptr) {
        throw std::invalid_argument("arm_debug_fpb_breakpoint_config_t or arm_debug_resource_t pointer was NULL");
    }
    // The size is checked but does not affect the comparator value: a breakpoint covers the
    // halfword at its address, for 32-bit instructions too.
    if ((config->size != 16 && config->size != 32) || config->address > kCodeRegionLast) {
        return ARM_DEBUG_BAD_PARAMETER;
    }
    if (!discovered) {
        if (const int result = discover()) {
            return result;
        }
    }
    const bool upper = (config->address & kUpperHalfAddressBit) != 0;
    const uint32_t word_address = config->address & ~3u;

    // A comparator that holds the other halfword of the same word takes this
    // one too. One that already holds this halfword is left alone: sharing it
    // would tie two breakpoints to one flag.
    uint32_t number = 0;
    bool shared = false;
    for (; number < comparators.size(); ++number) {
        // With 0x100 held, adding 0x102 shares its comparator. Adding 0x102 again finds both
        // halves taken and goes on to a free comparator.
        const comparator& candidate = comparators[number];
        if ((candidate.lower || candidate.upper) && candidate.word_address == word_address &&
            !(upper ? candidate.upper : candidate.lower)) {
            shared = true;
            break;
        }
    }
    if (!shared) {
        for (number = 0; number < comparators.size(); ++number) {
            if (!comparators[number].lower && !comparators[number].upper) {
                break;
            }
        }
        if (number == comparators.size()) {
            return ARM_DEBUG_FPB_COMPARATORS_IN_USE;
        }
    }

    // The count is raised further down, after the comparator write. If that write fails for the
    // first breakpoint, the next add enables the unit again.
    if (active_breakpoints == 0) {
        if (const int result = write_register(control_id, kControlKeyAndEnable)) {
            return result;
        }
    }
    // Sharing has to write both halves, since the register is replaced as a whole. For 0x102 alone
    // the value is 0x80000101; joined with 0x100 it is 0xC0000101.
    const uint32_t replace = shared ? kReplaceBoth : upper ? kReplaceUpper : kReplaceLower;
    if (const int result =
            write_comparator(number, (config->address & kComparatorAddress) | kComparatorEnable | replace)) {
        return result;
    }
    comparator& taken = comparators[number];
    (upper ? taken.upper : taken.lower) = true;
    taken.word_address = word_address;
    ++active_breakpoints;
    *id = kFpbResourceType << 28 | (config->address & kUpperHalfAddressBit) << 19 | number;
    return ARM_DEBUG_OK;
}

int arm_fpb_base::remove_breakpoint(arm_debug_resource_t id)
{
    // The number is checked against the comparator count before it is used as an index, and the
    // flag for the named half has to be set, so an id cannot be removed twice in a row.
    const uint32_t number = id & kIdComparatorNumber;
    const bool upper = (id & kIdUpperHalf) != 0;
    if (!owns_register_id(id) || (id & kIdReservedBits) != 0 || number >= comparators.size() ||
        !(upper ? comparators[number].upper : comparators[number].lower)) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    comparator& held = comparators[number];
    // The other half is still in use, so the comparator is rewritten for it alone: removing 0x102
    // from the pair above leaves 0x40000101. Flags change after the write succeeds, so a failed
    // removal can be tried again.
    if (upper ? held.lower : held.upper) {
        const uint32_t kept = upper ? kReplaceLower : kReplaceUpper;
        if (const int result = write_comparator(number, kept | held.word_address | kComparatorEnable)) {
            return result;
        }
        (upper ? held.upper : held.lower) = false;
    } else {
        if (const int result = write_comparator(number, 0)) {
            return result;
        }
        held = comparator{};
    }
    // Writing KEY without ENABLE turns the whole unit off once nothing is held. The breakpoint is
    // already released by then, even if this write fails.
    if (--active_breakpoints == 0) {
        return write_register(control_id, kControlKeyOnly);
    }
    return ARM_DEBUG_OK;
}

arm_v7m_fpb::arm_v7m_fpb(TargetAccess_t* target_access, uint32_t fpb_type, uint64_t base_address)
    : arm_fpb_base(target_access, fpb_type, base_address, "FP_CTRL", "FP_REMAP", "FP_COMP")
{
}

arm_v8m_fpb::arm_v8m_fpb(TargetAccess_t* target_access, uint32_t fpb_type, uint64_t base_address)
    : arm_fpb_base(target_access, fpb_type, base_address, "FP_CTRL", "FP_REMAP", "FP_COMP")
{
}

// The null remap name makes the base class skip that register, so comparator ids start at 2,
// though their offsets still start at 0x008.
arm_v6m_bpu::arm_v6m_bpu(TargetAccess_t* target_access, uint32_t fpb_type, uint64_t base_address)
    : arm_fpb_base(target_access, fpb_type, base_address, "BP_CTRL", nullptr, "BP_COMP")
{
}
