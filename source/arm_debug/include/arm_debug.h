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

// The trace units (ETMv3.3, ETMv4, PTM 1.1). Their records are passed by
// value; fields keep this order and these widths. A trace-unit resource id
// carries the kind in bits 27:22 and the instance in bits 21:16.
enum arm_debug_etm_resource_kind_t : uint32_t {
    e_ETM_RSC_ADDRESS_COMPARATOR = 1,
    e_ETM_RSC_ADDRESS_RANGE = 2,                  // a pair of address comparators
    e_ETM_RSC_DATA_COMPARATOR = 3,                // with one address comparator
    e_ETM_RSC_DATA_RANGE_COMPARATOR = 4,          // with an address comparator pair
    e_ETM_RSC_COUNTER = 6,
    e_ETM_RSC_CONTEXT_ID_COMPARATOR = 7,
    e_ETM_RSC_EVENT = 8,                          // ETMv4 event; an external output elsewhere
    e_ETM_RSC_EXTERNAL_INPUT_SELECTOR = 9,
    e_ETM_RSC_SEQUENCER = 10,
    e_ETM_RSC_TRACE_ENABLE = 12,
    e_ETM_RSC_TRIGGER = 13,
    e_ETM_RSC_VIEW_DATA = 14,
    e_ETM_RSC_VIEW_INST = 15,
    e_ETM_RSC_VMID_COMPARATOR = 16,
    e_ETM_RSC_SELECTOR = 17,
    e_ETM_RSC_SELECTOR_PAIR = 18,
    e_ETM_RSC_FALSE_SELECTOR = 19,
    e_ETM_RSC_TRUE_SELECTOR = 20,
    e_ETM_RSC_SINGLE_SHOT_CONTROL = 21,
};

// A resource operand. ETMv3.3/PTM events: base is a 7-bit resource code, or
// the first code of a resource group, into which the instance of resource is
// folded. ETMv4 selectors: base is the selector value (group in bits 19:16,
// select bits 15:0), 0xFFFFFF when not used, with bit (instance of resource)
// added.
struct arm_debug_etm_resource_ref_t {
    uint32_t base;
    arm_debug_resource_t resource;
};

// An event: a in bits 6:0, b in bits 13:7, function in bits 16:14 (0 A,
// 1 NOT A, 2 A AND B, 3 NOT A AND B, 4 NOT A AND NOT B, 5 A OR B, 6 NOT A OR
// B, 7 NOT A OR NOT B).
struct arm_debug_etm_event_t {
    arm_debug_etm_resource_ref_t a;
    arm_debug_etm_resource_ref_t b;
    uint32_t function;
};

// The comparators of an include, exclude, start or stop set: the first count
// (0 to 16) of ids.
struct arm_debug_etm_comparator_set_t {
    int32_t count;
    arm_debug_resource_t ids[16];
};

struct arm_debug_etm_startstop_t {
    arm_debug_etm_comparator_set_t start;
    arm_debug_etm_comparator_set_t stop;
    bool started;  // the start/stop logic begins started
    bool stopped;  // ETMv3.3/PTM: without started, it begins stopped
};

// One address comparator. size, access_type, security and exact_match are
// ETMv3.3/PTM's (comparator control bits 4:3, 2:0, 11:10 and 7), vmid_match
// and vmid_comparator ETMv4's; of each comparator operand only resource is
// read.
struct arm_debug_etm_addrcompare_t {
    uint64_t address;
    uint32_t size;         // 0 byte, 1 halfword, 3 word
    uint32_t access_type;  // 1 instruction execute, 4 load or store, 5 load, 6 store
    uint32_t security;
    bool context_id_match;
    arm_debug_etm_resource_ref_t context_id_comparator;
    bool exact_match;
    bool vmid_match;
    arm_debug_etm_resource_ref_t vmid_comparator;
};

// An address range: the fields after the two addresses as for one comparator.
struct arm_debug_etm_rangeaddrcompare_t {
    uint64_t start_address;
    uint64_t end_address;
    uint32_t size;
    uint32_t access_type;
    uint32_t security;
    bool context_id_match;
    arm_debug_etm_resource_ref_t context_id_comparator;
    bool exact_match;
    bool vmid_match;
    arm_debug_etm_resource_ref_t vmid_comparator;
};

// An ETMv4 resource selector: type 0 A, 1 NOT A for a single selector; 2 to 7
// as the event functions for a pair.
struct arm_debug_etm_rscsel_t {
    arm_debug_etm_resource_ref_t a;
    arm_debug_etm_resource_ref_t b;
    uint32_t type;
};

struct arm_debug_etm_contextid_t {
    uint32_t value;
    uint32_t mask;  // ETMv3.3/PTM: the mask shared by all context-ID comparators
};

// An ETMv4 single-shot comparator control.
struct arm_debug_etm_single_shot_t {
    arm_debug_resource_t comparator;  // an address comparator or range
    bool once;                        // false: the comparator may fire again
};

// ETMv4 TRCCONFIGR options.
struct arm_debug_etm_trace_options_t {
    bool vmid;          // bit 7
    bool context_id;    // bit 6
    bool return_stack;  // bit 12
    bool timestamp;     // bit 11
};

// ETMv3.3/PTM main control register options of a programming pass.
struct arm_debug_etm_program_options_t {
    bool update_control;   // rewrite the data fields
    bool data_only;        // bit 20
    uint32_t data_access;  // bits 3:2: 0 none, 1 value, 2 address, 3 address and value
};
