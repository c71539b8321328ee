// The operating-system layer inside the library: what the exported OSAL*
// functions do, for the library's own use. These may throw std::bad_alloc;
// the exports catch it.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "TetherLib.h"

namespace TetherLib {

int32_t OSALThreadInit(OSAL_HANDLE* thread, OSAL_THREAD_ROUTINE routine);
int32_t OSALThreadDestroy(OSAL_HANDLE* thread);
int32_t OSALCritSecInit(OSAL_HANDLE* lock);
int32_t OSALCritSecDestroy(OSAL_HANDLE* lock);
int32_t OSALCritSecEnter(OSAL_HANDLE* lock);
int32_t OSALCritSecLeave(OSAL_HANDLE* lock);
int32_t OSALSemInit(OSAL_HANDLE* semaphore, uint32_t initialCount);
int32_t OSALSemDestroy(OSAL_HANDLE* semaphore);
int32_t OSALSemTake(OSAL_HANDLE* semaphore, uint32_t timeoutMs);
int32_t OSALSemGive(OSAL_HANDLE* semaphore);

uint64_t OSALGetTime(uint64_t* time);
void OSALSleepMs(uint32_t milliseconds);
uint32_t OSALGetPID();
int32_t OSALStrnCpy(char* destination, uint32_t size, const char* source);
int32_t OSALStrnCmp(const char* a, const char* b, uint32_t count);
void OSALToUpper(char* text, uint32_t count);
int32_t OSALvsnprintf(char* buffer, uint32_t size, const char* format, va_list arguments);
void* OSALDLoad(const char* name);
int32_t OSALDFree(void* module);
void* OSALDFnLoad(void* module, const char* symbol);

}  // namespace TetherLib
