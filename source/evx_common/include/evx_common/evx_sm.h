// The state machine of an event-triggering unit: four states, as one
// machine or as two machines of two states each (states 0 and 1, states 2
// and 3). It turns a state event into a descriptor whose trigger expression
// is qualified by the other states of the machine and whose FUNC_CNTL word
// switches the state machine on; it qualifies other events by a state (AND);
// and it keeps, per machine, the job that uses it and whether that use is
// programmed, so that FUNC_CNTL keeps the machine on while a job needs it.
// It writes no register: the system writes FUNC_CNTL and the state-machine
// trigger builders program the transitions.
//
// A state is named by a one-hot mask, bit k for state k; a descriptor's
// state_number holds it, 0 for a descriptor that is no state event.
//
// Written once over a build's resource base and state-event record (both
// give two_machines and state_flag); each build names its class after it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "evx_common/config_descriptor.h"
#include "evx_common/descriptor_pool.h"
#include "evx_common/evx_results.h"
#include "evx_common/resource_kinds.h"
#include "evx_common/trigger_expression.h"

namespace evx_common {

// FUNC_CNTL bits of a state event.
enum state_machine_bits : std::uint32_t {
    state_machine_two_machines = 1u << 20,
    state_machine_flag_clear = 1u << 21,  // the event's state_flag is 0
    state_machine_on = 1u << 22,
    state_machine_bits_all = 0x7u << 20,
};

template <class ResourceBase, class StateRecord>
class evx_sm : public ResourceBase {
public:
    using descriptor = typename ResourceBase::descriptor;

    // pool: where an AND makes its copies; it outlives the state machine.
    // access: the bundles and base of the build's resource base.
    template <class... Access>
    evx_sm(std::int32_t id, descriptor_pool<descriptor>& pool, Access... access)
        : ResourceBase(id, access...), pool_(pool)
    {
    }

    std::int32_t resource_kind() const override { return resource_kind_sm; }

    // Marks the machine of the chain member that names the state machine
    // programmed for the member's job.
    std::int32_t program(descriptor* head) override
    {
        descriptor* own = own_member(head);
        if (own == nullptr) {
            return evx_null_descriptor;
        }
        if (this->state_ == resource_free || own->state_number == 0) {
            return evx_ok;
        }
        machines_[machine_of(own->state_number)] = {own->job, resource_programmed};
        this->state_ = resource_programmed;
        return evx_ok;
    }

    // Marks the member's machine unprogrammed; the state machine stays
    // programmed while another machine is.
    std::int32_t unprogram(descriptor* head) override
    {
        if (this->state_ == resource_free) {
            return evx_ok;
        }
        descriptor* own = own_member(head);
        if (own == nullptr) {
            return evx_null_descriptor;
        }
        machines_[machine_of(own->state_number)] = {own->job, resource_allocated};
        if (!any_programmed()) {
            this->state_ = resource_allocated;
        }
        return evx_ok;
    }

    // Forgets the member's machine. While another machine stays in use, the
    // member's FUNC_CNTL word loses the state-machine bits, and so does
    // every member above it, which then takes the word of the member below:
    // the head keeps the bits only when its job was the last user.
    std::int32_t release(descriptor* head) override
    {
        if (this->state_ == resource_free) {
            return evx_ok;
        }
        std::vector<descriptor*> above;
        descriptor* own = head;
        for (; own != nullptr && own->resource != this; own = own->next) {
            above.push_back(own);
        }
        if (own == nullptr) {
            return evx_null_descriptor;
        }
        machines_.erase(machine_of(own->state_number));
        if (machines_.empty()) {
            this->state_ = resource_free;
            own->state = descriptor_new;
        } else {
            own->func_cntl &= ~state_machine_bits_all;
        }
        for (auto level = above.rbegin(); level != above.rend(); ++level) {
            (*level)->func_cntl = ((*level)->func_cntl & ~state_machine_bits_all) | (*level)->next->func_cntl;
        }
        return evx_ok;
    }

