// The Arm debug resource drivers as the core targets see them: one Arm
// system per connected core, opened from an init record and named by a
// handle, and the functions that drive its units by that handle. Here too
// are the ids of what a unit allocates and the request and result records of
// the Cortex-R, Cortex-A and Cortex-M units; fields keep this order and these
// widths.
//
// Every function answers a driver result code (ip_driver_error_text gives
// its text) and throws nothing. The functions are not exported, but for the
// four Cortex-A15 breakpoint and watchpoint functions, which the library of
// the SoCs with that core exports; each module that links the drivers keeps
// its own list of open systems and its own handle counter.
#pragma once

#include <cstdint>

#include "platform/export.h"

struct TargetAccess_t;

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

// A hardware breakpoint of a Cortex-A15 core.
struct arm_debug_a15_core_breakpoint_config_t {
    // 0 context ID match, 1 instruction address match, 2 instruction address
    // match linked to a context ID match
    uint32_t type;
    uint32_t address;         // types 1 and 2
    uint8_t access_size;      // instruction size in bits: 8, 16 or 32
    uint32_t context_id;      // types 0 and 2
    uint32_t privilege;       // bits 1:0: 1 privileged, 2 user, 3 any
    uint32_t security_state;  // bits 1:0 SSC
};

// A hardware watchpoint of a Cortex-A15 core.
struct arm_debug_a15_core_watchpoint_config_t {
    // 3 data address match, 4 data address match linked to a context ID
    // match (not served: refused as unavailable)
    uint32_t type;
    uint32_t address;
    // The low address bits ignored: 0, or a run of 3 to 31 ones from bit 0.
    uint32_t add_mask;
    uint8_t access_size;   // access size in bits: 8, 16 or 32
    uint32_t context_id;   // type 4
    uint32_t access_type;  // bits 1:0: 1 load, 2 store, 3 either
    uint32_t privilege;    // bits 1:0: 1 privileged, 2 user, 3 any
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

// What an Arm system is built from. The type numbers stay with the units:
// the functions choose their path by them.
enum arm_debug_init_core_type_t : int32_t {
    e_ARM_DEBUG_CORE_NONE = 0,
    e_ARM_DEBUG_CORE_A53 = 1,
    e_ARM_DEBUG_CORE_A15 = 2,  // with its CPU-register resource
    e_ARM_DEBUG_CORE_R5F = 3,
};

enum arm_debug_init_pmu_type_t : int32_t {
    e_ARM_DEBUG_PMU_NONE = 0,
    e_ARM_DEBUG_PMU_V2 = 1,
    e_ARM_DEBUG_PMU_V3 = 2,
};

enum arm_debug_init_fpb_type_t : int32_t {
    e_ARM_DEBUG_FPB_NONE = 0,
    e_ARM_DEBUG_FPB_V7M = 1,
    e_ARM_DEBUG_FPB_V8M = 2,
    e_ARM_DEBUG_BPU_V6M = 3,
};

enum arm_debug_init_itm_type_t : int32_t {
    e_ARM_DEBUG_ITM_NONE = 0,
    e_ARM_DEBUG_ITM_V7M = 1,
    e_ARM_DEBUG_ITM_V8M = 2,
};

enum arm_debug_init_dwt_type_t : int32_t {
    e_ARM_DEBUG_DWT_NONE = 0,
    e_ARM_DEBUG_DWT_V7M = 1,
    e_ARM_DEBUG_DWT_V8M = 2,
    e_ARM_DEBUG_DWT_V6M = 3,
};

// 2 is not a valid setting.
enum arm_debug_init_etm_type_t : int32_t {
    e_ARM_DEBUG_ETM_NONE = 0,
    e_ARM_DEBUG_ETM_3P3 = 1,
    e_ARM_DEBUG_ETM_4 = 3,
    e_ARM_DEBUG_PTM_1P1 = 4,
};

// Read once by ARM_DEBUG_open and not kept. A unit of type 0 is not built
// and its fields are not read.
struct arm_debug_init_t {
    TargetAccess_t* cpu_reg_access;  // read only for core type 2
    TargetAccess_t* core_access;
    TargetAccess_t* pmu_access;
    TargetAccess_t* fpb_access;
    TargetAccess_t* itm_access;
    TargetAccess_t* dwt_access;
    TargetAccess_t* etm_access;
    arm_debug_init_core_type_t core_type;
    arm_debug_init_pmu_type_t pmu_type;
    arm_debug_init_fpb_type_t fpb_type;
    arm_debug_init_itm_type_t itm_type;
    arm_debug_init_dwt_type_t dwt_type;
    arm_debug_init_etm_type_t etm_type;
    uint64_t core_base;
    uint64_t pmu_base;
    uint32_t fpb_base;
    uint32_t itm_base;
    uint32_t dwt_base;
    uint64_t etm_base;
    uint32_t etm_trace_id;  // first value of the trace unit's trace-id register
    // 0: the unit reaches its registers by name; else in memory at its base.
    uint32_t core_memory_mapped;
    uint32_t pmu_memory_mapped;
    uint32_t etm_memory_mapped;  // not read: trace units always use memory
};

class arm_cpu_reg_base;
class arm_core_base;
class arm_pmu_base;
class arm_etm_base;
class arm_resource_base;

// One open Arm system. It owns its units: they are built by its constructor,
// reached only through it and deleted with it.
struct arm_debug_system_t {
    // Builds the units of the record in the order core (and CPU registers),
    // performance monitor, trace unit, DWT, FPB, ITM. Throws
    // std::invalid_argument for a null record, an unsupported type or a
    // missing access bundle; what was built by then is deleted again.
    arm_debug_system_t(const arm_debug_init_t* init, int32_t handle);
    ~arm_debug_system_t();
    arm_debug_system_t(const arm_debug_system_t&) = delete;
    arm_debug_system_t& operator=(const arm_debug_system_t&) = delete;

