// What the library's flows (the open, initialisation and close, the core
// control, the resets and the flash operations) ask of the kind-0 port over
// JTAG and SWD (debug_port.cpp, memory_access.cpp,
// flash_suspend_clear.cpp): debug-port and memory accesses, the block write,
// the sticky error check, the JTAG router, the identity check and the flash
// controller's suspend clear. Each takes the library lock itself and
// answers a status of the library (TETHER_STATUS_*), a D2XX status or a kit
// status. The flow tests link fakes of these in their place.
#pragma once

#include <cstdint>

#include "TetherLib.h"

namespace TetherLib {

// Debug-port register by byte address (0x4 CTRL/STAT, 0x8 SELECT, ...).
uint32_t DebugWriteDP(uint32_t registerAddress, uint32_t value);
uint32_t DebugReadDP(uint32_t registerAddress, uint32_t* value);
// JTAG: finds the router and selects the debug TAP at that port behind it.
bool DebugTapselConnect(uint32_t port);
// 0, 1, TETHER_STATUS_WRONG_PORT or TETHER_STATUS_WRONG_ROM_TABLE.
uint32_t DebugCheckIdentity();
// The DebugReadMem and DebugWriteMem exports (size TETHER_ACCESS_*).
uint32_t DebugReadMem(uint32_t address, uint32_t* value, int32_t size);
uint32_t DebugWriteMem(uint32_t address, uint32_t value, int32_t size);
// The word accesses the flows make of the target's registers.
inline uint32_t ReadWord(uint32_t address, uint32_t* value)
{
    return DebugReadMem(address, value, TETHER_ACCESS_WORD);
}
inline uint32_t WriteWord(uint32_t address, uint32_t value)
{
    return DebugWriteMem(address, value, TETHER_ACCESS_WORD);
}
// The DebugWriteBlock export: at most 4096 bytes (more:
// TETHER_STATUS_BAD_ARGUMENT, no access), a null array only for none.
uint32_t DebugWriteBlock(uint32_t address, const uint8_t* bytes, int32_t count);
// CTRL/STAT read after accesses: the read's status, and whether it showed
// the sticky error flag, which is then cleared the link's way (SWD: ABORT;
// JTAG: the value written back).
struct StickyError {
    uint32_t status;
    bool wasSet;
};
StickyError CheckStickyError();
// The flash controller's suspend state of class 5's first revision
// cleared, the core halted meanwhile: 1 done, 0 failed or timed out.
uint32_t RuzeveveFlashSuspendClear();

}  // namespace TetherLib
