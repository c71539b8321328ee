// One open instance of an event-triggering driver, written once for both
// builds: over the descriptors and resources of evx_system_definitions it
// programs, unprograms and removes whole jobs while it keeps the unit-wide
// function words (CMPI_SEL, FUNC_CNTL, TB_ENA) and the trace-source count.
//
// Each build's evx_system derives from it, makes its resources in the unit's
// order and answers the hooks where the units differ (trace control, the
// precise breakpoints' re-enable, the end of program_job, the halt status).
// Build gives the resource types and these constants:
//     bool has_enable_step;   // the unit is enabled after a claim (DSP core)
//     bool state_machine_takes_every_operation;  // always-true included
//     bool function_control_per_descriptor;       // remove_job writes per chain
//     std::uint32_t func_cntl, cmpi_sel, tb_ena;   // unit register numbers
//     trace_source_field trace_field;              // in the trace control word
//
// After every operation that drops descriptors the pool frees what no listed
// chain reaches. Resources that a dropped descriptor held and that no listed
// chain holds are released, so nothing stays taken after its job is gone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "evx_common/evx_results.h"
#include "evx_common/evx_system_definitions.h"
#include "evx_common/resource_kinds.h"
#include "evx_common/unit_access.h"

namespace evx_common {

// Where the trace-source count and the trace kind sit in the unit's trace
// control word.
struct trace_source_field {
    std::uint32_t count_shift;
    std::uint32_t count_mask;  // of (count - 1), before the shift
    std::uint32_t cleared;  // the bits cleared when no source is programmed
    std::uint32_t kind_shift;
    std::uint32_t kind_mask;  // of the kind, before the shift
    // Whether enable_all_jobs and remove_job clear the field before they
    // set the count.
    bool cleared_before_count;
};

// FUNC_CNTL bits of a halt action, kept until every job is disabled.
constexpr std::uint32_t func_cntl_halt_bits = 0x03000000;

template <class Build>
class evx_system : public evx_system_definitions<Build> {
    using definitions = evx_system_definitions<Build>;

public:
    using typename definitions::breakpoint;
    using typename definitions::descriptor;
    using typename definitions::resource_base;

    // Writes the job's chains into the unit, then the function words and
    // the trace control, and enables the unit.
    std::int32_t program_job(std::int32_t job)
    {
        std::int32_t result = drop_unbound();
        if (result != evx_ok) {
            return result;
        }
        const bool was_enabled = unit_enabled();
        bool claimed = false;
        std::int32_t sources = 0;
        std::int32_t kind = 0;
        for (descriptor* head : std::vector<descriptor*>(descriptors_)) {
            if (head->job != job) {
                continue;
            }
            std::int32_t chain_sources = 0;
            for (descriptor* member = head; member != nullptr; member = member->next) {
                if (member->resource == nullptr) {
                    continue;
                }
                if (!was_enabled && !claimed) {
                    if ((result = unit().claim_evx()) != evx_ok) {
                        return result;
                    }
                    claimed = true;
                }
                if ((result = member->resource->program(head)) != evx_ok) {
                    return result;
                }
                if (member->resource->is_trace_source()) {
                    ++chain_sources;
                    kind = member->resource->trace_kind();
                }
            }
            add_words(*head);
            sources += chain_sources;
        }
        programmed_jobs_.insert(job);
        trace_sources_ += sources;
        if ((result = write_function_control()) != evx_ok) {
            return result;
        }
        if ((result = update_trace_control(trace_sources_, kind, true)) != evx_ok) {
            return result;
        }
        if constexpr (Build::has_enable_step) {
            if (!was_enabled && (result = unit().enable_evx()) != evx_ok) {
                return result;
            }
        }
        return finish_program();
    }