    int32_t handle;
    arm_cpu_reg_base* cpu_reg = nullptr;
    arm_core_base* core = nullptr;
    arm_pmu_base* pmu = nullptr;
    arm_etm_base* etm = nullptr;
    arm_resource_base* dwt = nullptr;  // arm_v7m_dwt, arm_v8m_dwt or arm_v6m_dwt
    arm_resource_base* fpb = nullptr;  // arm_v7m_fpb, arm_v8m_fpb or arm_v6m_bpu
    arm_resource_base* itm = nullptr;  // arm_v7m_itm or arm_v8m_itm

private:
    void build(const arm_debug_init_t& init);
    void delete_units();
};

extern "C" {

// Builds and lists a system. *handle receives the number the open consumed,
// also when the build fails. 0, or 2 for a null argument (nothing written)
// or a failed build.
int ARM_DEBUG_open(int* handle, const arm_debug_init_t* init);
// 0, or 29 for a handle that is not open.
int ARM_DEBUG_close(int handle);
// The open system of the handle, or null.
arm_debug_system_t* get_arm_system(int handle);
// Unlists and deletes the system: 0, or 29 when none has the handle.
int remove_arm_system(int handle);

// Every function below answers 29 for a handle that is not open; a system
// without the unit a function needs answers that unit's code: 67 trace unit,
// 52 performance monitor, 63 core (64 a core of another kind), 61 FPB and
// ITM, 55 DWT. Out values are written only on success.

// The trace unit (ETMv3.3, ETMv4, PTM 1.1). The first call that reaches the
// unit discovers it; 68 for a function the unit's type does not serve.
int ARM_DEBUG_etm_acquire_rsc(int handle, uint32_t kind, arm_debug_resource_t* id);
int ARM_DEBUG_etm_get_rsc_instance(int handle, arm_debug_resource_t id, int32_t* instance);
int ARM_DEBUG_etm_release_rsc(int handle, arm_debug_resource_t id);
int ARM_DEBUG_etm_set_trace_id(int handle, uint32_t trace_id);
int ARM_DEBUG_etm_set_trace_options(int handle, arm_debug_etm_trace_options_t options);
int ARM_DEBUG_etm_program_etm(int handle, arm_debug_etm_program_options_t options);
int ARM_DEBUG_etm_enable(int handle);
int ARM_DEBUG_etm_disable(int handle);
int ARM_DEBUG_etm_set_TraceEnable_include(int handle, arm_debug_resource_t id, arm_debug_etm_comparator_set_t set);
int ARM_DEBUG_etm_set_TraceEnable_exclude(int handle, arm_debug_resource_t id, arm_debug_etm_comparator_set_t set);
int ARM_DEBUG_etm_set_TraceEnable_startstop(int handle, arm_debug_resource_t id,
                                            arm_debug_etm_startstop_t startstop);
int ARM_DEBUG_etm_set_TraceEnable_event(int handle, arm_debug_resource_t id, arm_debug_etm_event_t event);
int ARM_DEBUG_etm_set_ViewInst_include(int handle, arm_debug_resource_t id, arm_debug_etm_comparator_set_t set);
int ARM_DEBUG_etm_set_ViewInst_exclude(int handle, arm_debug_resource_t id, arm_debug_etm_comparator_set_t set);
int ARM_DEBUG_etm_set_ViewInst_startstop(int handle, arm_debug_resource_t id, arm_debug_etm_startstop_t startstop);
int ARM_DEBUG_etm_set_ViewInst_event(int handle, arm_debug_resource_t id, arm_debug_resource_t selector);
int ARM_DEBUG_etm_set_ViewData_include(int handle, arm_debug_resource_t id, arm_debug_etm_comparator_set_t set);
int ARM_DEBUG_etm_set_ViewData_exclude(int handle, arm_debug_resource_t id, arm_debug_etm_comparator_set_t set);
int ARM_DEBUG_etm_set_ViewData_event(int handle, arm_debug_resource_t id, arm_debug_etm_event_t event);
int ARM_DEBUG_etm_set_addrcompare(int handle, arm_debug_resource_t id, arm_debug_etm_addrcompare_t compare);
int ARM_DEBUG_etm_set_rangeaddrcompare(int handle, arm_debug_resource_t id,
                                       arm_debug_etm_rangeaddrcompare_t compare);
int ARM_DEBUG_etm_set_contextidcompare(int handle, arm_debug_resource_t id, arm_debug_etm_contextid_t context_id);
int ARM_DEBUG_etm_set_vmidcompare(int handle, arm_debug_resource_t id, uint32_t vmid);
int ARM_DEBUG_etm_read_mmr(int handle, const char* name, uint64_t* value);
int ARM_DEBUG_etm_set_rscsel(int handle, arm_debug_resource_t id, arm_debug_etm_rscsel_t selection);
int ARM_DEBUG_etm_set_trace_event_output(int handle, arm_debug_resource_t event, arm_debug_resource_t selector);
int ARM_DEBUG_etm_set_single_shot_cmp(int handle, arm_debug_resource_t id, arm_debug_etm_single_shot_t single_shot);
int ARM_DEBUG_etm_clear_single_shot_cmp(int handle, arm_debug_resource_t id, arm_debug_resource_t comparator);
// The PTM's trace options, kept in its ETMCR image until the next
// programming pass: stall (bit 7), branch broadcast (8), cycle accurate
// (12), the 32-bit context ID (15:14), timestamps (28), return stack (29),
// VMID (30); the image's other bits stay. 2 for the return stack with branch
// broadcast, 68 for a unit other than a PTM.
int ARM_DEBUG_A15_etm_set_trace_options(int handle, bool stall, bool return_stack, bool branch_broadcast,
                                        bool cycle_accurate, bool context_id, bool vmid, bool timestamp);

// The performance monitor.
int ARM_DEBUG_pmu_add(int handle, const arm_debug_pmu_config_t* config, arm_debug_resource_t* id);
int ARM_DEBUG_pmu_remove(int handle, arm_debug_resource_t id);
int ARM_DEBUG_pmu_read_counter(int handle, arm_debug_resource_t id, arm_debug_pmu_counter_status_t* status);

// A 32-bit CPU register of a Cortex-A15 core by name (its CPU-register
// resource; 63 without one).
int ARM_DEBUG_cpu_reg_read_32(int handle, const char* name, uint32_t* value);

// The breakpoint and watchpoint units of a Cortex-R5F core (core type 3).
int ARM_DEBUG_R5_core_add_breakpoint(int handle, const arm_debug_r5_core_breakpoint_config_t* config,
                                     arm_debug_resource_t* id);
int ARM_DEBUG_R5_core_remove_breakpoint(int handle, arm_debug_resource_t id);
int ARM_DEBUG_R5_core_add_watchpoint(int handle, const arm_debug_r5_core_watchpoint_config_t* config,
                                     arm_debug_resource_t* id);
int ARM_DEBUG_R5_core_remove_watchpoint(int handle, arm_debug_resource_t id);

// The breakpoint and watchpoint units of a Cortex-A53 core (core type 1).
int ARM_DEBUG_A53_core_add_breakpoint(int handle, const arm_debug_a5x_core_breakpoint_config_t* config,
                                      arm_debug_resource_t* id);
int ARM_DEBUG_A53_core_remove_breakpoint(int handle, arm_debug_resource_t id);
int ARM_DEBUG_A53_core_add_watchpoint(int handle, const arm_debug_a5x_core_watchpoint_config_t* config,
                                      arm_debug_resource_t* id);
int ARM_DEBUG_A53_core_remove_watchpoint(int handle, arm_debug_resource_t id);

// The breakpoint and watchpoint units of a Cortex-A15 core (core type 2).
// Either remove takes a breakpoint or a watchpoint id: 66 for an id the
// unit did not hand out.
QX_EXPORT_C int ARM_DEBUG_A15_core_add_breakpoint(int handle, const arm_debug_a15_core_breakpoint_config_t* config,
                                                  arm_debug_resource_t* id);
QX_EXPORT_C int ARM_DEBUG_A15_core_remove_breakpoint(int handle, arm_debug_resource_t id);
QX_EXPORT_C int ARM_DEBUG_A15_core_add_watchpoint(int handle, const arm_debug_a15_core_watchpoint_config_t* config,
                                                  arm_debug_resource_t* id);
QX_EXPORT_C int ARM_DEBUG_A15_core_remove_watchpoint(int handle, arm_debug_resource_t id);

// The FPB, ITM and DWT of a Cortex-M core. The DWT functions serve the
// Armv7-M DWT only.
int ARM_DEBUG_V7M_fpb_add_breakpoint(int handle, const arm_debug_fpb_breakpoint_config_t* config,
                                     arm_debug_resource_t* id);
int ARM_DEBUG_V7M_fpb_remove_breakpoint(int handle, arm_debug_resource_t id);
// Sets DEMCR.TRCENA and opens the ITM's lock when it is locked; 61 without
// an ITM.
int ARM_DEBUG_V7M_trace_enable(int handle);
// Set or clear ITMENA of ITM_TCR, nothing else.
int ARM_DEBUG_V7M_itm_enable(int handle);
int ARM_DEBUG_V7M_itm_disable(int handle);
int ARM_DEBUG_V7M_itm_set_trace_id(int handle, uint32_t trace_id);
int ARM_DEBUG_V7M_itm_sp_program(int handle, const arm_debug_v7m_itm_control_t* control);
int ARM_DEBUG_V7M_itm_ts_program(int handle, const arm_debug_v7m_itm_timestamp_t* timestamps);
int ARM_DEBUG_V7M_dwt_add_counter(int handle, const arm_debug_dwt_counter_config_t* config, arm_debug_resource_t* id);
int ARM_DEBUG_V7M_dwt_remove_counter(int handle, arm_debug_resource_t id);
int ARM_DEBUG_V7M_dwt_read_counter(int handle, arm_debug_resource_t id, arm_debug_dwt_counter_status_t* status);
int ARM_DEBUG_V7M_dwt_add_watchpoint(int handle, const arm_debug_dwt_watchpoint_config_t* config,
                                     arm_debug_resource_t* id);
int ARM_DEBUG_V7M_dwt_remove_watchpoint(int handle, arm_debug_resource_t id);
int ARM_DEBUG_V7M_dwt_read_comparator(int handle, uint32_t comparator_number, uint32_t* value);
int ARM_DEBUG_V7M_dwt_add_trace(int handle, const arm_debug_dwt_trace_config_t* config, arm_debug_resource_t* id);
int ARM_DEBUG_V7M_dwt_remove_trace(int handle, arm_debug_resource_t id);

}  // extern "C"
