// Result codes of the event-triggering drivers: the codes of the shared
// driver result table (ip_driver_error.h) that these drivers give, named
// after their texts.
#pragma once

#include <cstdint>

namespace evx_common {

enum evx_result : std::int32_t {
    evx_ok = 0,
    evx_bad_parameter = 2,
    evx_read_failure = 4,
    evx_write_failure = 5,
    evx_allocation_error = 7,
    evx_ownership_error = 8,
    evx_null_descriptor = 17,
    evx_precise_hwbp_error = 18,
    evx_state_event_error = 19,
    evx_signal_event_error = 20,
    evx_counter_event_error = 21,
    evx_bus_event_error = 22,
    evx_expression_error = 23,
    evx_action_error = 24,
    evx_missing_parameter = 25,
    evx_invalid_parameter = 26,
    evx_invalid_job = 27,
    evx_access_error = 28,
    evx_invalid_handle = 29,
    evx_register_write_error = 30,
    evx_claim_error = 31,
};

}  // namespace evx_common