    // Programs every listed chain and precise breakpoint again.
    std::int32_t enable_all_jobs()
    {
        const bool was_enabled = unit_enabled();
        std::int32_t result = evx_ok;
        for (const auto& each : breakpoints_) {
            if ((result = reenable_breakpoint(*each)) != evx_ok) {
                return result;
            }
        }
        if (!was_enabled && (result = unit().claim_evx()) != evx_ok) {
            return result;
        }
        std::int32_t sources = 0;
        for (descriptor* head : descriptors_) {
            for (descriptor* member = head; member != nullptr; member = member->next) {
                if (member->resource != nullptr) {
                    if ((result = member->resource->program(head)) != evx_ok) {
                        return result;
                    }
                    if (member->resource->is_trace_source()) {
                        ++sources;
                    }
                }
                member->state = descriptor_bound;
            }
            add_words(*head);
            programmed_jobs_.insert(head->job);
        }
        if ((result = write_function_control()) != evx_ok) {
            return result;
        }
        trace_sources_ += sources;
        if ((result = update_trace_control(sources, 0, false)) != evx_ok) {
            return result;
        }
        if constexpr (Build::has_enable_step) {
            return unit().enable_evx();
        }
        return evx_ok;
    }

    // Unprograms every listed chain and precise breakpoint and gives the
    // unit back; the jobs stay defined.
    std::int32_t disable_all_jobs()
    {
        std::int32_t result = evx_ok;
        for (const auto& each : breakpoints_) {
            if ((result = each->disable_bp()) != evx_ok) {
                return result;
            }
        }
        if constexpr (!Build::has_enable_step) {
            if ((result = unit().claim_evx()) != evx_ok) {
                return result;
            }
        }
        for (descriptor* head : descriptors_) {
            for (descriptor* member = head; member != nullptr; member = member->next) {
                if (member->resource != nullptr && (result = member->resource->unprogram(head)) != evx_ok) {
                    return result;
                }
                member->state = descriptor_allocated;
            }
        }
        programmed_jobs_.clear();
        cmpi_sel_ = func_cntl_ = tb_ena_ = 0;
        if ((result = write_function_control()) != evx_ok) {
            return result;
        }
        trace_sources_ = 0;
        return unit().release_evx();
    }

    // Frees the job's precise breakpoints and resources; the unit is given
    // back when no descriptor stays listed.
    std::int32_t remove_job(std::int32_t job)
    {
        bool found = false;
        std::int32_t result = evx_ok;
        for (const auto& each : breakpoints_) {
            if (each->get_job() == job) {
                found = true;
                if ((result = each->release_bp()) != evx_ok) {
                    return result;
                }
            }
        }
        programmed_jobs_.erase(job);
        for (descriptor* head : std::vector<descriptor*>(descriptors_)) {
            if (head->job != job) {
                continue;
            }
            found = true;
            std::int32_t sources = 0;
            if ((result = release_chain(*head, sources)) != evx_ok) {
                return result;
            }
            if constexpr (Build::function_control_per_descriptor) {
                if ((result = take_out_of_unit(sources)) != evx_ok) {
                    return result;
                }
            } else {
                trace_sources_ -= sources;
                if ((result = update_trace_control(sources, 0, false)) != evx_ok) {
                    return result;
                }
            }
        }
        if constexpr (!Build::function_control_per_descriptor) {
            recompute_words();
            if ((result = write_function_control()) != evx_ok) {
                return result;
            }
        }
        if (found) {
            remove_job_descriptors(job);
            collect();
        }
        if (descriptors_.empty()) {
            reset_pending_ = true;
            return unit().release_evx();
        }
        return evx_ok;
    }

    // Frees every job, releasing each chain's resources, and deletes every
    // descriptor.
    std::int32_t remove_all_jobs()
    {
        std::int32_t first_failure = evx_ok;
        const auto note = [&first_failure](std::int32_t result) {
            if (first_failure == evx_ok) {
                first_failure = result;
            }
        };
        for (const auto& each : breakpoints_) {
            note(each->release_bp());
        }
        note(disable_all_jobs());
        for (descriptor* head : descriptors_) {
            std::int32_t sources = 0;
            note(release_chain(*head, sources));
        }
        descriptors_.clear();
        collect();
        reset_pending_ = true;
        return first_failure;
    }

