// The Cortex-A15 core (Armv7-A debug): its breakpoint and watchpoint
// units, reached by register id, and the resource that reads its CPU
// registers by name.
//
// Discovery opens the CoreSight software lock when it is implemented and
// set, and keeps breakpoint unit 0 back: it is never handed out. A context
// ID match takes the highest free context unit, an address match the
// lowest free unit; a linked breakpoint takes both, the context unit first
// in the id. Watchpoints are data address matches; one linked to a context
// is refused as unavailable.
#pragma once

#include <cstdint>

#include "arm_core.h"
#include "arm_resource.h"

class arm_core_A15 : public arm_core_base {
public:
    arm_core_A15(TargetAccess_t* target_access, uint32_t core_type, bool register_mode, uint64_t base_address);

    // 0, 65 when the units the request needs are taken, or the failed
    // access's code (discovery's included). Throws std::invalid_argument for
    // a null pointer, a type other than 0 (context ID), 1 (address) and 2
    // (address linked to a context ID) and, for a watchpoint, a type other
    // than 3 and 4 or a malformed address mask.
    int add_breakpoint(const arm_debug_a15_core_breakpoint_config_t* config, arm_debug_resource_t* id);
    int add_watchpoint(const arm_debug_a15_core_watchpoint_config_t* config, arm_debug_resource_t* id);
    using arm_core_base::remove;

    // Whether the units a request needs are free; the same refusals as the
    // adds. Run after discovery.
    bool check_breakpoint_request(const arm_debug_a15_core_breakpoint_config_t& config) const;
    bool check_watchpoint_request(const arm_debug_a15_core_watchpoint_config_t& config) const;

protected:
    int prepare_units() override;
};

// A core's CPU registers, reached by name (resource type 0). It has no
// register ids: reaching one throws, as for every resource without maps.
class arm_cpu_reg_base : public arm_resource_base {
public:
    // The CPU-register resources' operation follows the resource's.

    // A 32-bit CPU register by name: 0, or 4 when it cannot be read.
    virtual int read_cpu_register(const char* name, uint32_t* value) = 0;

    // The core type of the init record.
    uint32_t get_core_type() const { return core_type; }

protected:
    arm_cpu_reg_base(TargetAccess_t* target_access, uint32_t core_type, uint64_t base_address);

private:
    uint32_t core_type;
};

class arm_cpu_reg_A15 : public arm_cpu_reg_base {
public:
    arm_cpu_reg_A15(TargetAccess_t* target_access, uint32_t core_type, uint64_t base_address);

    int read_cpu_register(const char* name, uint32_t* value) override;
};
