// The Arm core targets reach the Arm debug driver only through this table of
// its functions. A default-built table holds the real functions; tests put a
// table of their own in place to record calls or make them fail. A job's
// release operation is kept as an entry of the table (ArmReleaseCall_t), so
// it runs through whichever table is in place when the job is removed.
#pragma once

#include "arm_debug.h"

namespace EvxTrace {
namespace SocCommon {

// Every ARM_DEBUG_* function, by its name without the prefix.
#define QX_ARM_DEBUG_CALLS(X)                                                                                  \
    X(open) X(close)                                                                                           \
    X(etm_acquire_rsc) X(etm_get_rsc_instance) X(etm_release_rsc) X(etm_set_trace_id)                         \
    X(etm_set_trace_options) X(etm_program_etm) X(etm_enable) X(etm_disable)                                   \
    X(etm_set_TraceEnable_include) X(etm_set_TraceEnable_exclude) X(etm_set_TraceEnable_startstop)             \
    X(etm_set_TraceEnable_event) X(etm_set_ViewInst_include) X(etm_set_ViewInst_exclude)                       \
    X(etm_set_ViewInst_startstop) X(etm_set_ViewInst_event) X(etm_set_ViewData_include)                        \
    X(etm_set_ViewData_exclude) X(etm_set_ViewData_event) X(etm_set_addrcompare) X(etm_set_rangeaddrcompare)   \
    X(etm_set_contextidcompare) X(etm_set_vmidcompare) X(etm_read_mmr) X(etm_set_rscsel)                       \
    X(etm_set_trace_event_output) X(etm_set_single_shot_cmp) X(etm_clear_single_shot_cmp)                      \
    X(A15_etm_set_trace_options) X(cpu_reg_read_32)                                                            \
    X(pmu_add) X(pmu_remove) X(pmu_read_counter)                                                               \
    X(R5_core_add_breakpoint) X(R5_core_remove_breakpoint) X(R5_core_add_watchpoint)                           \
    X(R5_core_remove_watchpoint)                                                                               \
    X(A53_core_add_breakpoint) X(A53_core_remove_breakpoint) X(A53_core_add_watchpoint)                        \
    X(A53_core_remove_watchpoint)                                                                              \
    X(A15_core_add_breakpoint) X(A15_core_remove_breakpoint) X(A15_core_add_watchpoint)                        \
    X(A15_core_remove_watchpoint)                                                                              \
    X(V7M_fpb_add_breakpoint) X(V7M_fpb_remove_breakpoint) X(V7M_trace_enable) X(V7M_itm_enable)               \
    X(V7M_itm_disable) X(V7M_itm_set_trace_id) X(V7M_itm_sp_program) X(V7M_itm_ts_program)                     \
    X(V7M_dwt_add_counter) X(V7M_dwt_remove_counter) X(V7M_dwt_read_counter) X(V7M_dwt_add_watchpoint)         \
    X(V7M_dwt_remove_watchpoint) X(V7M_dwt_read_comparator) X(V7M_dwt_add_trace) X(V7M_dwt_remove_trace)

struct ArmDebugCalls_t {
#define QX_ARM_DEBUG_CALL_ENTRY(name) decltype(&ARM_DEBUG_##name) name = &ARM_DEBUG_##name;
    QX_ARM_DEBUG_CALLS(QX_ARM_DEBUG_CALL_ENTRY)
#undef QX_ARM_DEBUG_CALL_ENTRY
};

// The table in place; the real functions unless a test replaced it.
const ArmDebugCalls_t& ArmDebug();

// Puts a table in place for its lifetime and then restores the one before.
// Not for concurrent use: tests replace the table between target calls.
class ArmDebugCallsOverride_t {
public:
    explicit ArmDebugCallsOverride_t(const ArmDebugCalls_t& calls);
    ~ArmDebugCallsOverride_t();
    ArmDebugCallsOverride_t(const ArmDebugCallsOverride_t&) = delete;
    ArmDebugCallsOverride_t& operator=(const ArmDebugCallsOverride_t&) = delete;

private:
    ArmDebugCalls_t previous_;
};

// An entry that gives a granted resource back: (handle, resource id).
using ArmReleaseCall_t = int (*ArmDebugCalls_t::*)(int, arm_debug_resource_t);

inline int CallRelease(ArmReleaseCall_t release, int handle, arm_debug_resource_t id)
{
    return (ArmDebug().*release)(handle, id);
}

}  // namespace SocCommon

// The third-generation platform's code names them as before.
namespace Corvane3 {
using SocCommon::ArmDebug;
using SocCommon::ArmDebugCalls_t;
using SocCommon::ArmDebugCallsOverride_t;
using SocCommon::ArmReleaseCall_t;
using SocCommon::CallRelease;
}  // namespace Corvane3

}  // namespace EvxTrace
