// Run control as the host drives it: halt, resets, a step or a run with the
// breakpoint at the PC lifted around the instruction, and the stop status,
// which analyses each stop once. The PC is cached between stops.
#pragma once

#include <cstdint>

#include "driver_state.h"

namespace RazorodiEmu {

// KTF_STEP's flag that masks interrupts while stepping.
constexpr uint32_t kMaskInterruptsFlag = 1u << 3;

int32_t HaltCore(DriverState& state);
int32_t ResetCore(DriverState& state, uint32_t resetIndex);
int32_t StepCore(DriverState& state, uint32_t flags);
int32_t RunCore(DriverState& state);
// 0 running, 1 halted, 5 a failure, 6 at a hardware breakpoint, 11 not
// connected, 16 on a semihosting call (the PC moved past it).
int32_t StopStatus(DriverState& state);

}  // namespace RazorodiEmu
