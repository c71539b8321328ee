// A module over the Arm debug drivers, with a list of open systems and a
// handle counter of its own, for tests that reach the interface from outside
// the test program: it hands out the interface functions by name and access
// bundles on simulated Arm processors.
#include <cstdint>
#include <cstring>

#include "EmuTgtLinkTesting.h"
#include "arm_debug.h"
#include "platform/export.h"
#include "target_access.h"

namespace {

struct NamedFunction {
    const char* name;
    void* address;
};

#define ARM_DEBUG_PROBE_ROW(function) {#function, reinterpret_cast<void*>(&function)}

const NamedFunction kFunctions[] = {
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_open),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_close),
    ARM_DEBUG_PROBE_ROW(get_arm_system),
    ARM_DEBUG_PROBE_ROW(remove_arm_system),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_acquire_rsc),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_get_rsc_instance),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_release_rsc),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_trace_id),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_trace_options),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_program_etm),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_enable),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_disable),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_TraceEnable_include),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_TraceEnable_exclude),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_TraceEnable_startstop),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_TraceEnable_event),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_ViewInst_include),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_ViewInst_exclude),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_ViewInst_startstop),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_ViewInst_event),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_ViewData_include),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_ViewData_exclude),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_ViewData_event),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_addrcompare),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_rangeaddrcompare),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_contextidcompare),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_vmidcompare),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_read_mmr),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_rscsel),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_trace_event_output),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_set_single_shot_cmp),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_etm_clear_single_shot_cmp),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_pmu_add),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_pmu_remove),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_pmu_read_counter),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_R5_core_add_breakpoint),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_R5_core_remove_breakpoint),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_R5_core_add_watchpoint),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_R5_core_remove_watchpoint),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_A53_core_add_breakpoint),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_A53_core_remove_breakpoint),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_A53_core_add_watchpoint),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_A53_core_remove_watchpoint),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_fpb_add_breakpoint),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_fpb_remove_breakpoint),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_itm_enable),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_itm_disable),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_itm_set_trace_id),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_itm_sp_program),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_itm_ts_program),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_dwt_add_counter),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_dwt_remove_counter),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_dwt_read_counter),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_dwt_add_watchpoint),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_dwt_remove_watchpoint),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_dwt_read_comparator),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_dwt_add_trace),
    ARM_DEBUG_PROBE_ROW(ARM_DEBUG_V7M_dwt_remove_trace),
};

}  // namespace

QX_EXPORT_C void* ArmDebugProbe_Function(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (const NamedFunction& function : kFunctions) {
        if (std::strcmp(function.name, name) == 0) {
            return function.address;
        }
    }
    return nullptr;
}

// A processor that has no adapter yet is added to the simulation as an Arm
// processor; one that has keeps its kind.
QX_EXPORT_C void* ArmDebugProbe_NewAccess(const char* cpu, unsigned page)
{
    if (cpu == nullptr) {
        return nullptr;
    }
    Qx::Kel::Lumen::TargetAdapter* adapter = EmuTgtLinkTesting::Adapter(cpu);
    if (adapter == nullptr && EmuTgtLinkTesting::SimulateProcessor(cpu, true, true)) {
        adapter = EmuTgtLinkTesting::Adapter(cpu);
    }
    if (adapter == nullptr) {
        return nullptr;
    }
    return new TargetAccess_t(adapter, static_cast<uint8_t>(page));
}

QX_EXPORT_C void ArmDebugProbe_DeleteAccess(void* access)
{
    delete static_cast<TargetAccess_t*>(access);
}

QX_EXPORT_C int ArmDebugProbe_Read32(void* access, uint64_t address, uint32_t* value)
{
    if (access == nullptr || value == nullptr) {
        return -1;
    }
    return static_cast<TargetAccess_t*>(access)->mem[kTaRead32].Read32(address, value);
}

QX_EXPORT_C int ArmDebugProbe_Write32(void* access, uint64_t address, uint32_t value)
{
    if (access == nullptr) {
        return -1;
    }
    return static_cast<TargetAccess_t*>(access)->mem[kTaWrite32].Write32(address, &value);
}
