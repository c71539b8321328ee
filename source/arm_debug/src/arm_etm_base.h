// The model that every trace unit (ETMv3.3, PTM 1.1, ETMv4) follows.
//
// A trace unit never programs a register one call at a time. It keeps a copy
// of every configuration register it manages (the register table) and a pool
// of the hardware resources callers may hold (comparators, counters, the
// TraceEnable, ViewData and ViewInst controls, selectors ...). Callers acquire
// resources as resource ids, change the table through operations on those
// ids, and program_etm writes the whole table while the unit is in its
// programming state.
//
// What the unit has is discovered on demand: discover reads the unit's
// configuration, builds the table and the pool, and releases the unit's
// locks; until it succeeds, each attempt starts again from nothing.
//
// Every access goes through the memory operations of arm_resource_base at an
// offset from the unit's base address; the units keep the base's refusal of
// access by register id.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "arm_debug.h"
#include "arm_resource.h"

// One configuration register of the table.
struct etm_register_t {
    static constexpr int32_t kWidth32 = 1;
    static constexpr int32_t kWidth64 = 2;

    // A null name gives "unknown".
    etm_register_t(const char* name, uint64_t offset, uint64_t value, bool write_only_when_changed, bool changed,
                   int32_t width);

    bool write_only_when_changed;  // program_etm writes it only while changed is set
    bool changed;                  // set by every table update, never cleared
    std::string name;
    uint64_t offset;  // from the unit's base address
    uint64_t value;   // a 32-bit register uses the low half
    int32_t width;    // kWidth32 or kWidth64
};

// A row of a unit's register descriptors: one register, or the first of a
// numbered row whose further registers lie stride bytes apart.
struct etm_register_descriptor_t {
    const char* name;
    uint32_t offset;
    uint32_t default_value;
    uint32_t stride;  // 0: a single register
    int32_t width = etm_register_t::kWidth32;
};

class arm_etm_base : public arm_resource_base {
public:
    // The trace units' virtual operation, after those of arm_resource_base.
    // 0 at once when the unit is discovered; otherwise the version's
    // discovery from an empty table and pool, and the unit counts as
    // discovered only when it succeeded.
    virtual int discover();

    bool is_discovered() const { return discovered; }
    // 1 ETMv3.3, 3 ETMv4, 4 PTM 1.1.
    uint32_t get_etm_type() const { return etm_type; }
    // The unit was last left generating trace.
    bool is_enabled() const { return enabled; }

    // Every record of that exact name becomes (old & ~mask) | (value & mask)
    // on 32 bits; 69 when none has the name. Only the table changes.
    int modify_register(const char* name, uint32_t value, uint32_t mask);
    // The whole 64-bit value of every record of that name; 69 when none.
    int set_register_64(const char* name, uint64_t value);

    // One of the version's identification registers, read from the unit (the
    // table is not involved); 2 for a name the version does not list. Throws
    // std::invalid_argument for a null name or value.
    int read_mmr(const char* mmr_name, uint64_t* mmr_value);

    // What discover built, in table order; and the use count of each resource.
    const std::vector<etm_register_t>& register_table() const { return registers; }
    const etm_register_t& control_register() const { return control; }
    const std::map<arm_debug_resource_t, int32_t>& resource_pool() const { return pool; }

    // Resource ids: type 2 in bits 31:28, the kind in 27:22, the instance in
    // 21:16, a sub-selector in 15:12.
    static arm_debug_resource_t rsc_id(uint32_t kind, uint32_t instance, uint32_t sub_selector = 0);
    static uint32_t rsc_kind(arm_debug_resource_t id);
    static uint32_t rsc_instance(arm_debug_resource_t id);
    static uint32_t rsc_sub_selector(arm_debug_resource_t id);

    // A comparator set names its first count ids, 0 to 16 of them.
    static bool valid_set_count(const arm_debug_etm_comparator_set_t& set);

protected:
    // Opens a unit's CoreSight software lock.
    static constexpr uint32_t kLockAccessKey = 0xC5ACCE55;

    // Throws std::invalid_argument for a null bundle.
    arm_etm_base(TargetAccess_t* target_access, uint32_t etm_type, uint32_t trace_id, uint64_t base_address);

    // The version's discovery, on an empty table and pool.
    virtual int discover_unit() = 0;

