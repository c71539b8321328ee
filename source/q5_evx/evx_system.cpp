/*
 * Fits the shared driver to this core's registers: construction sets up the unit's resources and
 * the precise breakpoints over one access bundle and base, and the overrides supply the trace
 * control and BRKEN accesses. Job status starts from DBGSTAT, looks at the precise breakpoint
 * before the unit, and finds the job through the breakpoint or the descriptor chain. A failed
 * target access ends the call with its own result code.
 */
#include "evx_system.h"

namespace q5_evx {

namespace {

constexpr std::uint32_t kDpEvt = 0x01BC0028;
constexpr std::uint32_t kDpPc = 0x01BC0030;
constexpr std::uint32_t kTrCntl = 0x01BC013C;

// DBGSTAT: a precise breakpoint halted the core (bit 21), its position in
// bits 20..18; the unit halted it (bit 14).
constexpr std::uint32_t kPreciseHalt = 1u << 21;
constexpr std::uint32_t kUnitHalt = 1u << 14;
constexpr std::uint32_t kBreakpointShift = 18;
constexpr std::uint32_t kBreakpointMask = 0x7;

// BRKEN bit 1 lets the unit halt the core.
constexpr std::uint32_t kUnitBreakEnable = 1u << 1;

constexpr std::int32_t kJobHalted = 2;

}  // namespace

evx_system::evx_system(std::int32_t handle, TargetAccess_t* access, std::uint64_t base)
    : evx_common::evx_system<system_build>(handle)
{
    make_unit_resources(access, base);
    make_breakpoints(1, access, base);
}

std::int32_t evx_system::read_trace_control(std::uint32_t* value)
{
    return unit().direct_mem_read(kTrCntl, value, "TR_CNTL");
}

std::int32_t evx_system::write_trace_control(std::uint32_t value)
{
    return unit().direct_mem_write(kTrCntl, value, "TR_CNTL");
}

// A free breakpoint answers evx_ok without touching BRKEN, so one that holds no job stays
// disabled.
std::int32_t evx_system::reenable_breakpoint(precise_bp& each)
{
    return each.enable_bp();
}

std::int32_t evx_system::finish_program()
{
    std::uint32_t enables = 0;
    std::int32_t result = unit().direct_reg_read("BRKEN", &enables);
    if (result != evx_common::evx_ok) {
        return result;
    }
    // BRKEN also holds the precise breakpoints' enable bits from bit 4 up, so the unit's bit is
    // merged in: 0x10 becomes 0x12.
    return unit().direct_reg_write("BRKEN", enables | kUnitBreakEnable);
}

std::int32_t evx_system::job_status(Q5EvxJobStatus* status)
{
    if (status == nullptr) {
        return evx_common::evx_missing_parameter;
    }
    // With status 0, job and pc keep whatever the caller had in them.
    status->status = 0;
    std::uint32_t debug_status = 0;
    std::int32_t result = unit().direct_reg_read("DBGSTAT", &debug_status);
    if (result != evx_common::evx_ok) {
        return result;
    }
    if ((debug_status & kPreciseHalt) != 0) {
        std::uint32_t pc = 0;
        if ((result = unit().direct_reg_read("PC", &pc)) != evx_common::evx_ok) {
            return result;
        }
        // Positions 4 to 7 name no breakpoint: no precise halt to report.
        const std::size_t position = debug_status >> kBreakpointShift & kBreakpointMask;
        // DBGSTAT 0x00240000 has bit 21 set and 1 in bits 20..18, which selects breakpoint 1.
        if (position < breakpoints_.size()) {
            precise_bp& halted = *breakpoints_[position];
            status->status = kJobHalted;
            status->job = halted.get_job();
            status->pc = pc;
            if ((result = halted.rearm_count()) != evx_common::evx_ok) {
                return result;
            }
        }
    }
    if ((debug_status & kUnitHalt) != 0) {
        std::uint32_t pc = 0;
        std::uint32_t event_word = 0;
        result = unit().direct_mem_read(kDpPc, &pc, "DP_PC");
        if (result == evx_common::evx_ok) {
            result = unit().direct_mem_read(kDpEvt, &event_word, "DP_EVT");
        }
        // Comes before the result check so that it also runs after a failed read.
        reset_indirect_access();
        if (result != evx_common::evx_ok) {
            return result;
        }
        const internal_config_descriptor* head = chain_of_event(event_word);
        // When both halt bits are set, the precise breakpoint's job and pc stand.
        if (head != nullptr && status->status != kJobHalted) {
            status->status = kJobHalted;
            status->job = head->job;
            status->pc = pc;
        }
    }
    return evx_common::evx_ok;
}

}  // namespace q5_evx