    // Writes the function words to the unit, after a reset of the indirect
    // access when one is pending.
    std::int32_t write_function_control()
    {
        if (reset_pending_) {
            reset_pending_ = false;
            reset_indirect_access();
        }
        resource_base& access = unit();
        if (access.evx_register_write(Build::func_cntl, func_cntl_, "FUNC_CNTL") != evx_ok ||
            access.evx_register_write(Build::cmpi_sel, cmpi_sel_, "CMPI_SEL") != evx_ok ||
            access.evx_register_write(Build::tb_ena, tb_ena_, "TB_ENA") != evx_ok) {
            return evx_register_write_error;
        }
        return evx_ok;
    }

    std::int32_t reset_indirect_access() { return write_iar_add(iar_reset); }

    // Puts a halt breakpoint for the job on a precise breakpoint: one
    // without a skip counter first when no count is asked.
    std::int32_t set_precise_bp(typename Build::address address, std::uint32_t count, std::int32_t job)
    {
        const std::uint32_t skip = count == 0 ? 0 : count - 1;
        std::int32_t result = evx_precise_hwbp_error;
        if (count == 0) {
            for (const auto& each : breakpoints_) {
                if (!each->has_counter() && (result = each->set_bp(address, skip, job)) == evx_ok) {
                    return evx_ok;
                }
            }
        }
        for (const auto& each : breakpoints_) {
            if (each->has_counter() && (result = each->set_bp(address, skip, job)) == evx_ok) {
                return evx_ok;
            }
        }
        return result;
    }

    bool is_precise_bp(std::int32_t job) const
    {
        return std::any_of(breakpoints_.begin(), breakpoints_.end(),
                           [job](const auto& each) { return each->get_job() == job; });
    }

    bool has_precise_bp(bool needs_counter) const
    {
        return std::any_of(breakpoints_.begin(), breakpoints_.end(), [needs_counter](const auto& each) {
            return each->get_state() == resource_free && (!needs_counter || each->has_counter());
        });
    }

    // The counter's status flag and value; 2 for an index past the
    // counters.
    std::int32_t read_counter(std::uint32_t index, std::uint32_t* readout)
    {
        if (index >= counters_.size()) {
            return evx_bad_parameter;
        }
        return counters_[index]->read_value(readout);
    }


    // For tests: the unit-wide words and the trace-source count.
    std::uint32_t cmpi_sel() const { return cmpi_sel_; }
    std::uint32_t func_cntl() const { return func_cntl_; }
    std::uint32_t tb_ena() const { return tb_ena_; }
    std::int32_t trace_sources() const { return trace_sources_; }

protected:
    explicit evx_system(std::int32_t handle) : definitions(handle) {}

    using definitions::breakpoints_;
    using definitions::builders_;
    using definitions::collect;
    using definitions::counters_;
    using definitions::descriptors_;
    using definitions::remove_job_descriptors;

    // The trace control word of the unit.
    virtual std::int32_t read_trace_control(std::uint32_t* value) = 0;
    virtual std::int32_t write_trace_control(std::uint32_t value) = 0;
    // Sets a precise breakpoint's enable bit again unless it is free.
    virtual std::int32_t reenable_breakpoint(breakpoint& each) = 0;
    // The last step of program_job.
    virtual std::int32_t finish_program() { return evx_ok; }

    // The resource through which the system reaches the unit-wide
    // registers: the first trigger builder.
    resource_base& unit() { return *builders_.front(); }

    std::int32_t write_iar_add(std::uint32_t value)
    {
        return unit().direct_mem_write(resource_base::layout.iar_add, value, "IAR_ADD");
    }

    // The head of the first listed chain whose member's resource names the
    // event word.
    const descriptor* chain_of_event(std::uint32_t event_word) const
    {
        for (const descriptor* head : descriptors_) {
            for (const descriptor* member = head; member != nullptr; member = member->next) {
                if (member->resource != nullptr && member->resource->matches_event(event_word)) {
                    return head;
                }
            }
        }
        return nullptr;
    }

private:
    bool unit_enabled()
    {
        if constexpr (Build::has_enable_step) {
            return unit().is_evx_enabled();
        }
        return false;
    }


