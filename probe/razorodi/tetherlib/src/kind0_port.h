// What the open, initialisation and close of a kind-0 interface ask of the
// JTAG and SWD back end (debug_port.cpp, memory_access.cpp): debug-port and
// memory accesses, the JTAG router, the identity check and the flash
// controller's suspend clear. Each takes the library lock itself and
// answers a status of the library (TETHER_STATUS_*), a D2XX status or a kit
// status. The flow tests link fakes of these in their place.
#pragma once

#include <cstdint>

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
// 1 done, 0 failed or timed out.
uint32_t RuzeveveFlashSuspendClear();

}  // namespace TetherLib
