/*
 * Drives the register block of one precise breakpoint. The constructor works out the names and
 * offsets once, and every later access goes through write or read_control. state_ decides which
 * calls touch the target, while control_ keeps the control value last sent by enable_bp or
 * disable_bp, which rearm sends again without reading the register. After a halt, is_hit is asked
 * first and rearm follows.
 */
#include "precise_bp.h"

#include <utility>

#include "evx_common/evx_results.h"
#include "evx_common/resource_kinds.h"

namespace q9_evx {

using namespace evx_common;

namespace {

// The block's registers: name suffix and offset within a breakpoint's
// 0x80-byte slot of the precise-breakpoint block.
struct block_row {
    const char* suffix;
    std::uint32_t offset;
};

// Indexed by block_register, so the rows must keep the order of that enum; the static_assert in
// the constructor checks only their number.
constexpr block_row kBlock[] = {
    {"_CNTL", 0x100},  {"_CTXT0", 0x108}, {"_CTXT1", 0x10C},  {"_CTXT2", 0x110},
    {"_ADDR0", 0x118}, {"_ADDR1", 0x11C}, {"_AMASK0", 0x120}, {"_AMASK1", 0x124},
};
constexpr std::uint32_t kSlotBytes = 0x80;

// Control register bits.
constexpr std::uint32_t kEnable = 0x1;
constexpr std::uint32_t kDefined = 0x2;
constexpr std::uint32_t kArmed = 0x8;
constexpr std::uint32_t kAddressMatch = 0x20;
constexpr std::uint32_t kContextMatch = 0x40;
constexpr std::uint32_t kLowByteMatch = 0x80;
constexpr std::uint32_t kHighFieldMatch = 0x100;
constexpr std::uint32_t kHit = kEnable | kDefined | kArmed;
constexpr unsigned kCountShift = 12;
constexpr std::uint32_t kCountBits = 0xFFFFF;

}  // namespace

precise_bp::precise_bp(std::int32_t id, bool has_counter, TargetAccess_t* register_access,
                       TargetAccess_t* memory_access, std::uint64_t base)
    : evx_resource_base(id, register_access, memory_access, base), has_counter_(has_counter)
{
    static_assert(sizeof(kBlock) / sizeof(kBlock[0]) == block_size, "one row per register of the block");
    for (int which = 0; which < block_size; ++which) {
        make_register_name("DBG_HWBP_", id, kBlock[which].suffix, names_[which]);
        // _ADDR0 of breakpoint 1 lies at 0x80 + 0x118 = 0x198 from the block base.
        offsets_[which] = kSlotBytes * static_cast<std::uint32_t>(id) + kBlock[which].offset;
    }
}

std::int32_t precise_bp::resource_kind() const
{
    return resource_kind_precise_bp;
}

// The match registers are written before the control register, so the breakpoint is not defined
// and armed over a half-written comparison. A write that fails on the way returns with state_
// still free, so the call can be repeated.
std::int32_t precise_bp::set_bp_ex(bool match_address, std::uint64_t address, std::uint64_t mask, bool match_context,
                                   std::uint32_t context0, std::uint32_t context1, bool match_low_byte,
                                   std::uint32_t low_byte, bool match_high_field, std::uint32_t high_field,
                                   std::uint32_t count, std::int32_t job)
{
    if (state_ != resource_free || (count != 0 && !has_counter_)) {
        return evx_precise_hwbp_error;
    }
    std::uint32_t control = 0;
    std::int32_t result = evx_ok;
    if (match_address) {
        const std::pair<block_register, std::uint32_t> words[] = {
            {addr0, static_cast<std::uint32_t>(address)},
            {addr1, static_cast<std::uint32_t>(address >> 32)},
            {amask0, static_cast<std::uint32_t>(mask)},
            {amask1, static_cast<std::uint32_t>(mask >> 32)},
        };
        for (const auto& [which, value] : words) {
            if ((result = write(which, value)) != evx_ok) {
                return result;
            }
        }
        control |= kAddressMatch;
    }
    if (match_context) {
        if ((result = write(ctxt0, context0)) != evx_ok || (result = write(ctxt1, context1)) != evx_ok) {
            return result;
        }
        control |= kContextMatch;
    }
    std::uint32_t context2 = 0;
    if (match_low_byte) {
        context2 |= low_byte & 0xFF;
        control |= kLowByteMatch;
    }
    if (match_high_field) {
        // Six bits, placed above the low byte: a high field of 0x2A becomes 0x2A00.
        context2 |= (high_field & 0x3F) << 8;
        control |= kHighFieldMatch;
    }
    // Written even when neither field is matched, which clears what an earlier definition left
    // there. The address and the other context registers are left alone when unused.
    if ((result = write(ctxt2, context2)) != evx_ok) {
        return result;
    }
    // set_bp with count 5 gives 0x20 | 0x5000 | 0x2 | 0x8 = 0x502A here, still without the enable
    // bit; enable_bp then writes 0x502B.
    control |= ((count & kCountBits) << kCountShift) | kDefined | kArmed;
    if ((result = write(cntl, control)) != evx_ok) {
        return result;
    }
    // enable_bp raises this to programmed when its write succeeds.
    state_ = resource_allocated;
    result = enable_bp(control);
    if (result != evx_ok) {
        // Not left allocated without a job, where only a removal of every
        // job would find it again.
        state_ = resource_free;
        job_ = -1;
        return result;
    }
    job_ = job;
    return evx_ok;
}

std::int32_t precise_bp::set_bp(std::uint64_t address, std::uint32_t count, std::int32_t job)
{
    return set_bp_ex(true, address, 0xFFFFFFFFFFFFFFFFull, false, 0, 0, false, 0, false, 0, count, job);
}

// Does not look at state_; the callers do that. control_ takes the new value before the write, so
// after a failure it holds what was attempted.
std::int32_t precise_bp::enable_bp(std::uint32_t control)
{
    control_ = control | kEnable;
    const std::int32_t result = write(cntl, control_);
    if (result == evx_ok) {
        state_ = resource_programmed;
    }
    return result;
}

std::int32_t precise_bp::reenable_bp()
{
    if (state_ == resource_free) {
        return evx_ok;
    }
    // Starting from the register as it reads keeps the match bits and the count without storing
    // the definition anywhere else.
    std::uint32_t control = 0;
    const std::int32_t result = read_control(&control);
    return result != evx_ok ? result : enable_bp(control);
}

std::int32_t precise_bp::disable_bp()
{
    // A free or already disabled breakpoint needs no access and counts as success.
    if (state_ != resource_programmed) {
        return evx_ok;
    }
    std::uint32_t control = 0;
    std::int32_t result = read_control(&control);
    if (result != evx_ok) {
        return result;
    }
    control_ = control & ~kEnable;
    result = write(cntl, control_);
    if (result == evx_ok) {
        state_ = resource_allocated;
    }
    return result;
}

std::int32_t precise_bp::release_bp()
{
    if (state_ == resource_free) {
        return evx_ok;
    }
    // If disabling fails, the job and the state stay, so the breakpoint is not handed out while it
    // may still be enabled, and the release can be tried again.
    const std::int32_t result = disable_bp();
    if (result == evx_ok) {
        job_ = -1;
        state_ = resource_free;
    }
    return result;
}

bool precise_bp::is_hit()
{
    std::uint32_t control = 0;
    // All three bits are needed: 0x502B & 0xB is 0xB, while a disabled 0x502A gives 0xA and is no
    // hit.
    return read_control(&control) == evx_ok && (control & kHit) == kHit;
}

std::int32_t precise_bp::rearm()
{
    // Sends the whole cached value, so the match bits and the count field are written again along
    // with the armed bit.
    return write(cntl, control_ | kArmed);
}

std::int32_t precise_bp::write(block_register which, std::uint32_t value)
{
    return direct_mem_write(offsets_[which], value, names_[which].c_str());
}

std::int32_t precise_bp::read_control(std::uint32_t* value)
{
    return direct_mem_read(offsets_[cntl], value, names_[cntl].c_str());
}

}  // namespace q9_evx
