// The descriptor of one event, expression or action of a job, and the chains
// that resources build from descriptors.
//
// A descriptor is the head of a chain: resources that combine descriptors
// append copies of others, or (a join) another listed descriptor itself,
// behind it. Chains therefore share members, and a descriptor owns neither
// its next member nor its copies: every descriptor comes from the system's
// descriptor_pool, which frees those that no listed chain reaches.
//
// A copy copies every field; the expression is a member, so the copy has its
// own. Both builds use the same descriptor, over their own resource base.
#pragma once

#include <cstdint>
#include <utility>

#include "evx_common/trigger_expression.h"
#include "q5_evx.h"

namespace evx_common {

// States of a descriptor.
enum descriptor_state : std::int32_t {
    descriptor_new = 0,
    descriptor_allocated = 1,  // a resource has taken it
    descriptor_bound = 2,  // bound to a job, or programmed again
};

template <class Resource>
struct internal_config_descriptor {
    std::int32_t id = 0;  // 0 until numbered
    std::int32_t state_number = 0;  // state mask of a state event, else 0
    trigger_expression expression;
    // The bits this descriptor's resources set in the unit-wide function
    // registers; the system ORs them into the unit.
    std::uint32_t cmpi_sel = 0;
    std::uint32_t func_cntl = 0;
    std::uint32_t tb_ena = 0;
    Q5EvxSignalEvent signal{};  // the event an event generator took
    std::int32_t job = -1;
    Resource* resource = nullptr;  // not owned
    std::int32_t state = descriptor_new;
    internal_config_descriptor* next = nullptr;  // not owned

    // The job of every member of the chain.
    void set_job(std::int32_t job_id)
    {
        for (internal_config_descriptor* member = this; member != nullptr; member = member->next) {
            member->job = job_id;
        }
    }

    // Links the chain of tail behind the last member of this chain. Nothing
    // is linked, and the answer is false, for no tail or a tail whose chain
    // shares a member with this one: the chain would close into a loop.
    bool append(internal_config_descriptor* tail)
    {
        if (tail == nullptr) {
            return false;
        }
        internal_config_descriptor* last = this;
        for (internal_config_descriptor* member = this; member != nullptr; member = member->next) {
            for (const internal_config_descriptor* other = tail; other != nullptr; other = other->next) {
                if (other == member) {
                    return false;
                }
            }
            last = member;
        }
        last->next = tail;
        return true;
    }

    // The first member of the chain that names the resource, or none.
    const internal_config_descriptor* member_of(const Resource* owner) const
    {
        for (const internal_config_descriptor* member = this; member != nullptr; member = member->next) {
            if (member->resource == owner) {
                return member;
            }
        }
        return nullptr;
    }

    internal_config_descriptor* member_of(const Resource* owner)
    {
        return const_cast<internal_config_descriptor*>(std::as_const(*this).member_of(owner));
    }

    bool holds_resource(const Resource* owner) const { return member_of(owner) != nullptr; }
};

// How a resource takes a descriptor: the descriptor names the resource, is
// allocated, and its expression holds the resource's event (kind 1 for
// comparators, 2 for event generators, 3 for counters).
template <class Resource>
void bind_descriptor(internal_config_descriptor<Resource>& descriptor, Resource* owner, std::int32_t expression_kind,
                     std::int32_t event, const tb_input_maps& inputs)
{
    descriptor.resource = owner;
    descriptor.state = descriptor_allocated;
    set_event(descriptor.expression, expression_kind, event, inputs);
}

}  // namespace evx_common
