// Breakpoints as the host sets them: hardware ones through the library's
// comparators, software ones patched into target memory (Thumb BKPT 0 for a
// 16-bit instruction, Arm BKPT 0 for a 32-bit one) with the bytes they
// replaced kept, and FPB comparators the host programs itself through its
// register writes.
#pragma once

#include <cstdint>

#include "driver_state.h"

namespace RazorodiEmu {

constexpr uint32_t kThumbBreakpoint = 0xBE00;
constexpr uint32_t kArmBreakpoint = 0xE1200070;
constexpr uint32_t kSemihostingCall = 0xBEAB;
constexpr uint32_t kFpCtrl = 0xE0002000;
constexpr uint32_t kFirstComparator = 0xE0002008;

// KTF_SETBP_EX and KTF_CLEARBP_EX flags.
constexpr uint32_t kHardwareFlag = 1u << 0;
constexpr uint32_t kThumbFlag = 1u << 12;

// The breakpoint instruction's bytes in memory for the size code.
const uint8_t* BreakpointBytes(int32_t sizeCode);

struct BreakpointAt {
    enum Kind { kNone, kSoftware, kHardware, kComparator } kind = kNone;
    const SoftwareBreakpoint* software = nullptr;
    uint32_t comparatorAddress = 0;
    uint32_t comparatorValue = 0;
};

// The first that holds: a software breakpoint at exactly the address, the
// address among the hardware ones, a comparator (in address order) whose
// value matches the address.
BreakpointAt FindBreakpointAtPc(const DriverState& state, uint32_t pc);

int32_t SetBreakpoint(DriverState& state, uint32_t address, uint32_t flags);
int32_t ClearBreakpoint(DriverState& state, uint32_t address, uint32_t flags);
bool WasHardwareBreakpointHit(const DriverState& state, uint32_t address);

// After a host's write of an FPB comparator register: a non-zero value is
// kept unless one is kept already, a zero forgets it.
void NoteComparatorWrite(DriverState& state, uint32_t address, uint32_t value);

}  // namespace RazorodiEmu
