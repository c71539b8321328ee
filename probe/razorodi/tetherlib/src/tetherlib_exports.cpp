// The library's exports: each runs its body under a guard that catches
// everything and answers the function's failure value, so that nothing
// leaves the library but a status.
#include <cstdarg>
#include <new>

#include "TetherLib.h"
#include "core_control.h"
#include "debug_library.h"
#include "debug_port.h"
#include "enumeration.h"
#include "flash.h"
#include "memory_access.h"
#include "osal.h"
#include "recovery.h"
#include "resets.h"

namespace {

template <typename Result, typename Body>
Result Guarded(Result failure, Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// The enumeration answers its own code when memory runs out.
template <typename Body>
uint32_t GuardedEnumeration(Body body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return TETHER_STATUS_NO_MEMORY;
    } catch (...) {
        return TETHER_STATUS_FAILED;
    }
}

}  // namespace

QX_EXPORT_C uint32_t DebugEnum(TetherEnumEntry* entries, uint32_t capacity, uint32_t* count)
{
    return GuardedEnumeration([&] { return TetherLib::DebugEnum(entries, capacity, count); });
}

QX_EXPORT_C uint32_t DebugOpen(uint32_t frequencyHz, const char* description, uint32_t mode)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugOpen(frequencyHz, description, mode); });
}

QX_EXPORT_C uint32_t DebugOpenByIndex(uint32_t frequencyHz, uint32_t mode, uint32_t index)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugOpenByIndex(frequencyHz, mode, index); });
}

QX_EXPORT_C uint32_t DebugClose(void)
{
    return Guarded(TETHER_STATUS_FAILED, [] { return TetherLib::DebugClose(); });
}

QX_EXPORT_C uint32_t DebugInit(uint32_t accessCheckMode)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugInit(accessCheckMode); });
}

QX_EXPORT_C uint32_t DebugInitEx(uint32_t accessCheckMode, uint32_t clockHz)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugInitEx(accessCheckMode, clockHz); });
}

QX_EXPORT_C uint32_t DebugTypeGet(void)
{
    return TetherLib::DebugTypeGet();
}

QX_EXPORT_C uint32_t DebugGetDeviceInformation(uint32_t* deviceClass, uint32_t* partNumber, uint32_t* revision)
{
    return Guarded(TETHER_STATUS_FAILED,
                   [&] { return TetherLib::DebugGetDeviceInformation(deviceClass, partNumber, revision); });
}

QX_EXPORT_C uint32_t DebugGetDeviceFlashPageSize(uint32_t* pageSize)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugGetDeviceFlashPageSize(pageSize); });
}

QX_EXPORT_C uint32_t DebugGetIDCode(uint32_t* idCode)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugGetIDCode(idCode); });
}

QX_EXPORT_C uint32_t DebugWriteMem(uint32_t address, uint32_t value, int32_t size)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugWriteMem(address, value, size); });
}

QX_EXPORT_C uint32_t DebugReadMem(uint32_t address, uint32_t* value, int32_t size)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugReadMem(address, value, size); });
}

QX_EXPORT_C uint32_t DebugCoreReset(void)
{
    return Guarded(TETHER_STATUS_FAILED, [] { return TetherLib::DebugCoreReset(); });
}

QX_EXPORT_C uint32_t DebugSystemReset(void)
{
    return Guarded(TETHER_STATUS_FAILED, [] { return TetherLib::DebugSystemReset(); });
}

QX_EXPORT_C uint32_t DebugHardwareReset(void)
{
    return Guarded(TETHER_STATUS_FAILED, [] { return TetherLib::DebugHardwareReset(); });
}

QX_EXPORT_C uint32_t DebugGetCoreState(uint32_t* dhcsr)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugGetCoreState(dhcsr); });
}

QX_EXPORT_C uint32_t DebugHaltCore(void)
{
    return Guarded(TETHER_STATUS_FAILED, [] { return TetherLib::DebugHaltCore(); });
}

QX_EXPORT_C uint32_t DebugStartCore(void)
{
    return Guarded(TETHER_STATUS_FAILED, [] { return TetherLib::DebugStartCore(); });
}

QX_EXPORT_C uint32_t DebugStepCore(void)
{
    return Guarded(TETHER_STATUS_FAILED, [] { return TetherLib::DebugStepCore(); });
}

QX_EXPORT_C uint32_t DebugWriteCoreRegister(int32_t registerNumber, uint32_t value)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugWriteCoreRegister(registerNumber, value); });
}

QX_EXPORT_C uint32_t DebugReadCoreRegister(int32_t registerNumber, uint32_t* value)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugReadCoreRegister(registerNumber, value); });
}

QX_EXPORT_C uint32_t DebugSetBreakpoint(uint32_t address)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugSetBreakpoint(address); });
}

QX_EXPORT_C uint32_t DebugClearBreakpoint(uint32_t address)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugClearBreakpoint(address); });
}

QX_EXPORT_C uint32_t DebugWriteBlock(uint32_t address, const uint8_t* bytes, int32_t count)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugWriteBlock(address, bytes, count); });
}

QX_EXPORT_C uint32_t DebugReadBlock(uint32_t address, uint8_t* bytes, int32_t count)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugReadBlock(address, bytes, count); });
}

