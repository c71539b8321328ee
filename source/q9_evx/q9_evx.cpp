// The exported Q9_EVX_* functions over the list of open instances; the
// functions themselves are written once for both builds
// (evx_common/evx_api.h).
#include "q9_evx.h"

#include <memory>

#include "evx_common/evx_api.h"
#include "evx_system.h"
#include "evx_system_list.h"
#include "target_access.h"

namespace q9_evx {

namespace {

// The list is created on the first call and deliberately never deleted: the static is only a
// reference, so no destructor runs at process exit and code that runs late can still look up
// handles.
evx_common::handle_list<evx_system>& open_systems()
{
    static evx_common::handle_list<evx_system>& list = *new evx_common::handle_list<evx_system>(evx_system_list());
    return list;
}

}  // namespace

// The instance of the handle, or none.
evx_system* get_evx_system(std::int32_t handle)
{
    const evx_common::api_site site = EVX_API_SITE();
    evx_common::api_log_entry(site);
    evx_system* found = open_systems().find(handle);
    // Logged before the caller sees it, so a handle without an instance leaves its trace in the
    // log too.
    evx_common::api_log_system_address(site, found);
    return found;
}

// Deletes every instance of the handle; 29 when there was none.
std::int32_t remove_evx_system(std::int32_t handle)
{
    evx_common::api_log_entry(EVX_API_SITE());
    // Turns the yes or no of the list into a result code.
    return open_systems().remove(handle) ? evx_common::evx_ok : evx_common::evx_invalid_handle;
}

namespace {

using api = evx_common::api_functions<evx_system, open_systems, get_evx_system, remove_evx_system>;

}  // namespace

}  // namespace q9_evx

using q9_evx::api;

// The lambda is the only part of opening that is specific to this core: it receives the handle
// number and the parameter record and builds the instance from them. The bundles pass through as
// plain pointers, so the caller must keep them alive as long as the instance uses them.
int32_t Q9_EVX_open(uint32_t* handle, const Q9EvxOpenParams* params)
{
    return api::open(EVX_API_SITE(), handle, params, [](int32_t number, const Q9EvxOpenParams& record) {
        return std::make_unique<q9_evx::evx_system>(number, record.register_access, record.memory_access,
                                                    record.breakpoint_base, record.unit_base,
                                                    record.trace_control_base);
    });
}

int32_t Q9_EVX_close(uint32_t handle)
{
    return api::close(EVX_API_SITE(), handle);
}

// The record type is the one system_build names as state_record, so the two have to change
// together.
int32_t Q9_EVX_define_state_event(uint32_t handle, int32_t* id, const Q9EvxStateEvent* event, int32_t state)
{
    return api::define_state_event(EVX_API_SITE(), handle, id, event, state);
}

int32_t Q9_EVX_define_signal_event(uint32_t handle, int32_t* id, int32_t previous_id, const Q5EvxSignalEvent* event)
{
    return api::define_signal_event(EVX_API_SITE(), handle, id, previous_id, event);
}

int32_t Q9_EVX_define_counter_event(uint32_t handle, int32_t* id, const Q5EvxCounterEvent* event, uint32_t* index)
{
    return api::define_counter_event(EVX_API_SITE(), handle, id, event, index);
}

int32_t Q9_EVX_define_appctxt_event(uint32_t handle, int32_t* id, const Q9EvxAppCtxtEvent* event)
{
    return api::call(EVX_API_SITE(), {"Unable to define appctxt event", nullptr}, handle, 0,
                     [&](q9_evx::evx_system& system) {
                         // A null event is answered here and leaves id untouched, whereas
                         // evx_system::define_appctxt_event would set it to -1. A null id is left
                         // for that method to refuse. The braces give both arms of the conditional
                         // the type int32_t.
                         return event == nullptr ? int32_t{evx_common::evx_missing_parameter}
                                                 : system.define_appctxt_event(id, event);
                     });
}

// Context events end in the same define_buscmp_event of the instance, with a record filled in for
// them.
int32_t Q9_EVX_define_buscmp_event(uint32_t handle, int32_t* id, const Q9EvxBusCmpEvent* event)
{
    return api::define_buscmp_event(EVX_API_SITE(), handle, id, event);
}

