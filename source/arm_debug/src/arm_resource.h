// The base of every Arm debug resource: how a resource reaches the registers
// of its unit through the target access bundle of the unit's component.
//
// A resource names its registers by small register ids of its own. In
// register mode an id becomes a register name, which the target adapter
// looks up; in memory mode it becomes an offset from the unit's base
// address, and the name only labels the access line. Every access writes a
// level-256 line (access_trace.h) that repeats it as a command of the host's
// scripting interface, so that a log can be replayed.
//
// The resources log only once the platform logger is bound; they never bind
// it themselves. Unmappable register ids and a missing bundle throw; access
// failures answer 4 (read) or 5 (write), the adapter's own result staying
// readable as the bundle's taerror.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "arm_debug.h"
#include "target_access.h"

class arm_resource_base {
public:
    // The virtual operations keep this order; the families of resources add
    // theirs after it.
    virtual ~arm_resource_base() = default;
    // Memory at base_address + offset; name may be null (then the access is
    // not traced).
    virtual int direct_mem_write(uint32_t offset, uint32_t value, const char* name);
    virtual int direct_mem_read(uint32_t offset, uint32_t* value, const char* name);
    // A register by name.
    virtual int direct_reg_write(const char* name, uint32_t value);
    virtual int direct_reg_read(const char* name, uint32_t* value);
    // A register by id, by name or in memory as the resource's mode says.
    virtual int write_register(uint32_t id, uint32_t value);
    virtual int read_register(uint32_t id, uint32_t* value);
    // One 8-byte transfer, the low word at the lower address.
    virtual int direct_mem_write_64(uint64_t offset, uint64_t value, const char* name);
    virtual int direct_mem_read_64(uint64_t offset, uint64_t* value, const char* name);
    virtual int direct_reg_write_64(const char* name, uint64_t value);
    virtual int direct_reg_read_64(const char* name, uint64_t* value);
    virtual int write_register_64(uint32_t id, uint64_t value);
    virtual int read_register_64(uint32_t id, uint64_t* value);
    // Whether the resource handed out that id: its bits 31:28 are the type.
    virtual bool owns_register_id(arm_debug_resource_t id);
    // The two maps of register ids; here, neither.
    virtual uint32_t get_mem_offset(uint32_t id);
    virtual const char* get_reg_name(uint32_t id);

protected:
    // Throws std::invalid_argument for a null bundle.
    arm_resource_base(TargetAccess_t* target_access, uint32_t type, bool register_mode, uint64_t base_address);

    arm_resource_base(const arm_resource_base&) = delete;
    arm_resource_base& operator=(const arm_resource_base&) = delete;

    bool register_mode;
    uint32_t type;                  // resource type: bits 31:28 of the ids handed out
    TargetAccess_t* target_access;  // not owned
    uint64_t base_address;          // of the unit's registers, in memory mode
};

// A resource whose register ids map to register names and to offsets from
// the unit's base address through two maps that its constructor fills. The
// names live as long as the resource.
class arm_mapped_resource : public arm_resource_base {
public:
    // Throw std::runtime_error for an id that has no entry.
    uint32_t get_mem_offset(uint32_t id) override;
    const char* get_reg_name(uint32_t id) override;

protected:
    using arm_resource_base::arm_resource_base;

    void map_register(uint32_t id, const std::string& name, uint32_t offset);
    void map_name(uint32_t id, const std::string& name);
    void map_offset(uint32_t id, uint32_t offset);

private:
    std::map<uint32_t, std::string> names;
    std::map<uint32_t, uint32_t> offsets;
};

// Sets TRCENA (bit 24) of the Debug Exception and Monitor Control Register,
// which a Cortex-M debug unit reaches at an offset from its own base.
int arm_enable_trace(arm_resource_base& unit, uint32_t demcr_offset);
