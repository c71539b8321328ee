// What an event-triggering driver instance does before its jobs reach the
// unit, written once for both builds: it owns the unit's resources, makes
// them in the unit's order, numbers descriptors and jobs, and builds
// descriptor chains by offering events, expressions and actions to the
// resources. evx_system (evx_system.h) adds the job programming.
//
// Descriptors come from the pool; every operation that unlists descriptors
// lets the pool free what no listed chain reaches. Build (evx_system.h)
// gives the resource types, comparator_blocks and
// state_machine_takes_every_operation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "evx_common/config_descriptor.h"
#include "evx_common/descriptor_pool.h"
#include "evx_common/evx_drc.h"
#include "evx_common/evx_results.h"
#include "evx_common/evx_tb.h"
#include "evx_common/evx_xeg.h"
#include "evx_common/resource_kinds.h"
#include "evx_common/trigger_expression.h"

namespace evx_common {

template <class Build>
class evx_system_definitions {
public:
    using resource_base = typename Build::resource_base;
    using descriptor = typename Build::descriptor;
    using breakpoint = typename Build::breakpoint;
    using state_record = typename Build::state_record;
    using bus_record = typename Build::bus_record;

    evx_system_definitions(const evx_system_definitions&) = delete;
    evx_system_definitions& operator=(const evx_system_definitions&) = delete;
    // Deletes what the system owns; the hardware keeps what is programmed.
    virtual ~evx_system_definitions() = default;

    std::int32_t GetHandle() const { return handle_; }

    std::int32_t define_state_event(std::int32_t* id, const state_record* event, std::int32_t state)
    {
        if (id == nullptr) {
            return evx_null_descriptor;
        }
        *id = -1;
        descriptor* fresh = pool_.make();
        if (state_machine_->define_state_event(fresh, event, state) != evx_ok) {
            return discard(fresh, evx_state_event_error);
        }
        return keep(fresh, id, evx_state_event_error);
    }

    std::int32_t define_signal_event(std::int32_t* id, std::int32_t previous_id, const Q5EvxSignalEvent* event)
    {
        if (id == nullptr) {
            return evx_null_descriptor;
        }
        *id = -1;
        descriptor* previous = find_descriptor(previous_id);
        descriptor* fresh = pool_.make();
        for (const auto& generator : generators_) {
            generator->define_signal_event(fresh, event, previous == nullptr);
            if (fresh->state == descriptor_allocated) {
                keep(fresh, id, evx_signal_event_error);
                // Successive signals on one generator grow one event: only
                // the newest id stays valid.
                if (previous != nullptr && previous->resource == fresh->resource) {
                    remove_descriptor(previous);
                    collect();
                }
                return evx_ok;
            }
        }
        return discard(fresh, evx_signal_event_error);
    }

    std::int32_t define_counter_event(std::int32_t* id, const Q5EvxCounterEvent* event, std::uint32_t* index)
    {
        if (id == nullptr) {
            return evx_null_descriptor;
        }
        *id = -1;
        descriptor* fresh = pool_.make();
        for (std::size_t position = 0; position < counters_.size(); ++position) {
            counters_[position]->allocate(fresh, event);
            if (fresh->state == descriptor_allocated) {
                if (index != nullptr) {
                    *index = static_cast<std::uint32_t>(position);
                }
                return keep(fresh, id, evx_counter_event_error);
            }
        }
        return discard(fresh, evx_counter_event_error);
    }

    std::int32_t define_buscmp_event(std::int32_t* id, const bus_record* event)
    {
        if (id == nullptr) {
            return evx_null_descriptor;
        }
        *id = -1;
        descriptor* fresh = pool_.make();
        for (const auto& block : blocks_) {
            block->define_bus_event(fresh, event);
            if (fresh->state == descriptor_allocated) {
                return keep(fresh, id, evx_bus_event_error);
            }
        }
        return discard(fresh, evx_bus_event_error);
    }

