// The GDB back end that serves kinds 1 and 2: one operation per forwarded
// Debug* entry point, called with the library lock held, answering a status
// of the library (TETHER_STATUS_*).
#pragma once

#include <cstdint>

namespace TetherLib {

// Opens the link to the USB board at that position (the location of the
// entry); mode, name and kind are not used.
uint32_t GDBOpen(uint32_t frequencyHz, uint32_t mode, const char* entryName, int32_t kind, uint64_t location);
uint32_t GDBInit(uint32_t accessCheckMode, uint32_t clockHz);
uint32_t GDBClose();
uint32_t GDBGetDeviceInformation(uint32_t* deviceClass, uint32_t* partNumber, uint32_t* revision);
uint32_t GDBGetDeviceFlashPageSize(uint32_t* pageSize);
uint32_t GDBGetIDCode(uint32_t* idCode);
uint32_t GDBCoreReset();
uint32_t GDBSystemReset();
uint32_t GDBHardwareReset();
// Size TETHER_ACCESS_*.
uint32_t GDBReadMem(uint32_t address, uint32_t* value, int32_t size);
uint32_t GDBWriteMem(uint32_t address, uint32_t value, int32_t size);
uint32_t GDBWriteBlock(uint32_t address, const uint8_t* bytes, int32_t count);
uint32_t GDBReadBlock(uint32_t address, uint8_t* bytes, int32_t count);
uint32_t GDBHaltCore();
uint32_t GDBStartCore();
uint32_t GDBStepCore();
// The DHCSR value; refreshes the library's halted and debug-enabled flags.
uint32_t GDBGetCoreState(uint32_t* dhcsr);
uint32_t GDBWriteCoreRegister(int32_t registerNumber, uint32_t value);
uint32_t GDBReadCoreRegister(int32_t registerNumber, uint32_t* value);
uint32_t GDBSetBreakpoint(uint32_t address);
uint32_t GDBClearBreakpoint(uint32_t address);
// Both 0: the whole flash.
uint32_t GDBEraseBlock(uint32_t address, uint32_t length);
uint32_t GDBProgramBlock(uint32_t address, const uint8_t* bytes, int32_t count);
// Opens a link to the board of the entry (its location), sends the unlock
// and closes the link again; variant and class are not used.
uint32_t GDBUnlock(uint32_t frequencyHz, uint32_t variant, const char* entryName, uint32_t deviceClass, int32_t kind,
                   uint64_t location);

}  // namespace TetherLib
