// What the open, initialisation and close of a kind-0 interface ask of the
// JTAG and SWD back end: debug-port and memory accesses, the JTAG router,
// the identity check, a single SWD read and the flash controller's suspend
// clear. Each takes the library lock itself and answers a status of the
// library (TETHER_STATUS_*), a D2XX status or a kit status.
#pragma once

#include <cstdint>

#include "ftd2xx.h"

namespace TetherLib {

// Debug-port register by byte address (0x4 CTRL/STAT, 0x8 SELECT, ...).
uint32_t DebugWriteDP(uint32_t registerAddress, uint32_t value);
uint32_t DebugReadDP(uint32_t registerAddress, uint32_t* value);
// JTAG: finds the router and selects the debug TAP at that port behind it.
bool DebugTapselConnect(uint32_t port);
// 0, 1, TETHER_STATUS_WRONG_PORT or TETHER_STATUS_WRONG_ROM_TABLE.
uint32_t DebugCheckIdentity();
// Size TETHER_ACCESS_*.
uint32_t DebugReadMem(uint32_t address, uint32_t* value, int32_t size);
uint32_t DebugWriteMem(uint32_t address, uint32_t value, int32_t size);
// One SWD read transfer; apNotDp 0 for the debug port, 2 for the access
// port.
uint32_t SWDRead(FT_HANDLE handle, uint32_t registerAddress, uint32_t apNotDp, uint32_t* value);
// 1 done, 0 failed or timed out.
uint32_t RuzeveveFlashSuspendClear();

}  // namespace TetherLib
