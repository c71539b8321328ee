// A precise breakpoint of the vector-DSP core: it halts the core when an
// address (under a mask) and optionally a context match, breakpoints 0 and 1
// optionally after a count. Each breakpoint has a block of eight registers
// at 0x80 * id in the core's precise-breakpoint block, DBG_HWBP_<id>_...:
// _CNTL 0x100, _CTXT0 0x108, _CTXT1 0x10C, _CTXT2 0x110, _ADDR0 0x118,
// _ADDR1 0x11C, _AMASK0 0x120, _AMASK1 0x124.
//
// Control register bits: 0 enable, 1 defined, 3 armed (written 1 again to
// re-arm after a hit), 5 address match, 6 context match, 7 low context byte,
// 8 high context field, 31..12 count. A breakpoint is hit when bits 0, 1 and
// 3 all read 1.
//
// free (0) -> set_bp_ex -> enabled (3) -> disable_bp -> disabled (1) ->
// reenable_bp -> enabled (3) -> release_bp -> free (0). Breakpoints are never
// bound to descriptors: program, unprogram and release stay the base's, which
// do nothing.
#pragma once

#include <cstdint>
#include <string>

#include "evx_resource_base.h"

namespace q9_evx {

class precise_bp : public evx_resource_base {
public:
    // base: the core's precise-breakpoint block.
    precise_bp(std::int32_t id, bool has_counter, TargetAccess_t* register_access, TargetAccess_t* memory_access,
               std::uint64_t base);

    std::int32_t resource_kind() const override;

    // Defines and enables the breakpoint for the job: 18 when it is not
    // free or a count is asked of a breakpoint without counter. When the
    // enable fails the breakpoint is free again (its registers stay as
    // written) and the failure is the result.
    virtual std::int32_t set_bp_ex(bool match_address, std::uint64_t address, std::uint64_t mask, bool match_context,
                                   std::uint32_t context0, std::uint32_t context1, bool match_low_byte,
                                   std::uint32_t low_byte, bool match_high_field, std::uint32_t high_field,
                                   std::uint32_t count, std::int32_t job);
    // An exact address match.
    virtual std::int32_t set_bp(std::uint64_t address, std::uint32_t count, std::int32_t job);

    // Writes the control value with the enable bit.
    std::int32_t enable_bp(std::uint32_t control);
    // Enables again with the control register as it reads.
    std::int32_t reenable_bp();
    std::int32_t disable_bp();
    std::int32_t release_bp();
    // Whether the breakpoint halted the core; false when the control
    // register cannot be read.
    bool is_hit();
    // Arms the breakpoint again after a hit.
    std::int32_t rearm();
    bool has_counter() const { return has_counter_; }

    std::int32_t get_job() const { return job_; }
    std::uint32_t get_control() const { return control_; }

private:
    // The registers of the block, in the order of their names and offsets.
    enum block_register { cntl, ctxt0, ctxt1, ctxt2, addr0, addr1, amask0, amask1, block_size };

    std::int32_t write(block_register which, std::uint32_t value);
    std::int32_t read_control(std::uint32_t* value);

    std::int32_t job_ = -1;
    const bool has_counter_;
    std::string names_[block_size];
    std::uint32_t offsets_[block_size];
    std::uint32_t control_ = 0;
};

}  // namespace q9_evx
