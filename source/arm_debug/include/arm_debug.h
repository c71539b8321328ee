// The Arm debug resource drivers as the core targets see them: the ids of
// what a driver allocates and the request and result records of the
// Cortex-R, Cortex-A and Cortex-M units. The caller owns every record and
// passes it by pointer; fields keep this order and these widths.
#pragma once

#include <cstdint>

// Anything allocated on an Arm debug resource (a breakpoint, a watchpoint, a
// counter, a trace request). The resource type is in bits 31:28, the rest
// belongs to the resource; callers hand it back unchanged.
typedef uint32_t arm_debug_resource_t;

// A counter of the performance monitor of a Cortex-R or Cortex-A core.
struct arm_debug_pmu_config_t {
    uint32_t type;  // 0 the cycle counter, 1 an event counter
    uint8_t event;  // the event an event counter counts; not read for the cycle counter
};

struct arm_debug_pmu_counter_status_t {
    uint8_t overflow;   // 1 when the counter's overflow flag is set
    uint8_t is_64bit;   // 1 when value_64 holds a 64-bit count (the Armv8 cycle counter)
    uint32_t value_32;  // the count, its low 32 bits
    uint64_t value_64;  // the count; equal to value_32 when is_64bit is 0
};

// A hardware breakpoint of a Cortex-R5F core.
struct arm_debug_r5_core_breakpoint_config_t {
    // 0 context ID match, 1 instruction address match, 2 instruction address
    // match linked to a context ID match
    uint32_t type;
    uint32_t address;       // types 1 and 2
    // The low address bits ignored: 0, or a run of 3 to 31 ones from bit 0.
    uint32_t ins_add_mask;
    uint32_t context_id;    // types 0 and 2
    uint32_t privilege;     // bits 1:0: 1 privileged, 2 user, 3 any
};

// A hardware watchpoint of a Cortex-R5F core.
struct arm_debug_r5_core_watchpoint_config_t {
    // 3 data address match, 4 data address match linked to a context ID match
    uint32_t type;
    uint32_t address;
    uint32_t add_mask;    // as ins_add_mask of a breakpoint
    uint8_t size;         // access size in bits: 8, 16 or 32
    uint32_t context_id;  // type 4
    uint32_t load_store;  // bits 1:0: 1 load, 2 store, 3 either
    uint32_t privilege;   // bits 1:0: 1 privileged, 2 user, 3 any
};

// A hardware breakpoint of a Cortex-A53 core: an instruction address, a
// context ID, a VMID, or an address linked to a context match.
struct arm_debug_a5x_core_breakpoint_config_t {
    uint8_t address_match;     // 1: match the instruction address
    uint64_t address;
    uint8_t size;              // instruction size in bits: 16 or 32
    uint8_t context_id_match;  // 1: match the context ID
    uint32_t context_id;
    uint8_t vmid_match;        // 1: match the VMID
    uint16_t vmid;
    uint32_t privilege;        // bits 1:0 PMC, bit 2 HMC
    uint32_t security;         // bits 1:0 SSC
};

// A hardware watchpoint of a Cortex-A53 core, optionally linked to a
// context match.
struct arm_debug_a5x_core_watchpoint_config_t {
    uint64_t address;
    uint32_t mask;             // 0: select the bytes by size; else the MASK value (low 5 bits)
    uint8_t size;              // access size in bits
    uint8_t context_id_match;  // 1: link to a context ID match
    uint32_t context_id;
    uint8_t vmid_match;        // 1: link to a VMID match
    uint16_t vmid;
    uint32_t load_store;       // bits 1:0 LSC
    uint32_t privilege;        // bits 1:0 PAC, bit 2 HMC
    uint32_t security;         // bits 1:0 SSC
};

// A hardware breakpoint of the flash patch and breakpoint unit.
struct arm_debug_fpb_breakpoint_config_t {
    uint32_t address;  // instruction address, in the code region below 0x20000000
    uint32_t size;     // instruction size in bits: 16 or 32
};

// The ITM's stimulus ports.
struct arm_debug_v7m_itm_control_t {
    uint32_t enables[8];  // word n enables ports 32n to 32n + 31 (ITM_TER0 to ITM_TER7)
    uint32_t privilege;   // privilege mask (ITM_TPR)
};

// The ITM's timestamps and forwarding.
struct arm_debug_v7m_itm_timestamp_t {
    uint32_t frequency;     // global timestamp frequency, 2 bits (ITM_TCR bits 11:10)
    uint32_t prescaler;     // local timestamp prescaler, 2 bits (ITM_TCR bits 9:8)
    bool forward_dwt;       // forward DWT packets (ITM_TCR bit 3, TXENA)
    bool local_timestamps;  // local timestamps (ITM_TCR bit 1, TSENA)
};

// A DWT profiling counter.
struct arm_debug_dwt_counter_config_t {
    // 1 cycle count, 2 CPI, 3 exception overhead, 4 sleep, 5 load/store,
    // 6 folded instructions
    uint32_t type;
};

struct arm_debug_dwt_counter_status_t {
    uint8_t flag;    // always 0
    uint32_t count;  // events counted since the counter was added
};

// What a DWT comparator does on a match.
enum arm_debug_dwt_watchpoint_action_t : int32_t {
    e_DWT_ACTION_DEBUG_EVENT = 0,
    e_DWT_ACTION_ETM_TRIGGER = 1,
    e_DWT_ACTION_EMIT_PC = 2,
    e_DWT_ACTION_EMIT_DATA_ADDRESS_OFFSET = 3,
    e_DWT_ACTION_EMIT_DATA_VALUE = 4,
    e_DWT_ACTION_EMIT_DATA_ADDRESS_OFFSET_AND_VALUE = 5,
    e_DWT_ACTION_EMIT_PC_AND_DATA_VALUE = 6,
};

// The data accesses a DWT comparator matches.
enum arm_debug_dwt_access_type_t : int32_t {
    e_DWT_ACCESS_TYPE_READ = 1,
    e_DWT_ACCESS_TYPE_WRITE = 2,
    e_DWT_DAADR = 3,  // read or write
};

// A DWT watchpoint, trigger or data trace request.
struct arm_debug_dwt_watchpoint_config_t {
    int32_t type;  // 1 instruction address, 2 data address, 3 data value
    arm_debug_dwt_watchpoint_action_t action;
    arm_debug_dwt_access_type_t access_type;
    uint32_t address;     // the instruction or data address compared
    uint64_t data_value;  // the value matched by type 3 (low 32 bits used)
    uint8_t data_size;    // size of the matched value in bits: 8, 16 or 32
};

// The DWT's event and sampling packets.
struct arm_debug_dwt_trace_config_t {
    uint8_t folded;
    uint8_t load_store;
    uint8_t sleep;
    uint8_t exception_overhead;
    uint8_t cpi;
    uint8_t exception_trace;
    int32_t sampling;  // 0 none, 1 cycle-count event packets, 2 PC sampling
    int32_t period;    // sampling period in cycles
    int32_t sync_tap;  // synchronisation packet tap, 0 none
};
