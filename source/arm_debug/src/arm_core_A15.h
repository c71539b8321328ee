// The Cortex-A15 core (Armv7-A debug): its breakpoint and watchpoint
// registers reached by register id, and the resource that reads its CPU
// registers by name. Neither hands anything out.
#pragma once

#include <cstdint>

#include "arm_core.h"
#include "arm_resource.h"

class arm_core_A15 : public arm_core_base {
public:
    arm_core_A15(TargetAccess_t* target_access, uint32_t core_type, bool register_mode, uint64_t base_address);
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
