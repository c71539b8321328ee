// The functions of the exported event-triggering APIs, written once for both
// builds over evx_api_frame.h. Each API's source unit (q5_evx.cpp,
// q9_evx.cpp) exports its functions as one-line calls of these with its own
// site, so that the log names the unit and the exported function:
//
//     int32_t Q5_EVX_program_job(uint32_t handle, int32_t job)
//     {
//         return api::program_job(EVX_API_SITE(), handle, job);
//     }
//
// System is the build's evx_system, List gives the API's handle list, and
// Lookup and Remove are the API's get_evx_system and remove_evx_system,
// which log under their own names.
//
// Pointers the instance reads without a test of its own are tested here
// first: a null record, counter index or read-out gives 25, a null
// descriptor id to destroy gives 17.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "evx_common/evx_api_frame.h"
#include "evx_common/evx_results.h"
#include "platform_log.h"
#include "q5_evx.h"

namespace evx_common {

template <class System, handle_list<System>& (*List)(), System* (*Lookup)(std::int32_t),
          std::int32_t (*Remove)(std::int32_t)>
struct api_functions {
    using state_record = typename System::state_record;
    using bus_record = typename System::bus_record;

    // Lists an instance made from the record (make(handle, record) gives an
    // owning pointer) and hands out its handle; 2 for a null pointer. The
    // exit line shows the counter, also after a failure.
    template <class Record, class Make>
    static std::int32_t open(const api_site& site, std::uint32_t* handle, const Record* record, Make&& make)
    {
        platform_log_bind();
        api_log_entry(site);
        std::int32_t result = evx_bad_parameter;
        if (handle != nullptr && record != nullptr) {
            result = api_guard(site, [&] {
                *handle = static_cast<std::uint32_t>(
                    List().open([&](std::int32_t number) { return make(number, *record); }));
                return std::int32_t{evx_ok};
            });
        }
        api_log_exit(site, List().counter());
        return result;
    }

    // Deletes the handle's instance; nothing is written to the target and
    // no exit line is written.
    static std::int32_t close(const api_site& site, std::uint32_t handle)
    {
        api_log_entry(site);
        const auto number = static_cast<std::int32_t>(handle);
        const std::int32_t result = api_guard(site, [&] { return Remove(number); });
        api_log_failure(site, {"Unable to close driver", nullptr}, number, 0, result);
        return result;
    }

    static std::int32_t define_state_event(const api_site& site, std::uint32_t handle, std::int32_t* id,
                                           const state_record* event, std::int32_t state)
    {
        return call(site, {"Unable to define state event", "state"}, handle, state, [&](System& system) {
            return event == nullptr ? missing() : system.define_state_event(id, event, state);
        });
    }

    static std::int32_t define_signal_event(const api_site& site, std::uint32_t handle, std::int32_t* id,
                                            std::int32_t previous_id, const Q5EvxSignalEvent* event)
    {
        return call(site, {"Unable to define signal event", "signal"}, handle, event != nullptr ? event->signal : -1,
                    [&](System& system) {
                        return event == nullptr ? missing() : system.define_signal_event(id, previous_id, event);
                    });
    }

    static std::int32_t define_counter_event(const api_site& site, std::uint32_t handle, std::int32_t* id,
                                             const Q5EvxCounterEvent* event, std::uint32_t* index)
    {
        return call(site, {"Unable to define counter event", nullptr}, handle, 0, [&](System& system) {
            return event == nullptr || index == nullptr ? missing() : system.define_counter_event(id, event, index);
        });
    }

    static std::int32_t define_buscmp_event(const api_site& site, std::uint32_t handle, std::int32_t* id,
                                            const bus_record* event)
    {
        return call(site, {"Unable to define bus event", "bus #"}, handle, event != nullptr ? event->bus : -1,
                    [&](System& system) {
                        return event == nullptr ? missing() : system.define_buscmp_event(id, event);
                    });
    }

    static std::int32_t define_expr(const api_site& site, std::uint32_t handle, std::int32_t* id,
                                    std::uint32_t operation, std::int32_t left_id, std::int32_t right_id)
    {
        return call(site, {"Unable to define expression", "operation #"}, handle, static_cast<std::int32_t>(operation),
                    [&](System& system) { return system.define_expr(id, operation, left_id, right_id); });
    }

