// The kind-0 back end until the JTAG and SWD accesses are built: every
// access fails, and so does the flash controller's suspend clear.
#include "TetherLib.h"
#include "kind0_port.h"

namespace TetherLib {

uint32_t DebugWriteDP(uint32_t, uint32_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t DebugReadDP(uint32_t, uint32_t*)
{
    return TETHER_STATUS_FAILED;
}

bool DebugTapselConnect(uint32_t)
{
    return false;
}

uint32_t DebugCheckIdentity()
{
    return TETHER_STATUS_FAILED;
}

uint32_t DebugReadMem(uint32_t, uint32_t*, int32_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t DebugWriteMem(uint32_t, uint32_t, int32_t)
{
    return TETHER_STATUS_FAILED;
}

uint32_t SWDRead(FT_HANDLE, uint32_t, uint32_t, uint32_t*)
{
    return TETHER_STATUS_FAILED;
}

uint32_t RuzeveveFlashSuspendClear()
{
    return 0;
}

}  // namespace TetherLib
