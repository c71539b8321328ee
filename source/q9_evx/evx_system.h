// One open instance of the vector-DSP core's event-triggering driver
// (evx_common/evx_system.h): the unit's resources over a register-access and
// a memory-access bundle, the precise breakpoints in their own block, the
// trace control TRC_CNTL in the trace-control block, the halt status from
// DBG_STAT and the trace-end control. The unit has no enable step: every
// program_job claims it.
#pragma once

#include <cstdint>
#include <memory>

#include "evx_common/evx_system.h"
#include "evx_drc.h"
#include "evx_resource_base.h"
#include "evx_sm.h"
#include "evx_tb.h"
#include "evx_wm_cnt.h"
#include "evx_xeg.h"
#include "precise_bp.h"
#include "q9_evx.h"

namespace q9_evx {

struct system_build {
    using resource_base = evx_resource_base;
    using descriptor = internal_config_descriptor;
    using state_machine = evx_sm;
    using generator = evx_xeg;
    using or_able_generator = evx_oae;
    using block = evx_drc;
    using counter = evx_wm_cnt;
    using builder = evx_tb;
    using breakpoint = precise_bp;
    using state_record = Q9EvxStateEvent;
    using bus_record = Q9EvxBusCmpEvent;
    static constexpr const auto& comparator_blocks = q9_evx::comparator_blocks;
    using address = std::uint64_t;

    static constexpr bool has_enable_step = false;
    static constexpr bool state_machine_takes_every_operation = true;
    static constexpr bool function_control_per_descriptor = false;
    static constexpr std::uint32_t func_cntl = 0;
    static constexpr std::uint32_t cmpi_sel = 1;
    static constexpr std::uint32_t tb_ena = 32;
    // TRC_CNTL: the source count in bits 12..11, the trace kind in 29..27.
    static constexpr evx_common::trace_source_field trace_field{11, 0x3u, 0x00001800u, 27, 0x7u, true};
};

class evx_system : public evx_common::evx_system<system_build> {
public:
    // The bundles are not owned; either may be null. Nothing is written to
    // the target.
    evx_system(std::int32_t handle, TargetAccess_t* register_access, TargetAccess_t* memory_access,
               std::uint64_t breakpoint_base, std::uint64_t unit_base, std::uint64_t trace_control_base);

    // A comparison of the application context, on a comparator without an
    // address bus.
    std::int32_t define_appctxt_event(std::int32_t* id, const Q9EvxAppCtxtEvent* event);

    // Which job caused the last halt: a precise breakpoint (DBG_STAT bit 9)
    // or the unit (bit 14).
    std::int32_t job_status(Q9EvxJobStatus* status);

    // The trace-end control of the unit.
    std::int32_t set_tend();
    std::int32_t clear_tend();

protected:
    std::int32_t read_trace_control(std::uint32_t* value) override;
    std::int32_t write_trace_control(std::uint32_t value) override;
    std::int32_t reenable_breakpoint(precise_bp& each) override;

private:
    const std::unique_ptr<evx_resource_base> trace_control_;
    TargetAccess_t* const register_access_;
};

}  // namespace q9_evx
