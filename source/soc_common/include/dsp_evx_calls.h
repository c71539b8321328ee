// The DSP cores' event-triggering drivers as the core targets of both SoC
// generations reach them: one function pointer per Q5_EVX_* / Q9_EVX_*
// function, in the order of the drivers' headers. Production uses the exported functions themselves
// (kQ5EvxExports, kQ9EvxExports); a test hands a target a table whose
// entries record or fail calls before they reach the driver.
#pragma once

#include "q5_evx.h"
#include "q9_evx.h"

namespace EvxTrace {
namespace SocCommon {

struct Q5EvxCalls {
    decltype(&Q5_EVX_open) open;
    decltype(&Q5_EVX_close) close;
    decltype(&Q5_EVX_define_state_event) define_state_event;
    decltype(&Q5_EVX_define_signal_event) define_signal_event;
    decltype(&Q5_EVX_define_counter_event) define_counter_event;
    decltype(&Q5_EVX_define_buscmp_event) define_buscmp_event;
    decltype(&Q5_EVX_define_expr) define_expr;
    decltype(&Q5_EVX_define_action) define_action;
    decltype(&Q5_EVX_define_job) define_job;
    decltype(&Q5_EVX_program_job) program_job;
    decltype(&Q5_EVX_enable_all_jobs) enable_all_jobs;
    decltype(&Q5_EVX_disable_all_jobs) disable_all_jobs;
    decltype(&Q5_EVX_add_job) add_job;
    decltype(&Q5_EVX_remove_job) remove_job;
    decltype(&Q5_EVX_remove_all_jobs) remove_all_jobs;
    decltype(&Q5_EVX_utility_read_counter) utility_read_counter;
    decltype(&Q5_EVX_utility_job_status) utility_job_status;
    decltype(&Q5_EVX_set_precise_bp) set_precise_bp;
    decltype(&Q5_EVX_is_precise_bp) is_precise_bp;
    decltype(&Q5_EVX_has_precise_bp) has_precise_bp;
    decltype(&Q5_EVX_destroy_descriptor) destroy_descriptor;
};

struct Q9EvxCalls {
    decltype(&Q9_EVX_open) open;
    decltype(&Q9_EVX_close) close;
    decltype(&Q9_EVX_define_state_event) define_state_event;
    decltype(&Q9_EVX_define_signal_event) define_signal_event;
    decltype(&Q9_EVX_define_counter_event) define_counter_event;
    decltype(&Q9_EVX_define_appctxt_event) define_appctxt_event;
    decltype(&Q9_EVX_define_buscmp_event) define_buscmp_event;
    decltype(&Q9_EVX_define_expr) define_expr;
    decltype(&Q9_EVX_define_action) define_action;
    decltype(&Q9_EVX_define_job) define_job;
    decltype(&Q9_EVX_program_job) program_job;
    decltype(&Q9_EVX_enable_all_jobs) enable_all_jobs;
    decltype(&Q9_EVX_disable_all_jobs) disable_all_jobs;
    decltype(&Q9_EVX_add_job) add_job;
    decltype(&Q9_EVX_remove_job) remove_job;
    decltype(&Q9_EVX_remove_all_jobs) remove_all_jobs;
    decltype(&Q9_EVX_utility_read_counter) utility_read_counter;
    decltype(&Q9_EVX_utility_job_status) utility_job_status;
    decltype(&Q9_EVX_set_precise_bp) set_precise_bp;
    decltype(&Q9_EVX_is_precise_bp) is_precise_bp;
    decltype(&Q9_EVX_has_precise_bp) has_precise_bp;
    decltype(&Q9_EVX_set_tend) set_tend;
    decltype(&Q9_EVX_clear_tend) clear_tend;
    decltype(&Q9_EVX_destroy_descriptor) destroy_descriptor;
};

inline constexpr Q5EvxCalls kQ5EvxExports = {
    Q5_EVX_open, Q5_EVX_close, Q5_EVX_define_state_event, Q5_EVX_define_signal_event,
    Q5_EVX_define_counter_event, Q5_EVX_define_buscmp_event, Q5_EVX_define_expr, Q5_EVX_define_action,
    Q5_EVX_define_job, Q5_EVX_program_job, Q5_EVX_enable_all_jobs, Q5_EVX_disable_all_jobs,
    Q5_EVX_add_job, Q5_EVX_remove_job, Q5_EVX_remove_all_jobs, Q5_EVX_utility_read_counter,
    Q5_EVX_utility_job_status, Q5_EVX_set_precise_bp, Q5_EVX_is_precise_bp, Q5_EVX_has_precise_bp,
    Q5_EVX_destroy_descriptor,
};

inline constexpr Q9EvxCalls kQ9EvxExports = {
    Q9_EVX_open, Q9_EVX_close, Q9_EVX_define_state_event, Q9_EVX_define_signal_event,
    Q9_EVX_define_counter_event, Q9_EVX_define_appctxt_event, Q9_EVX_define_buscmp_event, Q9_EVX_define_expr,
    Q9_EVX_define_action, Q9_EVX_define_job, Q9_EVX_program_job, Q9_EVX_enable_all_jobs,
    Q9_EVX_disable_all_jobs, Q9_EVX_add_job, Q9_EVX_remove_job, Q9_EVX_remove_all_jobs,
    Q9_EVX_utility_read_counter, Q9_EVX_utility_job_status, Q9_EVX_set_precise_bp, Q9_EVX_is_precise_bp,
    Q9_EVX_has_precise_bp, Q9_EVX_set_tend, Q9_EVX_clear_tend, Q9_EVX_destroy_descriptor,
};

}  // namespace SocCommon

// The third-generation platform's code names them as before.
namespace Corvane3 {
using SocCommon::kQ5EvxExports;
using SocCommon::kQ9EvxExports;
using SocCommon::Q5EvxCalls;
using SocCommon::Q9EvxCalls;
}  // namespace Corvane3

}  // namespace EvxTrace
