// One open instance of the DSP core's event-triggering driver
// (evx_common/evx_system.h): the unit's resources over one access bundle and
// a base address, the trace control in TR_CNTL, BRKEN bit 1 set by every
// program_job, and the halt status from DBGSTAT.
#pragma once

#include <cstdint>

#include "evx_common/evx_system.h"
#include "evx_drc.h"
#include "evx_resource_base.h"
#include "evx_sm.h"
#include "evx_tb.h"
#include "evx_wm_cnt.h"
#include "evx_xeg.h"
#include "precise_bp.h"
#include "q5_evx.h"

namespace q5_evx {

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
    using state_record = Q5EvxStateEvent;
    using bus_record = Q5EvxBusCmpEvent;
    static constexpr const auto& comparator_blocks = q5_evx::comparator_blocks;
    using address = std::uint32_t;

    static constexpr bool has_enable_step = true;
    static constexpr bool state_machine_takes_every_operation = false;
    static constexpr bool function_control_per_descriptor = true;
    static constexpr std::uint32_t func_cntl = 134;
    static constexpr std::uint32_t cmpi_sel = 135;
    static constexpr std::uint32_t tb_ena = 132;
    // TR_CNTL: the source count from bit 10, the trace kind from bit 27.
    static constexpr evx_common::trace_source_field trace_field{10, 0xFFFFFFFFu, 0x00000C00u, 27, 0xFFFFFFFFu, false};
};

class evx_system : public evx_common::evx_system<system_build> {
public:
    // access: not owned. base: added to every unit address (0 makes them
    // absolute). Nothing is written to the target.
    evx_system(std::int32_t handle, TargetAccess_t* access, std::uint64_t base);

    // Which job caused the last halt: a precise breakpoint (DBGSTAT bit 21)
    // or the unit (bit 14).
    std::int32_t job_status(Q5EvxJobStatus* status);

protected:
    std::int32_t read_trace_control(std::uint32_t* value) override;
    std::int32_t write_trace_control(std::uint32_t value) override;
    std::int32_t reenable_breakpoint(precise_bp& each) override;
    std::int32_t finish_program() override;
};

}  // namespace q5_evx