    // Combines the left and right descriptors into a new one. An operand
    // whose id the caller passed in the in/out id is replaced by the new
    // descriptor.
    std::int32_t define_expr(std::int32_t* id, std::uint32_t operation, std::int32_t left_id, std::int32_t right_id)
    {
        if (id == nullptr) {
            return evx_null_descriptor;
        }
        descriptor* left = find_descriptor(left_id);
        descriptor* right = find_descriptor(right_id);
        const bool always_true = operation == static_cast<std::uint32_t>(operation_always_true);
        const bool unary = operation == static_cast<std::uint32_t>(operation_not);
        if (!always_true && (left == nullptr || (right == nullptr && !unary))) {
            return evx_allocation_error;
        }
        descriptor* fresh = pool_.make();
        if (!offer_expression(fresh, operation, left, right)) {
            return discard(fresh, evx_expression_error);
        }
        if (left != nullptr && left_id == *id) {
            remove_descriptor(left);
        }
        if (right != nullptr && right_id == *id) {
            remove_descriptor(right);
        }
        keep(fresh, id, evx_expression_error);
        collect();
        return evx_ok;
    }

    // Attaches an action to the argument descriptor (-1: no argument). The
    // action descriptor is numbered before it is offered, since a trigger
    // builder keys what it keeps for the action by that id; the number goes
    // back when no builder takes it.
    std::int32_t define_action(std::int32_t* id, std::int32_t action, std::int32_t argument_id)
    {
        if (id == nullptr) {
            return evx_null_descriptor;
        }
        *id = -1;
        descriptor* argument = find_descriptor(argument_id);
        if (argument == nullptr) {
            argument = pool_.make();
        }
        descriptor* fresh = pool_.make();
        fresh->id = ++descriptor_counter_;
        for (std::int32_t pass : {tb_first_pass, tb_second_pass}) {
            for (const auto& builder : builders_) {
                builder->define_action(fresh, action, argument, pass);
                if (fresh->state == descriptor_allocated) {
                    *id = fresh->id;
                    descriptors_.push_back(fresh);
                    collect();
                    return evx_ok;
                }
            }
        }
        --descriptor_counter_;
        return discard(fresh, evx_action_error);
    }

    std::int32_t define_job(std::int32_t id, std::int32_t job)
    {
        descriptor* head = find_descriptor(id);
        if (head == nullptr) {
            return evx_invalid_job;
        }
        head->set_job(job);
        head->state = descriptor_bound;
        return evx_ok;
    }

    std::int32_t add_job(std::int32_t* job)
    {
        if (job == nullptr) {
            return evx_bad_parameter;
        }
        *job = ++job_counter_;
        return evx_ok;
    }

    // Unlists and deletes one descriptor; its resources stay allocated.
    std::int32_t destroy_descriptor(std::int32_t id)
    {
        descriptor* listed = find_descriptor(id);
        if (listed == nullptr) {
            return evx_null_descriptor;
        }
        remove_descriptor(listed);
        collect();
        return evx_ok;
    }

    // The first listed descriptor with that id, or none.
    descriptor* find_descriptor(std::int32_t id) const
    {
        for (descriptor* listed : descriptors_) {
            if (listed->id == id) {
                return listed;
            }
        }
        return nullptr;
    }

    // Unlists the descriptor without deleting it; how many stay listed.
    std::size_t remove_descriptor(const descriptor* unlisted)
    {
        descriptors_.erase(std::remove(descriptors_.begin(), descriptors_.end(), unlisted), descriptors_.end());
        return descriptors_.size();
    }

    // Unlists every descriptor of the job (-1: the unbound ones) without
    // deleting them; how many stay listed.
    std::size_t remove_job_descriptors(std::int32_t job)
    {
        descriptors_.erase(std::remove_if(descriptors_.begin(), descriptors_.end(),
                                          [job](const descriptor* listed) { return listed->job == job; }),
                           descriptors_.end());
        return descriptors_.size();
    }


    // For tests: the listed descriptors and how many the pool holds.
    const std::vector<descriptor*>& descriptors() const { return descriptors_; }
    std::size_t pooled() const { return pool_.size(); }
    // Every resource that descriptors or breakpoints take, in list order.
    std::vector<const resource_base*> resources() const
    {
        std::vector<const resource_base*> all{state_machine_.get()};
        const auto add = [&all](const auto& list) {
            for (const auto& each : list) {
                all.push_back(each.get());
            }
        };
        add(generators_);
        add(blocks_);
        add(counters_);
        add(builders_);
        add(breakpoints_);
        return all;
    }

protected:
    explicit evx_system_definitions(std::int32_t handle) : handle_(handle) {}


