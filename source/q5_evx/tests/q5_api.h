// The DSP core's exported functions as the API tests of both builds see them
// (evx_testing/api_fixture.h, evx_testing/api_cases.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "evx_testing/simulated_core.h"
#include "evx_testing/unit_model.h"
#include "q5_evx.h"
#include "q5_unit.h"
#include "target_access.h"

namespace q5_evx {

// The unit words that job_status reads after a halt; they must match the addresses in
// evx_system.cpp, or the driver would not find what report_halt stores.
constexpr std::uint64_t kDpEvt = 0x01BC0028;
constexpr std::uint64_t kDpPc = 0x01BC0030;

// Gathers the driver's types and exported functions under common names, so that a test written
// against those names can take the core as a type parameter. It holds no state; everything is
// static.
struct q5_api {
    using unit = q5_unit;
    using open_record = IpTargetAccess_t;
    using state_event = Q5EvxStateEvent;
    using bus_event = Q5EvxBusCmpEvent;
    using job_status = Q5EvxJobStatus;

    // Base 0 keeps the unit addresses absolute, so the driver reads exactly kDpPc and kDpEvt. The
    // record only points to the core's access bundle, so the core has to outlive the instance
    // opened with it.
    static open_record record(evx_testing::simulated_core& core) { return {&core.access(), 0}; }

    // These are pointers to the exported C functions, so calls through them take the same handle
    // and result code path as a client's.
    static constexpr auto open = Q5_EVX_open;
    static constexpr auto close = Q5_EVX_close;
    static constexpr auto define_state_event = Q5_EVX_define_state_event;
    static constexpr auto define_signal_event = Q5_EVX_define_signal_event;
    static constexpr auto define_counter_event = Q5_EVX_define_counter_event;
    static constexpr auto define_buscmp_event = Q5_EVX_define_buscmp_event;
    static constexpr auto define_expr = Q5_EVX_define_expr;
    static constexpr auto define_action = Q5_EVX_define_action;
    static constexpr auto define_job = Q5_EVX_define_job;
    static constexpr auto program_job = Q5_EVX_program_job;
    static constexpr auto enable_all_jobs = Q5_EVX_enable_all_jobs;
    static constexpr auto disable_all_jobs = Q5_EVX_disable_all_jobs;
    static constexpr auto add_job = Q5_EVX_add_job;
    static constexpr auto remove_job = Q5_EVX_remove_job;
    static constexpr auto remove_all_jobs = Q5_EVX_remove_all_jobs;
    static constexpr auto utility_read_counter = Q5_EVX_utility_read_counter;
    static constexpr auto utility_job_status = Q5_EVX_utility_job_status;
    static constexpr auto set_precise_bp = Q5_EVX_set_precise_bp;
    static constexpr auto is_precise_bp = Q5_EVX_is_precise_bp;
    static constexpr auto has_precise_bp = Q5_EVX_has_precise_bp;
    static constexpr auto destroy_descriptor = Q5_EVX_destroy_descriptor;

    // It has no function the vector-DSP core's API lacks.
    static std::vector<std::function<std::int32_t()>> own_calls(std::uint32_t) { return {}; }

    // The halt bit of DBGSTAT, the program counter and the event bit of
    // comparator 0 in the unit's words.
    static void report_halt(evx_testing::unit_model& unit, std::uint32_t pc)
    {
        // Bit 14 alone reports a halt by the unit; with bit 21 clear, job_status skips the precise
        // breakpoints and goes on to the two words below.
        unit.set_cpu_register("DBGSTAT", 1u << 14);
        unit.set_memory_word(kDpPc, pc);
        unit.set_memory_word(kDpEvt, 1u << 0);
    }

    static constexpr std::uint32_t ownership_bits = ~0u;
};

}  // namespace q5_evx
