// TetherLib.so loaded by name, as its hosts load it, with the exports the
// tests call bound as their function types.
#pragma once

#include "TetherLib.h"
#include "platform/held_library.h"

namespace TetherLibTesting {

#define TETHERLIB_TEST_EXPORT(name) const decltype(&::name) name = library_.Bind<decltype(&::name)>(#name)

class Exports {
    const Platform::HeldLibrary library_{"TetherLib", "TetherLib"};

public:
    TETHERLIB_TEST_EXPORT(DebugEnum);
    TETHERLIB_TEST_EXPORT(DebugOpen);
    TETHERLIB_TEST_EXPORT(DebugOpenByIndex);
    TETHERLIB_TEST_EXPORT(DebugClose);
    TETHERLIB_TEST_EXPORT(DebugInit);
    TETHERLIB_TEST_EXPORT(DebugInitEx);
    TETHERLIB_TEST_EXPORT(DebugTypeGet);
    TETHERLIB_TEST_EXPORT(DebugGetDeviceInformation);
    TETHERLIB_TEST_EXPORT(DebugGetDeviceFlashPageSize);
    TETHERLIB_TEST_EXPORT(DebugGetIDCode);
    TETHERLIB_TEST_EXPORT(DebugCoreReset);
    TETHERLIB_TEST_EXPORT(DebugSystemReset);
    TETHERLIB_TEST_EXPORT(DebugHardwareReset);
    TETHERLIB_TEST_EXPORT(DebugGetCoreState);
    TETHERLIB_TEST_EXPORT(DebugHaltCore);
    TETHERLIB_TEST_EXPORT(DebugStartCore);
    TETHERLIB_TEST_EXPORT(DebugStepCore);
    TETHERLIB_TEST_EXPORT(DebugWriteCoreRegister);
    TETHERLIB_TEST_EXPORT(DebugReadCoreRegister);
    TETHERLIB_TEST_EXPORT(DebugSetBreakpoint);
    TETHERLIB_TEST_EXPORT(DebugClearBreakpoint);
    TETHERLIB_TEST_EXPORT(DebugReadMem);
    TETHERLIB_TEST_EXPORT(DebugWriteMem);
    TETHERLIB_TEST_EXPORT(DebugWriteBlock);
    TETHERLIB_TEST_EXPORT(DebugReadBlock);
    TETHERLIB_TEST_EXPORT(DebugReadLargeBlock);
    TETHERLIB_TEST_EXPORT(DebugFlashEraseBlock);
    TETHERLIB_TEST_EXPORT(DebugFlashProgramBlock);
    TETHERLIB_TEST_EXPORT(DebugUnlock);
    TETHERLIB_TEST_EXPORT(DebugPrintf);
    TETHERLIB_TEST_EXPORT(OSALThreadInit);
    TETHERLIB_TEST_EXPORT(OSALThreadDestroy);
    TETHERLIB_TEST_EXPORT(OSALCritSecInit);
    TETHERLIB_TEST_EXPORT(OSALCritSecDestroy);
    TETHERLIB_TEST_EXPORT(OSALCritSecEnter);
    TETHERLIB_TEST_EXPORT(OSALCritSecLeave);
    TETHERLIB_TEST_EXPORT(OSALSemInit);
    TETHERLIB_TEST_EXPORT(OSALSemDestroy);
    TETHERLIB_TEST_EXPORT(OSALSemTake);
    TETHERLIB_TEST_EXPORT(OSALSemGive);
    TETHERLIB_TEST_EXPORT(OSALGetTime);
    TETHERLIB_TEST_EXPORT(OSALSleepMs);
    TETHERLIB_TEST_EXPORT(OSALGetPID);
    TETHERLIB_TEST_EXPORT(OSALStrnCpy);
    TETHERLIB_TEST_EXPORT(OSALStrnCmp);
    TETHERLIB_TEST_EXPORT(OSALToUpper);
    TETHERLIB_TEST_EXPORT(OSALsnprintf);
    TETHERLIB_TEST_EXPORT(OSALDLoad);
    TETHERLIB_TEST_EXPORT(OSALDFree);
    TETHERLIB_TEST_EXPORT(OSALDFnLoad);
    TETHERLIB_TEST_EXPORT(OSALDebugEnum);
};

#undef TETHERLIB_TEST_EXPORT

}  // namespace TetherLibTesting
