// The register paths of one resource of an event-triggering unit, the same
// for both builds, fed each build's layout:
// - indirect access to the unit's internal registers: the index goes to
//   IAR_ADD, then the data to or from IAR_DAT, stopping at the first failed
//   step;
// - direct 32-bit access to the unit's memory-mapped registers at the
//   resource's base + address;
// - CPU registers by name;
// - the unit-wide ownership handshake.
//
// Results are driver result codes (evx_results.h): 0, 4 for a failed read, 5
// for a failed write, or the layout's ownership code. A resource without the
// bundle that an access needs makes no access and answers 0 with the output
// untouched: the vector-DSP system builds such a resource on purpose.
//
// Every operation writes the records of the platform log (levels 1, 4, 8 and
// 16) under "<layout scope>::<operation>" when a logger is bound, and an
// access trace line (level 256) for each access that has a register name.
#pragma once

#include <cstdint>
#include <string>

#include "evx_common/trigger_expression.h"
#include "target_access.h"

namespace evx_common {

// The unit-wide ownership register and how it answers.
struct ownership_register {
    std::uint32_t address;  // address argument; the resource's base is added
    const char* name;
    std::uint32_t state_mask;  // the bits that carry the ownership state
    std::uint32_t claimed;  // those bits once a claim is granted
    std::uint32_t enabled;  // those bits once the unit is enabled (DSP core)
    std::int32_t refused;  // the code of a refused handshake
};

// What differs between the builds' resources.
struct unit_layout {
    const char* scope;  // class that the log records name
    std::uint32_t iar_add;  // address argument of IAR_ADD
    std::uint32_t iar_dat;  // address argument of IAR_DAT
    ownership_register ownership;
    tb_input_maps inputs;  // where the resources' events reach the trigger builders
};

// Value written to IAR_ADD to reset the indirect access.
constexpr std::uint32_t iar_reset = 0x80000000;

class unit_access {
public:
    // registers: CPU registers by name; memory: the unit's registers. Either
    // may be null; neither is owned.
    unit_access(const unit_layout& layout, TargetAccess_t* registers, TargetAccess_t* memory, std::uint64_t base);

    std::int32_t evx_register_write(std::uint32_t index, std::uint32_t value, const char* name) const;
    std::int32_t evx_register_read(std::uint32_t index, std::uint32_t* value, const char* name) const;
    std::int32_t direct_mem_write(std::uint32_t address, std::uint32_t value, const char* name) const;
    std::int32_t direct_mem_read(std::uint32_t address, std::uint32_t* value, const char* name) const;
    std::int32_t direct_reg_write(const char* name, std::uint32_t value) const;
    std::int32_t direct_reg_read(const char* name, std::uint32_t* value) const;
    std::int32_t direct_reg_read(const char* name, std::uint64_t* value) const;

    // The handshake on the ownership register: write the request, read it
    // back, compare the state bits.
    std::int32_t claim_evx() const;
    std::int32_t enable_evx() const;  // DSP core only
    std::int32_t release_evx() const;
    bool is_evx_enabled() const;  // DSP core only

private:
    std::string function_name(const char* operation) const;
    // The 32-bit or 64-bit read of a CPU register.
    template <class Value>
    std::int32_t read_cpu_register(const char* name, Value* value) const;
    std::int32_t request_ownership(std::uint32_t request, std::uint32_t expected, const char* operation,
                                   const char* granted) const;

    const unit_layout& layout_;
    TargetAccess_t* registers_;
    TargetAccess_t* memory_;
    std::uint64_t base_;
};

}  // namespace evx_common
