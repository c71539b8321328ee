// A precise breakpoint of the DSP core: it halts the core at one program
// address, breakpoint 0 optionally after skipping the address a number of
// times. Each breakpoint has two CPU registers reached by name (HWBP<id> the
// address, HWBP<id>_CNT the skip count) and its enable bit id + 4 in the CPU
// register BRKEN that all four share.
//
// free (0) -> set_bp -> enabled (3) -> disable_bp -> disabled (1) ->
// enable_bp -> enabled (3) -> release_bp -> free (0). Breakpoints are never
// bound to descriptors: program, unprogram and release do nothing.
#pragma once

#include <cstdint>
#include <string>

#include "evx_resource_base.h"

namespace q5_evx {

class precise_bp : public evx_resource_base {
public:
    precise_bp(std::int32_t id, bool has_counter, TargetAccess_t* access, std::uint64_t base);

    std::int32_t resource_kind() const override;
    std::int32_t program(internal_config_descriptor* head) override;
    std::int32_t unprogram(internal_config_descriptor* head) override;
    std::int32_t release(internal_config_descriptor* head) override;

    // Defines and enables the breakpoint for the job: 18 when it is not
    // free, 24 for a skip on a breakpoint without counter. When the enable
    // fails the breakpoint is free again (its registers stay as written) and
    // the failure is the result.
    virtual std::int32_t set_bp(std::uint32_t address, std::uint32_t skip, std::int32_t job);

    std::int32_t enable_bp();
    std::int32_t disable_bp();
    std::int32_t release_bp();
    // Reloads the skip count after a reported hit.
    std::int32_t rearm_count();
    bool has_counter() const { return has_counter_; }

    std::int32_t get_job() const { return job_; }
    std::uint32_t get_address() const { return address_; }

private:
    // Sets or clears this breakpoint's bit of BRKEN.
    std::int32_t write_enable_bit(bool on);

    std::int32_t job_ = -1;
    const bool has_counter_;
    std::string address_register_;
    std::string count_register_;
    std::uint32_t address_ = 0;
    std::uint32_t skip_ = 0;
};

}  // namespace q5_evx