    static std::int32_t define_action(const api_site& site, std::uint32_t handle, std::int32_t* id,
                                      std::int32_t action, std::int32_t argument_id)
    {
        return call(site, {"Unable to define action", "action #"}, handle, action,
                    [&](System& system) { return system.define_action(id, action, argument_id); });
    }

    static std::int32_t define_job(const api_site& site, std::uint32_t handle, std::int32_t id, std::int32_t job)
    {
        return call(site, {"Unable to define job", "descriptor #"}, handle, id,
                    [&](System& system) { return system.define_job(id, job); });
    }

    static std::int32_t program_job(const api_site& site, std::uint32_t handle, std::int32_t job)
    {
        return call(site, {"Unable to program job", "job #"}, handle, job,
                    [&](System& system) { return system.program_job(job); });
    }

    static std::int32_t enable_all_jobs(const api_site& site, std::uint32_t handle)
    {
        return call(site, {"Unable to enable all jobs", nullptr}, handle, 0,
                    [](System& system) { return system.enable_all_jobs(); });
    }

    static std::int32_t disable_all_jobs(const api_site& site, std::uint32_t handle)
    {
        return call(site, {"Unable to disable all jobs", nullptr}, handle, 0,
                    [](System& system) { return system.disable_all_jobs(); });
    }

    static std::int32_t add_job(const api_site& site, std::uint32_t handle, std::int32_t* job)
    {
        return call(site, {"Unable to add jobs", nullptr}, handle, 0,
                    [&](System& system) { return system.add_job(job); });
    }

    static std::int32_t remove_job(const api_site& site, std::uint32_t handle, std::int32_t job)
    {
        return call(site, {"Unable to remove jobs", "job #"}, handle, job,
                    [&](System& system) { return system.remove_job(job); });
    }

    static std::int32_t remove_all_jobs(const api_site& site, std::uint32_t handle)
    {
        return call(site, {"Unable to remove all jobs", nullptr}, handle, 0,
                    [](System& system) { return system.remove_all_jobs(); });
    }

    static std::int32_t read_counter(const api_site& site, std::uint32_t handle, std::uint32_t counter,
                                     std::uint32_t* readout)
    {
        return call(site, {"Unable to read counter", "counter #"}, handle, static_cast<std::int32_t>(counter),
                    [&](System& system) {
                        return readout == nullptr ? missing() : system.read_counter(counter, readout);
                    });
    }

    template <class JobStatus>
    static std::int32_t job_status(const api_site& site, std::uint32_t handle, JobStatus* status)
    {
        return call(site, {"Unable to get job status", nullptr}, handle, 0,
                    [&](System& system) { return status == nullptr ? missing() : system.job_status(status); });
    }

    template <class Address>
    static std::int32_t set_precise_bp(const api_site& site, std::uint32_t handle, Address address,
                                       std::uint32_t count, std::int32_t job)
    {
        return call(site, {"Unable to set precise breakpoint", "job #"}, handle, job,
                    [&](System& system) { return system.set_precise_bp(address, count, job); });
    }

    static bool is_precise_bp(const api_site& site, std::uint32_t handle, std::int32_t job)
    {
        return api_ask(site, handle, Lookup, [&](System& system) { return system.is_precise_bp(job); });
    }

    static bool has_precise_bp(const api_site& site, std::uint32_t handle, bool needs_counter)
    {
        return api_ask(site, handle, Lookup, [&](System& system) { return system.has_precise_bp(needs_counter); });
    }

    static std::int32_t destroy_descriptor(const api_site& site, std::uint32_t handle, const std::int32_t* id)
    {
        return call(site, {"Unable to destroy descriptor", nullptr}, handle, 0, [&](System& system) {
            return id == nullptr ? std::int32_t{evx_null_descriptor} : system.destroy_descriptor(*id);
        });
    }

    // The frame over this API's lookup, for functions of one build only.
    template <class Work>
    static std::int32_t call(const api_site& site, const api_failure& failure, std::uint32_t handle,
                             std::int32_t value, Work&& work)
    {
        return api_call(site, failure, handle, value, Lookup, std::forward<Work>(work));
    }

private:
    static std::int32_t missing() { return evx_missing_parameter; }
};

}  // namespace evx_common
