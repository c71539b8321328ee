// The simulated job manager's targets and hardware breakpoint jobs
// (hardware_breakpoints.cpp). Each throws lumenToolsError for what it
// cannot do.
#pragma once

#include <cstdint>

#include "lumen_job_manager.h"

namespace LumenStandIn {

using Qx::Kel::Lumen::HardwareBreakpointJob;
using Qx::Kel::Lumen::TgtTarget;

// The new target's id, from 1.
std::int32_t AddTarget(TgtTarget* target);
// Programs a free code comparator of the job's target at the address: the
// job's number.
std::int32_t SetHardwareBreakpoint(const HardwareBreakpointJob& job, std::uint64_t address);
// Clears the comparator of a hardware breakpoint job; nothing for another.
void ClearHardwareBreakpoint(std::int32_t job);

}  // namespace LumenStandIn
