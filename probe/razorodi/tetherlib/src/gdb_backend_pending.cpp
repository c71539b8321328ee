// The GDB back end until the client over the USB link is built: every
// operation fails.
#include "TetherLib.h"
#include "gdb_backend.h"

namespace TetherLib {

uint32_t GDBOpen(uint32_t, uint32_t, const char*, int32_t, uint64_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBInit(uint32_t, uint32_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBClose()
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBGetDeviceInformation(uint32_t*, uint32_t*, uint32_t*)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBGetIDCode(uint32_t*)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBReadMem(uint32_t, uint32_t*, int32_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBWriteMem(uint32_t, uint32_t, int32_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBWriteBlock(uint32_t, const uint8_t*, int32_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBReadBlock(uint32_t, uint8_t*, int32_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBHaltCore()
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBStartCore()
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBStepCore()
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBGetCoreState(uint32_t*)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBWriteCoreRegister(int32_t, uint32_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBReadCoreRegister(int32_t, uint32_t*)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBSetBreakpoint(uint32_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBClearBreakpoint(uint32_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBGetDeviceFlashPageSize(uint32_t*)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBCoreReset()
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBSystemReset()
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBHardwareReset()
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBEraseBlock(uint32_t, uint32_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBProgramBlock(uint32_t, const uint8_t*, int32_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t GDBUnlock(uint32_t, uint32_t, const char*, uint32_t, int32_t, uint64_t)
{
    return TETHER_STATUS_FAILED;
}

}  // namespace TetherLib
