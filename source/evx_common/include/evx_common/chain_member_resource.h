// What program, unprogram and release share in the resources that take
// descriptors. The system passes the head of a chain. Program writes the
// resource into the hardware and its share of the function words into the
// head; a free resource programs nothing. Unprogram and release act on the
// first member that names the resource (a chain without one gives 17):
// unprogram clears what programming put there and keeps the allocation;
// release does the same, then forgets what the resource holds and frees it
// and its member. A failure (a register write) gives its code and changes
// no state.
//
// The resource fills in the hooks: program_head, clear_member, and forget
// when it holds more than its allocation.
#pragma once

#include <cstdint>

#include "evx_common/config_descriptor.h"
#include "evx_common/evx_results.h"
#include "evx_common/resource_kinds.h"

namespace evx_common {

template <class ResourceBase>
class chain_member_resource : public ResourceBase {
public:
    using descriptor = typename ResourceBase::descriptor;

    using ResourceBase::ResourceBase;

    std::int32_t program(descriptor* head) override
    {
        if (this->state_ == resource_free) {
            return evx_ok;
        }
        if (head == nullptr) {
            return evx_null_descriptor;
        }
        return program_head(*head);
    }

    std::int32_t unprogram(descriptor* head) override
    {
        descriptor* own = own_member(head);
        if (own == nullptr) {
            return evx_null_descriptor;
        }
        const std::int32_t result = clear_member(*own);
        if (result == evx_ok) {
            this->state_ = resource_allocated;
        }
        return result;
    }

    // A free resource has nothing to release.
    std::int32_t release(descriptor* head) override
    {
        if (this->state_ == resource_free) {
            return evx_ok;
        }
        descriptor* own = own_member(head);
        if (own == nullptr) {
            return evx_null_descriptor;
        }
        const std::int32_t result = clear_member(*own);
        if (result == evx_ok) {
            forget();
            this->state_ = resource_free;
            own->state = descriptor_new;
        }
        return result;
    }

protected:
    // The first member of the head's chain that names this resource, or none.
    descriptor* own_member(descriptor* head) { return head != nullptr ? head->member_of(this) : nullptr; }

    // Programs the allocated resource: 0 and programmed, or the failure.
    virtual std::int32_t program_head(descriptor& head) = 0;
    // Undoes programming on the resource's member: 0, or the failure.
    virtual std::int32_t clear_member(descriptor& own) = 0;
    // Forgets what the released resource held besides its allocation.
    virtual void forget() {}
};

}  // namespace evx_common