    // The version's register descriptors, one row per register name.
    virtual const std::vector<etm_register_descriptor_t>& register_descriptors() const = 0;
    // Register n of a row, named and placed as the version numbers its
    // registers; n is not read for a row of one register.
    virtual std::string register_name(const char* row, uint32_t n) const = 0;
    virtual uint32_t register_offset(const char* row, uint32_t n) const = 0;
    // The row of that name; throws std::logic_error for a name the version
    // does not list.
    const etm_register_descriptor_t& descriptor(const char* row) const;
    // Reads or writes the unit's register of a row of one register directly.
    int read_unit_register(const char* row, uint32_t* value);
    int write_unit_register(const char* row, uint32_t value);
    // Register n of a row in the table: appended with the row's default and
    // width, set as a whole (a 32-bit register takes the low half), or set
    // back to the row's default.
    void append_row(const char* row, uint32_t n = 0);
    int set_register(const char* row, uint32_t n, uint64_t value);
    int reset_register(const char* row, uint32_t n = 0);
    // Appends a record written by every program_etm: both flags set, or, for
    // a register written whether or not it changed, only the changed flag.
    void append_register(const std::string& name, uint64_t offset, uint64_t value,
                         int32_t width = etm_register_t::kWidth32, bool write_only_when_changed = true);
    etm_register_t& control_record() { return control; }
    // The first record of that name, or null.
    const etm_register_t* find_register(const std::string& name) const;

    // The pool. An entry exists for each resource the unit has; its count
    // says how many hold it.
    void add_pool_entry(arm_debug_resource_t id);
    // No entry, or held.
    bool rsc_unavailable(arm_debug_resource_t id) const;
    // 69 without an entry; else one holder more.
    int rsc_take(arm_debug_resource_t id);
    // 69 without an entry, 51 when nobody holds it; else one holder less.
    int rsc_give(arm_debug_resource_t id);
    // The entry exists and someone holds it.
    bool rsc_held(arm_debug_resource_t id) const;

    // Gives back one hold of a resource that several may hold; once the
    // last holder has let go, resets its registers. The first failure ends it.
    int release_shared(arm_debug_resource_t id, const std::function<int()>& reset);

    // The four ways of handing a resource out. On success *id is the id
    // handed out; a failed acquire takes nothing.
    // The first free candidate; 70 when none is.
    int acquire_checked(const std::vector<arm_debug_resource_t>& candidates, arm_debug_resource_t* id);
    // A resource made of parts: the first group whose parts are all free,
    // each part taken; 70 when none is.
    struct rsc_group_t {
        arm_debug_resource_t id;
        std::vector<arm_debug_resource_t> parts;
    };
    int acquire_compound(const std::vector<rsc_group_t>& groups, arm_debug_resource_t* id);
    // A resource several callers share: always the kind's first instance,
    // one holder more; 70 when the unit has none.
    int acquire_shared(uint32_t kind, uint32_t first_instance, arm_debug_resource_t* id);
    // The kind's only instance, 0, one holder more; 70 when the unit lacks it.
    int acquire_singleton(uint32_t kind, arm_debug_resource_t* id);

    // A status bit of the unit, waited for by poll_status.
    struct status_bit_t {
        uint32_t offset;
        const char* name;
        uint32_t mask;
    };
    // Reads the status until the bit is set (or clear), at most 11 times
    // back to back; a failed read ends the wait. 0 when the value in hand
    // shows the state, else 3. The last value read goes to last_value.
    int poll_status(const status_bit_t& status, bool set, uint32_t* last_value = nullptr);

    // The programming pass: the version enters its programming state, the
    // unit's status is waited for, the version applies its settings, the
    // table is written, and the version leaves the programming state, told
    // the result so far. A failure skips every step up to the last.
    int program_pass(const arm_debug_etm_program_options_t& options);
    virtual int enter_programming_state(const arm_debug_etm_program_options_t& options) = 0;
    // The status bit that is set once the unit is in its programming state.
    virtual status_bit_t programming_status() const = 0;
    virtual int apply_programming_options(const arm_debug_etm_program_options_t& options) = 0;
    virtual int leave_programming_state(int result) = 0;

    // The names read_mmr accepts and what each reads.
    struct readable_register_t {
        const char* mmr_name;  // as the caller names it
        const char* name;      // as the access line names it
        uint32_t offset;
    };
    virtual const std::vector<readable_register_t>& readable_registers() const = 0;
    // The caller's 64-bit variable after a read of value: by default the
    // value alone.
    virtual uint64_t mmr_result(uint64_t caller_value, uint32_t value) const;

    uint32_t trace_id;     // the trace-id register's first value
    bool enabled = false;  // see is_enabled

private:
    // Writes every record whose first flag is clear or that changed, in
    // table order; the first failing write ends it.
    int write_register_table();

    bool discovered = false;
    uint32_t etm_type;
    std::vector<etm_register_t> registers;
    etm_register_t control;  // the main control register, outside the table
    std::map<arm_debug_resource_t, int32_t> pool;
};