int32_t Q9_EVX_define_expr(uint32_t handle, int32_t* id, uint32_t operation, int32_t left_id, int32_t right_id)
{
    return api::define_expr(EVX_API_SITE(), handle, id, operation, left_id, right_id);
}

int32_t Q9_EVX_define_action(uint32_t handle, int32_t* id, int32_t action, int32_t argument_id)
{
    return api::define_action(EVX_API_SITE(), handle, id, action, argument_id);
}

int32_t Q9_EVX_define_job(uint32_t handle, int32_t id, int32_t job)
{
    return api::define_job(EVX_API_SITE(), handle, id, job);
}

// Since system_build has no enable step, programming a job is also what claims the unit.
int32_t Q9_EVX_program_job(uint32_t handle, int32_t job)
{
    return api::program_job(EVX_API_SITE(), handle, job);
}

int32_t Q9_EVX_enable_all_jobs(uint32_t handle)
{
    return api::enable_all_jobs(EVX_API_SITE(), handle);
}

int32_t Q9_EVX_disable_all_jobs(uint32_t handle)
{
    return api::disable_all_jobs(EVX_API_SITE(), handle);
}

int32_t Q9_EVX_add_job(uint32_t handle, int32_t* job)
{
    return api::add_job(EVX_API_SITE(), handle, job);
}

int32_t Q9_EVX_remove_job(uint32_t handle, int32_t job)
{
    return api::remove_job(EVX_API_SITE(), handle, job);
}

int32_t Q9_EVX_remove_all_jobs(uint32_t handle)
{
    return api::remove_all_jobs(EVX_API_SITE(), handle);
}

// The array parameter is really a pointer, so the compiler does not check that the caller provides
// two words.
int32_t Q9_EVX_utility_read_counter(uint32_t handle, uint32_t counter, uint32_t readout[2])
{
    return api::read_counter(EVX_API_SITE(), handle, counter, readout);
}

// More than a query: job_status also writes to the target, re-arming each precise breakpoint that
// reads as hit. An error can come back after the job was filled in, when such a write fails.
int32_t Q9_EVX_utility_job_status(uint32_t handle, Q9EvxJobStatus* status)
{
    return api::job_status(EVX_API_SITE(), handle, status);
}

// A count other than 0 needs a breakpoint with a counter; set_bp_ex refuses it on the others.
int32_t Q9_EVX_set_precise_bp(uint32_t handle, uint64_t address, uint32_t count, int32_t job)
{
    return api::set_precise_bp(EVX_API_SITE(), handle, address, count, job);
}

// A plain bool has no room for a result code, so the caller cannot tell a failure from a no; the
// same goes for Q9_EVX_has_precise_bp.
bool Q9_EVX_is_precise_bp(uint32_t handle, int32_t job)
{
    return api::is_precise_bp(EVX_API_SITE(), handle, job);
}

bool Q9_EVX_has_precise_bp(uint32_t handle, bool needs_counter)
{
    return api::has_precise_bp(EVX_API_SITE(), handle, needs_counter);
}

int32_t Q9_EVX_set_tend(uint32_t handle)
{
    // Goes through the generic call, like the context event, but passes no message text.
    return api::call(EVX_API_SITE(), {nullptr, nullptr}, handle, 0,
                     [](q9_evx::evx_system& system) { return system.set_tend(); });
}

// Writes a control bit of its own, bit 30, rather than taking back the bit 22 that set_tend
// writes.
int32_t Q9_EVX_clear_tend(uint32_t handle)
{
    return api::call(EVX_API_SITE(), {nullptr, nullptr}, handle, 0,
                     [](q9_evx::evx_system& system) { return system.clear_tend(); });
}

// id is read through a const pointer, so the caller's variable still holds the old number
// afterwards.
int32_t Q9_EVX_destroy_descriptor(uint32_t handle, const int32_t* id)
{
    return api::destroy_descriptor(EVX_API_SITE(), handle, id);
}