    // Drops the descriptors that no define_job bound. Their resources that
    // no listed chain holds are released, so a failed job build leaves
    // nothing taken; the first failed release is the result.
    std::int32_t drop_unbound()
    {
        std::vector<descriptor*> unbound;
        for (descriptor* listed : descriptors_) {
            if (listed->job == -1) {
                unbound.push_back(listed);
            }
        }
        if (unbound.empty()) {
            return evx_ok;
        }
        remove_job_descriptors(-1);
        std::int32_t first_failure = evx_ok;
        for (descriptor* head : unbound) {
            for (descriptor* member = head; member != nullptr; member = member->next) {
                if (member->resource == nullptr || held_by_listed_chain(member->resource)) {
                    continue;
                }
                const std::int32_t result = member->resource->release(head);
                if (first_failure == evx_ok) {
                    first_failure = result;
                }
            }
        }
        collect();
        return first_failure;
    }

    bool held_by_listed_chain(const resource_base* owner) const
    {
        return std::any_of(descriptors_.begin(), descriptors_.end(),
                           [owner](const descriptor* head) { return head->holds_resource(owner); });
    }

    // Releases every resource of the chain and counts the trace sources
    // among them.
    std::int32_t release_chain(descriptor& head, std::int32_t& sources)
    {
        for (descriptor* member = &head; member != nullptr; member = member->next) {
            if (member->resource == nullptr) {
                continue;
            }
            if (member->resource->is_trace_source()) {
                ++sources;
            }
            const std::int32_t result = member->resource->release(&head);
            if (result != evx_ok) {
                return result;
            }
        }
        return evx_ok;
    }

    // After a chain of a removed job is released: the words of the chains
    // still programmed, the function registers and the trace control.
    std::int32_t take_out_of_unit(std::int32_t sources)
    {
        recompute_words();
        std::int32_t result = write_function_control();
        if (result != evx_ok) {
            return result;
        }
        trace_sources_ -= sources;
        return update_trace_control(sources, 0, false);
    }

    void add_words(const descriptor& head)
    {
        cmpi_sel_ |= head.cmpi_sel;
        func_cntl_ |= head.func_cntl;
        tb_ena_ |= head.tb_ena;
    }

    // The unit-wide words become the OR of the head words of the chains
    // still programmed: a state machine or trigger builder that a removed
    // job shared keeps its bits for the other jobs. The halt bits stay
    // until every job is disabled.
    void recompute_words()
    {
        const std::uint32_t halt = func_cntl_ & func_cntl_halt_bits;
        cmpi_sel_ = func_cntl_ = tb_ena_ = 0;
        for (const descriptor* head : descriptors_) {
            if (programmed_jobs_.count(head->job) != 0) {
                add_words(*head);
            }
        }
        func_cntl_ |= halt;
    }

    // Reads the trace control word and sets its trace-source field for the
    // count (program_job also the kind), or clears the field for none.
    std::int32_t update_trace_control(std::int32_t count, std::int32_t kind, bool with_kind)
    {
        const trace_source_field& field = Build::trace_field;
        std::uint32_t value = 0;
        std::int32_t result = read_trace_control(&value);
        if (result != evx_ok) {
            return result;
        }
        if (count <= 0) {
            value &= ~field.cleared;
        } else {
            if (!with_kind && field.cleared_before_count) {
                value &= ~field.cleared;
            }
            value |= (static_cast<std::uint32_t>(count - 1) & field.count_mask) << field.count_shift;
            if (with_kind) {
                value |= (static_cast<std::uint32_t>(kind) & field.kind_mask) << field.kind_shift;
            }
        }
        return write_trace_control(value);
    }

    bool reset_pending_ = true;
    std::uint32_t cmpi_sel_ = 0;
    std::uint32_t func_cntl_ = 0;
    std::uint32_t tb_ena_ = 0;
    std::int32_t trace_sources_ = 0;
    // Jobs whose chains are in the unit: their heads make the words.
    std::set<std::int32_t> programmed_jobs_;
};

}  // namespace evx_common
