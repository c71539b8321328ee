// The vector-DSP core's exported functions as the API tests of both builds
// see them (evx_testing/api_fixture.h, evx_testing/api_cases.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "evx_testing/simulated_core.h"
#include "evx_testing/unit_model.h"
#include "q5_evx.h"
#include "q9_evx.h"
#include "q9_unit.h"

namespace q9_evx {

constexpr std::uint64_t kDbgStat = kBreakpointBase + 0x14;

struct q9_api {
    using unit = q9_unit;
    using open_record = Q9EvxOpenParams;
    using state_event = Q9EvxStateEvent;
    using bus_event = Q9EvxBusCmpEvent;
    using job_status = Q9EvxJobStatus;

    static open_record record(evx_testing::simulated_core& core)
    {
        return {&core.access(), &core.access(), kBreakpointBase, kUnitBase, kTraceControlBase, 0};
    }

    static constexpr auto open = Q9_EVX_open;
    static constexpr auto close = Q9_EVX_close;
    static constexpr auto define_state_event = Q9_EVX_define_state_event;
    static constexpr auto define_signal_event = Q9_EVX_define_signal_event;
    static constexpr auto define_counter_event = Q9_EVX_define_counter_event;
    static constexpr auto define_buscmp_event = Q9_EVX_define_buscmp_event;
    static constexpr auto define_expr = Q9_EVX_define_expr;
    static constexpr auto define_action = Q9_EVX_define_action;
    static constexpr auto define_job = Q9_EVX_define_job;
    static constexpr auto program_job = Q9_EVX_program_job;
    static constexpr auto enable_all_jobs = Q9_EVX_enable_all_jobs;
    static constexpr auto disable_all_jobs = Q9_EVX_disable_all_jobs;
    static constexpr auto add_job = Q9_EVX_add_job;
    static constexpr auto remove_job = Q9_EVX_remove_job;
    static constexpr auto remove_all_jobs = Q9_EVX_remove_all_jobs;
    static constexpr auto utility_read_counter = Q9_EVX_utility_read_counter;
    static constexpr auto utility_job_status = Q9_EVX_utility_job_status;
    static constexpr auto set_precise_bp = Q9_EVX_set_precise_bp;
    static constexpr auto is_precise_bp = Q9_EVX_is_precise_bp;
    static constexpr auto has_precise_bp = Q9_EVX_has_precise_bp;
    static constexpr auto destroy_descriptor = Q9_EVX_destroy_descriptor;

    // The application-context events and the trace-end control.
    static std::vector<std::function<std::int32_t()>> own_calls(std::uint32_t handle)
    {
        return {
            [handle] {
                std::int32_t id = 0;
                const Q9EvxAppCtxtEvent context{};
                return Q9_EVX_define_appctxt_event(handle, &id, &context);
            },
            [handle] { return Q9_EVX_set_tend(handle); },
            [handle] { return Q9_EVX_clear_tend(handle); },
        };
    }

    // The halt bit of DBG_STAT, and comparator 0's event bit and the two
    // program-counter words in the unit's block.
    static void report_halt(evx_testing::unit_model& unit, std::uint32_t pc)
    {
        unit.set_memory_word(kDbgStat, 1u << 14);
        unit.set_memory_word(kUnitBase + 0x10, 1u);
        unit.set_memory_word(kUnitBase + 0x14, pc);
        unit.set_memory_word(kUnitBase + 0x18, 0);
    }

    // EVX_OWN's ownership state; its bit 0 counts for nothing (the claim
    // takes the state whatever it reads).
    static constexpr std::uint32_t ownership_bits = 0x6;
};

}  // namespace q9_evx
