// lumenarm_api as a host binds it, for the tests: the library loaded by name
// and every one of its entries bound (a missing one throws), the library
// held loaded while the object lives.
#pragma once

#include "debug_resource_api.h"
#include "platform/held_library.h"

namespace DebugResourceApiTesting {

struct LumenArmApiLibrary {
    Platform::HeldLibrary library{"lumenarm_api", "lumenarm_api"};
#define QX_LUMENARM_API_BIND(name) const name##Function name = library.Bind<name##Function>(#name);
    QX_LUMENARM_API_BIND(CreateSystem)
    QX_LUMENARM_API_BIND(ReleaseSystem)
    QX_LUMENARM_API_BIND(ProgramLUMENUNIT)
    QX_LUMENARM_API_BIND(ProgramLUMENUNITInTestMode)
    QX_LUMENARM_API_BIND(ReleaseLumenTools)
    QX_LUMENARM_API_BIND(LumenToolsPreRun)
    QX_LUMENARM_API_BIND(ReadCounterValue)
    QX_LUMENARM_API_BIND(ReadTimerValue)
    QX_LUMENARM_API_BIND(HasPreciseHWBP)
    QX_LUMENARM_API_BIND(IsPreciseHWBP)
    QX_LUMENARM_API_BIND(GetStopCpuJobNumber)
    QX_LUMENARM_API_BIND(DSPHaltRefresh)
    QX_LUMENARM_API_BIND(GetCurrentState)
    QX_LUMENARM_API_BIND(ResetSystem)
    QX_LUMENARM_API_BIND(UpdateMemoryMap)
    QX_LUMENARM_API_BIND(BreakpointSizeIsRequired)
#undef QX_LUMENARM_API_BIND
};

}  // namespace DebugResourceApiTesting
