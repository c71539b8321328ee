// The base of every resource of the DSP core's event-triggering unit
// (evx_common/evx_resource_core.h): the core's one access bundle serves CPU
// registers and memory alike. Unit registers are addressed as memory at
// base + address; the system passes base 0, so the addresses are absolute.
//
// The virtual slots go on from the shared eight in the unit's order; each
// resource class answers resource_kind, program, unprogram and release.
#pragma once

#include <cstdint>

#include "config_descriptor.h"
#include "evx_common/evx_resource_core.h"
#include "target_access.h"

namespace q5_evx {

class evx_resource_base : public evx_common::evx_resource_core {
public:
    using descriptor = internal_config_descriptor;

    // IAR_ADD 0x01BC0020, IAR_DAT 0x01BC0024, DP_PID 0x01BC002C (bits 1..0:
    // 0 released, 1 claimed, 2 enabled; a refusal gives 8), the unit's
    // input maps.
    static const evx_common::unit_layout layout;

    // access: not owned.
    evx_resource_base(std::int32_t id, TargetAccess_t* access, std::uint64_t base);

    virtual std::int32_t direct_reg_read(const char* name, std::uint32_t* value);
    virtual std::int32_t resource_kind() const = 0;
    // The head of a chain; each resource acts on the member that names it.
    virtual std::int32_t program(internal_config_descriptor* head) = 0;
    virtual std::int32_t unprogram(internal_config_descriptor* head) = 0;
    virtual std::int32_t release(internal_config_descriptor* head) = 0;
    virtual bool is_trace_source() const;
    virtual std::int32_t trace_kind() const;
    virtual bool matches_event(std::uint32_t event_word) const;

    std::int32_t enable_evx();
    bool is_evx_enabled();

protected:
    // Takes the descriptor for this resource, its event of the expression
    // kind numbered by this resource's id.
    void bind_descriptor(internal_config_descriptor& taken, std::int32_t expression_kind);
};

}  // namespace q5_evx
