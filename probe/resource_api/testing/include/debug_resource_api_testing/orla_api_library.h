// OrlaApi as a host binds it, for the tests: the library loaded by name and
// every one of its 21 entries bound (a missing one throws), the library held
// loaded while the object lives.
#pragma once

#include "debug_resource_api.h"
#include "platform/held_library.h"

namespace DebugResourceApiTesting {

struct OrlaApiLibrary {
    Platform::HeldLibrary library{"OrlaApi", "OrlaApi"};
#define QX_ORLA_API_BIND(name) const name##Function name = library.Bind<name##Function>(#name);
    QX_ORLA_API_BIND(CreateSystem)
    QX_ORLA_API_BIND(ReleaseSystem)
    QX_ORLA_API_BIND(ProgramLUMENUNIT)
    QX_ORLA_API_BIND(ProgramLUMENUNITInTestMode)
    QX_ORLA_API_BIND(ReleaseLumenTools)
    QX_ORLA_API_BIND(LumenToolsPreRun)
    QX_ORLA_API_BIND(ReadCounterValue)
    QX_ORLA_API_BIND(ReadTimerValue)
    QX_ORLA_API_BIND(HasPreciseHWBP)
    QX_ORLA_API_BIND(IsPreciseHWBP)
    QX_ORLA_API_BIND(GetStopCpuJobNumber)
    QX_ORLA_API_BIND(DSPHaltRefresh)
    QX_ORLA_API_BIND(GetCurrentState)
    QX_ORLA_API_BIND(ResetSystem)
    QX_ORLA_API_BIND(UpdateMemoryMap)
    QX_ORLA_API_BIND(EnableAllLumenTools)
    QX_ORLA_API_BIND(DisableAllLumenTools)
    QX_ORLA_API_BIND(DisableLumenTools)
    QX_ORLA_API_BIND(ProgramLUMENUNITInDetectMode)
    QX_ORLA_API_BIND(CanAccessWhileRunning)
    QX_ORLA_API_BIND(CanAccessRegardlessOfExecution)
#undef QX_ORLA_API_BIND
};

}  // namespace DebugResourceApiTesting