    // Makes the resources that take descriptors, in the unit's order, each
    // with the access arguments: the state machine, the event generators,
    // the comparator blocks, the two counters and the trigger builders kind
    // by kind.
    template <class... Access>
    void make_unit_resources(Access... access)
    {
        state_machine_ = std::make_unique<typename Build::state_machine>(0, pool_, access...);
        for (const event_generator& row : event_generators) {
            if (row.or_able) {
                generators_.push_back(std::make_unique<typename Build::or_able_generator>(row.id, row.class_mask,
                                                                                          access...));
            } else {
                generators_.push_back(std::make_unique<typename Build::generator>(row.id, row.class_mask, access...));
            }
        }
        for (const comparator_block& block : Build::comparator_blocks) {
            blocks_.push_back(std::make_unique<typename Build::block>(block, pool_, access...));
        }
        for (std::int32_t id = 0; id < kCounters; ++id) {
            counters_.push_back(std::make_unique<typename Build::counter>(id, access...));
        }
        for (std::int32_t kind = 0; kind < static_cast<std::int32_t>(tb_kind_count); ++kind) {
            for (std::int32_t id = 0; id < kTriggerBuilders[kind]; ++id) {
                builders_.push_back(std::make_unique<typename Build::builder>(id, pool_, access...));
                builders_.back()->set_kind(kind);
            }
        }
    }

    // The four precise breakpoints; the first `with_counter` have a skip
    // counter.
    template <class... Access>
    void make_breakpoints(std::int32_t with_counter, Access... access)
    {
        for (std::int32_t id = 0; id < kBreakpoints; ++id) {
            breakpoints_.push_back(std::make_unique<breakpoint>(id, id < with_counter, access...));
        }
    }

    void collect() { pool_.collect(descriptors_); }

    descriptor_pool<descriptor> pool_;
    std::unique_ptr<typename Build::state_machine> state_machine_;
    std::vector<std::unique_ptr<typename Build::generator>> generators_;
    std::vector<std::unique_ptr<typename Build::block>> blocks_;
    std::vector<std::unique_ptr<typename Build::counter>> counters_;
    std::vector<std::unique_ptr<typename Build::builder>> builders_;
    std::vector<std::unique_ptr<breakpoint>> breakpoints_;
    std::vector<descriptor*> descriptors_;

private:
    static constexpr std::int32_t kCounters = 2;
    static constexpr std::int32_t kBreakpoints = 4;
    static constexpr std::int32_t kTriggerBuilders[tb_kind_count] = {6, 4, 2, 2};

    // Numbers the taken descriptor and lists it, or drops it.
    std::int32_t keep(descriptor* fresh, std::int32_t* id, std::int32_t failure)
    {
        if (fresh->state != descriptor_allocated) {
            return discard(fresh, failure);
        }
        fresh->id = ++descriptor_counter_;
        *id = fresh->id;
        descriptors_.push_back(fresh);
        return evx_ok;
    }

    std::int32_t discard(descriptor*, std::int32_t failure)
    {
        collect();
        return failure;
    }

    bool offer_expression(descriptor* fresh, std::uint32_t operation, descriptor* left, descriptor* right)
    {
        const auto taken = [&](const auto& resources) {
            for (const auto& each : resources) {
                each->define_expr(fresh, operation, left, right);
                if (fresh->state == descriptor_allocated) {
                    return true;
                }
            }
            return false;
        };
        if (Build::state_machine_takes_every_operation ||
            operation != static_cast<std::uint32_t>(operation_always_true)) {
            state_machine_->define_expr(fresh, operation, left, right);
            if (fresh->state == descriptor_allocated) {
                return true;
            }
            if (operation != static_cast<std::uint32_t>(operation_always_true) && (taken(blocks_) || taken(generators_))) {
                return true;
            }
        }
        return taken(builders_);
    }

    const std::int32_t handle_;
    std::int32_t descriptor_counter_ = 0;
    std::int32_t job_counter_ = -1;
};

}  // namespace evx_common