QX_EXPORT_C uint32_t DebugReadLargeBlock(uint32_t address, uint8_t* bytes, int32_t count)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugReadLargeBlock(address, bytes, count); });
}

QX_EXPORT_C uint32_t DebugFlashEraseBlock(uint32_t address, uint32_t length)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugFlashEraseBlock(address, length); });
}

QX_EXPORT_C uint32_t DebugFlashProgramBlock(uint32_t address, const uint8_t* bytes, int32_t count)
{
    return Guarded(TETHER_STATUS_FAILED, [&] { return TetherLib::DebugFlashProgramBlock(address, bytes, count); });
}

QX_EXPORT_C uint32_t DebugUnlock(uint32_t frequencyHz, uint32_t variant, uint32_t index, uint32_t deviceClass)
{
    return Guarded(TETHER_STATUS_FAILED,
                   [&] { return TetherLib::DebugUnlock(frequencyHz, variant, index, deviceClass); });
}

QX_EXPORT_C void DebugPrintf(const char*, ...) {}

QX_EXPORT_C int32_t OSALThreadInit(OSAL_HANDLE* thread, OSAL_THREAD_ROUTINE routine, void*)
{
    return Guarded<int32_t>(-1, [&] { return TetherLib::OSALThreadInit(thread, routine); });
}

QX_EXPORT_C int32_t OSALThreadDestroy(OSAL_HANDLE* thread)
{
    return Guarded<int32_t>(0, [&] { return TetherLib::OSALThreadDestroy(thread); });
}

QX_EXPORT_C int32_t OSALCritSecInit(OSAL_HANDLE* lock)
{
    return Guarded<int32_t>(-1, [&] { return TetherLib::OSALCritSecInit(lock); });
}

QX_EXPORT_C int32_t OSALCritSecDestroy(OSAL_HANDLE* lock)
{
    return Guarded<int32_t>(0, [&] { return TetherLib::OSALCritSecDestroy(lock); });
}

QX_EXPORT_C int32_t OSALCritSecEnter(OSAL_HANDLE* lock)
{
    return Guarded<int32_t>(-1, [&] { return TetherLib::OSALCritSecEnter(lock); });
}

QX_EXPORT_C int32_t OSALCritSecLeave(OSAL_HANDLE* lock)
{
    return Guarded<int32_t>(0, [&] { return TetherLib::OSALCritSecLeave(lock); });
}

QX_EXPORT_C int32_t OSALSemInit(OSAL_HANDLE* semaphore, uint32_t initialCount)
{
    return Guarded<int32_t>(-1, [&] { return TetherLib::OSALSemInit(semaphore, initialCount); });
}

QX_EXPORT_C int32_t OSALSemDestroy(OSAL_HANDLE* semaphore)
{
    return Guarded<int32_t>(0, [&] { return TetherLib::OSALSemDestroy(semaphore); });
}

QX_EXPORT_C int32_t OSALSemTake(OSAL_HANDLE* semaphore, uint32_t timeoutMs)
{
    return Guarded<int32_t>(-1, [&] { return TetherLib::OSALSemTake(semaphore, timeoutMs); });
}

QX_EXPORT_C int32_t OSALSemGive(OSAL_HANDLE* semaphore)
{
    return Guarded<int32_t>(0, [&] { return TetherLib::OSALSemGive(semaphore); });
}

QX_EXPORT_C uint64_t OSALGetTime(uint64_t* time)
{
    return Guarded<uint64_t>(0, [&] { return TetherLib::OSALGetTime(time); });
}

QX_EXPORT_C void OSALSleepMs(uint32_t milliseconds)
{
    TetherLib::OSALSleepMs(milliseconds);
}

QX_EXPORT_C uint32_t OSALGetPID(void)
{
    return TetherLib::OSALGetPID();
}

QX_EXPORT_C int32_t OSALStrnCpy(char* destination, uint32_t size, const char* source)
{
    return TetherLib::OSALStrnCpy(destination, size, source);
}

QX_EXPORT_C int32_t OSALStrnCmp(const char* a, const char* b, uint32_t count)
{
    return TetherLib::OSALStrnCmp(a, b, count);
}

QX_EXPORT_C void OSALToUpper(char* text, uint32_t count)
{
    TetherLib::OSALToUpper(text, count);
}

QX_EXPORT_C int32_t OSALsnprintf(char* buffer, uint32_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int32_t length = TetherLib::OSALvsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

QX_EXPORT_C void* OSALDLoad(const char* name)
{
    return Guarded<void*>(nullptr, [&] { return TetherLib::OSALDLoad(name); });
}

QX_EXPORT_C int32_t OSALDFree(void* module)
{
    return Guarded<int32_t>(0, [&] { return TetherLib::OSALDFree(module); });
}

QX_EXPORT_C void* OSALDFnLoad(void* module, const char* symbol)
{
    return Guarded<void*>(nullptr, [&] { return TetherLib::OSALDFnLoad(module, symbol); });
}

QX_EXPORT_C uint32_t OSALDebugEnum(TetherEnumEntry* entries, uint32_t capacity, uint32_t* count)
{
    return GuardedEnumeration([&] { return TetherLib::OSALDebugEnum(entries, capacity, count); });
}
