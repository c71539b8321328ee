// The base of every resource of the vector-DSP core's event-triggering unit
// (evx_common/evx_resource_core.h): one access bundle for CPU registers by
// name, one for the unit's memory-mapped and indirect registers, which sit
// at the resource's block base + address.
//
// The virtual slots go on from the shared eight in the unit's order: one
// more than on the DSP core, the 64-bit CPU register read before the 32-bit
// one. The base answers resource kind 0 and does nothing in program,
// unprogram and release: the trace-control block is a plain base.
#pragma once

#include <cstdint>

#include "config_descriptor.h"
#include "evx_common/evx_resource_core.h"
#include "target_access.h"

namespace q9_evx {

class evx_resource_base : public evx_common::evx_resource_core {
public:
    using descriptor = internal_config_descriptor;

    // IAR_ADD base + 0x20, IAR_DAT base + 0x24, EVX_OWN base + 0x04 (bits
    // 2..1: 00 released, 01 claimed; a refusal gives 31), the unit's input
    // maps. The unit has no separate enable step.
    static const evx_common::unit_layout layout;

    // The bundles are not owned; either may be null.
    evx_resource_base(std::int32_t id, TargetAccess_t* register_access, TargetAccess_t* memory_access,
                      std::uint64_t base);

    virtual std::int32_t direct_reg_read(const char* name, std::uint64_t* value);
    virtual std::int32_t direct_reg_read(const char* name, std::uint32_t* value);
    virtual std::int32_t resource_kind() const;
    // The head of a chain; each resource acts on the member that names it.
    virtual std::int32_t program(internal_config_descriptor* head);
    virtual std::int32_t unprogram(internal_config_descriptor* head);
    virtual std::int32_t release(internal_config_descriptor* head);
    virtual bool is_trace_source() const;
    virtual std::int32_t trace_kind() const;
    virtual bool matches_event(std::uint32_t event_word) const;

protected:
    // Takes the descriptor for this resource, its event of the expression
    // kind numbered by this resource's id.
    void bind_descriptor(internal_config_descriptor& taken, std::int32_t expression_kind);
};

}  // namespace q9_evx