    // NOT (3) of a state event the state machine holds, and AND (5) of a
    // state event with another event: the fresh descriptor becomes a copy
    // of the other event, with a copy of the state event behind the last
    // member of its chain, both qualifiers and FUNC_CNTL words ORed.
    virtual std::int32_t define_expr(descriptor* fresh, std::uint32_t operation, descriptor* left, descriptor* right)
    {
        if (fresh == nullptr) {
            return evx_null_descriptor;
        }
        if (!is_state_event(left) && !is_state_event(right)) {
            return evx_ok;
        }
        if (left == nullptr || right == nullptr) {
            const descriptor& operand = left != nullptr ? *left : *right;
            if (operand.resource == this && operation == static_cast<std::uint32_t>(operation_not)) {
                *fresh = operand;
                fresh->expression.state_qualifier =
                    ~(operand.expression.state_qualifier & pair_mask(operand.state_number)) & kQualifierBits;
            }
            return evx_ok;
        }
        if (operation != static_cast<std::uint32_t>(operation_and)) {
            return evx_ok;
        }
        const descriptor& state_operand = left->state_number != 0 ? *left : *right;
        const descriptor& event_operand = &state_operand == left ? *right : *left;
        const descriptor unchanged = *fresh;
        *fresh = event_operand;
        if (!fresh->append(pool_.copy(state_operand))) {
            *fresh = unchanged;  // the chains share a member: nothing taken
            return evx_ok;
        }
        fresh->expression.state_qualifier |= state_operand.expression.state_qualifier;
        fresh->func_cntl |= state_operand.func_cntl;
        fresh->state = descriptor_allocated;
        return evx_ok;
    }

    // Takes a state event of the state mask: 0, 17 without descriptor, 19
    // when the machines in use cannot serve it (the state machine is
    // programmed as one machine; the event's machine is in use; the event
    // splits the states, or sets the flag, otherwise than the events in
    // use).
    std::int32_t define_state_event(descriptor* taken, const StateRecord* event, std::int32_t mask)
    {
        if (taken == nullptr) {
            return evx_null_descriptor;
        }
        if (event == nullptr) {
            return evx_missing_parameter;
        }
        if (refuses(*event, mask)) {
            return evx_state_event_error;
        }
        two_machines_ = event->two_machines;
        state_flag_ = event->state_flag;
        std::uint32_t bits = state_machine_on;
        if (state_flag_ == 0) {
            bits |= state_machine_flag_clear;
        }
        if (two_machines_ == 1) {
            bits |= state_machine_two_machines;
        }
        taken->func_cntl = (taken->func_cntl & ~state_machine_bits_all) | bits;
        taken->expression.state_qualifier = other_states(mask);
        taken->expression.truth_table = kAlwaysTrue;
        taken->state_number = mask;
        taken->resource = this;
        taken->state = descriptor_allocated;
        this->state_ = resource_allocated;
        return evx_ok;
    }

private:
    static constexpr std::uint32_t kQualifierBits = 0xF;
    static constexpr std::uint32_t kAlwaysTrue = 0xFFFF;

    // A job's use of one machine: resource_allocated or resource_programmed.
    struct machine_use {
        std::int32_t job;
        std::int32_t status;
    };

    static bool is_state_event(const descriptor* operand) { return operand != nullptr && operand->state_number != 0; }

    bool split() const { return two_machines_ == 1; }

    // 0 for the one machine; 1 for states 0 and 1, 2 for states 2 and 3.
    std::int32_t machine_of(std::int32_t mask) const
    {
        if (!split()) {
            return 0;
        }
        if ((mask & 0x3) != 0) {
            return 1;
        }
        return (mask & 0xC) != 0 ? 2 : 0;
    }

    // The state qualifier of a state event: the other states of its
    // machine (all of them for an empty mask).
    std::uint32_t other_states(std::int32_t mask) const
    {
        unsigned lowest = 0;
        while (lowest < 4 && (mask >> lowest & 1) == 0) {
            ++lowest;
        }
        const std::uint32_t machine = !split() ? 0xF : mask <= 2 ? 0x3 : 0xC;
        return ~(1u << lowest) & machine;
    }

    // The states of the other machine, 0 for one machine.
    std::uint32_t pair_mask(std::int32_t mask) const
    {
        if (!split()) {
            return 0;
        }
        return mask <= 2 ? 0xC : 0x3;
    }

    bool refuses(const StateRecord& event, std::int32_t mask) const
    {
        if (this->state_ == resource_programmed && !split()) {
            return true;
        }
        if (this->state_ == resource_free) {
            return false;
        }
        return machines_.count(machine_of(mask)) != 0 || event.two_machines != two_machines_ ||
               event.state_flag != state_flag_;
    }

    bool any_programmed() const
    {
        for (const auto& [machine, use] : machines_) {
            if (use.status == resource_programmed) {
                return true;
            }
        }
        return false;
    }

    descriptor* own_member(descriptor* head) { return head != nullptr ? head->member_of(this) : nullptr; }

    descriptor_pool<descriptor>& pool_;
    std::int32_t two_machines_ = 0;
    std::int32_t state_flag_ = 0;
    std::map<std::int32_t, machine_use> machines_;  // by machine index
};

}  // namespace evx_common
