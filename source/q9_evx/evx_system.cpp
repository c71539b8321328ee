/*
 * Fits the shared event-triggering driver to this core: the constructor hands the access bundles
 * and block bases to the resources, and the overrides at the end give the shared code its way to
 * TRC_CNTL and to a breakpoint's re-enable. A context event takes no path of its own but is
 * rewritten as a bus comparison. job_status turns the halt bits of DBG_STAT into a job and a
 * program counter, asking the precise breakpoints first and the unit second.
 */
#include "evx_system.h"

namespace q9_evx {

namespace {

// Unit block.
constexpr std::uint32_t kEvxEvt = 0x10;
constexpr std::uint32_t kEvxPc0 = 0x14;
constexpr std::uint32_t kEvxPc1 = 0x18;
// Precise-breakpoint block.
constexpr std::uint32_t kDbgStat = 0x14;
// Trace-control block.
constexpr std::uint32_t kTrcCntl = 0x08;

// DBG_STAT: a precise breakpoint halted the core (bit 9); the unit did (bit
// 14).
constexpr std::uint32_t kPreciseHalt = 1u << 9;
constexpr std::uint32_t kUnitHalt = 1u << 14;

// IAR_ADD controls of the trace end.
constexpr std::uint32_t kTraceEndSet = 0x00400000;
constexpr std::uint32_t kTraceEndClear = 0x40000000;

// The record of an application-context comparison: no address bus, equal,
// every access width, the data compared under the mask.
constexpr std::int32_t kNoBus = -1;
constexpr std::int32_t kEqual = 2;
constexpr std::int32_t kAllWidths = 127;
constexpr std::int32_t kContextQualifier = 4;

constexpr std::int32_t kJobHalted = 2;

}  // namespace

// trace_control_ gets no register access because only the memory-mapped TRC_CNTL is reached
// through it. register_access_ is kept just so that job_status can test for null before it reads
// PC.
evx_system::evx_system(std::int32_t handle, TargetAccess_t* register_access, TargetAccess_t* memory_access,
                       std::uint64_t breakpoint_base, std::uint64_t unit_base, std::uint64_t trace_control_base)
    : evx_common::evx_system<system_build>(handle),
      trace_control_(std::make_unique<evx_resource_base>(0, nullptr, memory_access, trace_control_base)),
      register_access_(register_access)
{
    make_unit_resources(register_access, memory_access, unit_base);
    make_breakpoints(2, register_access, memory_access, breakpoint_base);
}

std::int32_t evx_system::define_appctxt_event(std::int32_t* id, const Q9EvxAppCtxtEvent* event)
{
    if (id == nullptr) {
        return evx_common::evx_null_descriptor;
    }
    if (event == nullptr) {
        *id = -1;
        return evx_common::evx_bus_event_error;
    }
    // Value-initialised, so the fields not set below, such as address and size, are 0.
    Q9EvxBusCmpEvent comparison{};
    comparison.bus = kNoBus;
    comparison.comparison = kEqual;
    comparison.access_widths = kAllWidths;
    comparison.data_qualifier = kContextQualifier;
    // With context_value8 0x12, context_mask8 0xFF and the 32-bit pair 0, this compares 0x12 under
    // 0xFF. If both pairs are filled, their bits merge.
    comparison.data_value = std::uint64_t{event->context_value8} | event->context_value32;
    comparison.data_mask = std::uint64_t{event->context_mask8} | event->context_mask32;
    return define_buscmp_event(id, &comparison);
}

std::int32_t evx_system::job_status(Q9EvxJobStatus* status)
{
    if (status == nullptr) {
        return evx_common::evx_missing_parameter;
    }
    // Set before the first read, so a failing read still leaves "no job". pc is written only once
    // a job is found.
    status->status = 0;
    status->job = -1;
    std::uint32_t debug_status = 0;
    // Every breakpoint shares the block base, so the first one serves to read this block-wide
    // register; the list must not be empty.
    std::int32_t result = breakpoints_.front()->direct_mem_read(kDbgStat, &debug_status, "DBG_STAT");
    if (result != evx_common::evx_ok) {
        return result;
    }
    if ((debug_status & kPreciseHalt) != 0) {
        if (register_access_ == nullptr) {
            return evx_common::evx_allocation_error;
        }
        std::uint64_t pc = 0;
        if (breakpoints_.front()->direct_reg_read("PC", &pc) != evx_common::evx_ok) {
            return evx_common::evx_read_failure;
        }
        // Each breakpoint that reads as hit is re-armed, but only the first in the list supplies
        // the job.
        for (const auto& each : breakpoints_) {
            if (!each->is_hit()) {
                continue;
            }
            if (status->status != kJobHalted) {
                status->status = kJobHalted;
                status->job = each->get_job();
                status->pc = pc;
            }
            if ((result = each->rearm()) != evx_common::evx_ok) {
                return result;
            }
        }
    }
    if ((debug_status & kUnitHalt) != 0) {
        std::uint32_t event_word = 0;
        std::uint32_t pc_low = 0;
        std::uint32_t pc_high = 0;
        result = unit().direct_mem_read(kEvxEvt, &event_word, "EVX_EVT");
        if (result == evx_common::evx_ok) {
            result = unit().direct_mem_read(kEvxPc0, &pc_low, "EVX_PC_0");
        }
        if (result == evx_common::evx_ok) {
            result = unit().direct_mem_read(kEvxPc1, &pc_high, "EVX_PC_1");
        }
        // Runs before the result is tested, so a failed read does not skip it.
        reset_indirect_access();
        if (result != evx_common::evx_ok) {
            return result;
        }
        const internal_config_descriptor* head = chain_of_event(event_word);
        // Both halt bits can be set at once; a job already found among the breakpoints is kept.
        if (head != nullptr && status->status != kJobHalted) {
            status->status = kJobHalted;
            status->job = head->job;
            // Widened before the shift, as shifting a 32-bit value by 32 is undefined. High 0x1
            // and low 0x80000000 give 0x180000000.
            status->pc = std::uint64_t{pc_high} << 32 | pc_low;
        }
    }
    return evx_common::evx_ok;
}

std::int32_t evx_system::set_tend()
{
    return write_iar_add(kTraceEndSet);
}

std::int32_t evx_system::clear_tend()
{
    return write_iar_add(kTraceEndClear);
}

std::int32_t evx_system::read_trace_control(std::uint32_t* value)
{
    return trace_control_->direct_mem_read(kTrcCntl, value, "TRC_CNTL");
}

std::int32_t evx_system::write_trace_control(std::uint32_t value)
{
    return trace_control_->direct_mem_write(kTrcCntl, value, "TRC_CNTL");
}

std::int32_t evx_system::reenable_breakpoint(precise_bp& each)
{
    return each.reenable_bp();
}

}  // namespace q9_evx
