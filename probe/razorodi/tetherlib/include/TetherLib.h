/* The debug library TetherLib: one USB debug-interface board at a time and,
 * through it, one Cortex-M microcontroller. Every Debug* function returns a
 * status (TETHER_STATUS_*, or a status of the D2XX driver or of the JTAG kit
 * passed through) unless said otherwise; nothing is printed and nothing is
 * thrown. The OSAL* functions are the library's operating-system layer and
 * its interface enumeration; the library-loading three of them are the only
 * functions that write (to the standard error stream).
 *
 * Interface kinds: 0 a board on the dual-channel USB chip, driven over JTAG
 * or SWD; 1 a board listed by its serial port and 2 a board's USB bulk
 * debug interface, both driven as a GDB client of the board's firmware. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/export.h"

/* Statuses. */
#define TETHER_STATUS_OK 0u
#define TETHER_STATUS_FAILED 1u
#define TETHER_STATUS_BAD_ARGUMENT 2u
#define TETHER_STATUS_NOT_OPEN 3u
#define TETHER_STATUS_TIMEOUT 4u
#define TETHER_STATUS_WRONG_PORT 5u
#define TETHER_STATUS_WRONG_ROM_TABLE 6u
#define TETHER_STATUS_ACCESS_FAULT 7u
#define TETHER_STATUS_NOT_HALTED 8u
#define TETHER_STATUS_NO_COMPARATOR 9u
#define TETHER_STATUS_OPEN_AFTER_RETRIES 10u
#define TETHER_STATUS_LIBRARY_OPEN 11u
#define TETHER_STATUS_NO_MEMORY 13u
#define TETHER_STATUS_BAD_ACKNOWLEDGE 14u
#define TETHER_STATUS_LINE_RECOVERY_FAILED 18u

/* Interface kinds. */
#define TETHER_KIND_FTDI 0
#define TETHER_KIND_SERIAL_PORT 1
#define TETHER_KIND_USB 2

/* Link modes of kind 0. */
#define TETHER_MODE_JTAG 0u
#define TETHER_MODE_SWD 1u

/* Access sizes. */
#define TETHER_ACCESS_BYTE 0
#define TETHER_ACCESS_HALFWORD 1
#define TETHER_ACCESS_WORD 2

/* One attached debug interface as OSALDebugEnum lists it (144 bytes,
 * little-endian). Both texts are terminated. */
typedef struct {
    int32_t kind;
    /* The chip's device description; the port name ("COM5"); "Vodazi USB
     * Razorodi <position>". */
    char name[64];
    /* The chip's serial number; the port's friendly name; the first 8
     * characters of the board's USB serial number. */
    char identity[64];
    uint32_t unused;
    /* The chip's location; 0; the position among the USB boards. */
    uint64_t location;
} TetherEnumEntry;

#ifdef __cplusplus
#define TETHER_STATIC_ASSERT static_assert
#else
#define TETHER_STATIC_ASSERT _Static_assert
#endif
TETHER_STATIC_ASSERT(offsetof(TetherEnumEntry, kind) == 0, "kind at 0");
TETHER_STATIC_ASSERT(offsetof(TetherEnumEntry, name) == 4, "name at 4");
TETHER_STATIC_ASSERT(offsetof(TetherEnumEntry, identity) == 68, "identity at 68");
TETHER_STATIC_ASSERT(offsetof(TetherEnumEntry, unused) == 132, "unused at 132");
TETHER_STATIC_ASSERT(offsetof(TetherEnumEntry, location) == 136, "location at 136");
TETHER_STATIC_ASSERT(sizeof(TetherEnumEntry) == 144, "an entry is 144 bytes");
#undef TETHER_STATIC_ASSERT

/* An OS object (thread, lock, semaphore) as the caller keeps it. */
typedef void* OSAL_HANDLE;
#define OSAL_INVALID_HANDLE ((OSAL_HANDLE)~(uintptr_t)0)
/* OSALSemTake without a time limit. */
#define OSAL_WAIT_FOREVER 0xFFFFFFFFu

typedef uint32_t (*OSAL_THREAD_ROUTINE)(void* argument);

/* The debug library. */

/* Same as OSALDebugEnum. */
QX_EXPORT_C uint32_t DebugEnum(TetherEnumEntry* entries, uint32_t capacity, uint32_t* count);
/* DebugOpenByIndex of the first interface; the description is not used. */
QX_EXPORT_C uint32_t DebugOpen(uint32_t frequencyHz, const char* description, uint32_t mode);
/* Opens the link to the listed interface: frequency 91 to 6,000,000 Hz,
 * mode TETHER_MODE_*, index below 8. 0 at once when open already;
 * TETHER_STATUS_OPEN_AFTER_RETRIES when the JTAG set-up needed more than one
 * try. */
QX_EXPORT_C uint32_t DebugOpenByIndex(uint32_t frequencyHz, uint32_t mode, uint32_t index);
QX_EXPORT_C uint32_t DebugClose(void);
/* DebugInitEx with the class's default system clock. */
QX_EXPORT_C uint32_t DebugInit(uint32_t accessCheckMode);
/* Powers the debug port up and identifies the part; 0 at once when done
 * already. Access-check mode 0: direct accesses, checked afterwards through
 * the sticky error flag; otherwise queued accesses, each acknowledgement
 * checked. The clock (Hz, 0 for the class default) sets the part's
 * microsecond reload. */
QX_EXPORT_C uint32_t DebugInitEx(uint32_t accessCheckMode, uint32_t clockHz);
/* The selected interface's kind (not a status). */
QX_EXPORT_C uint32_t DebugTypeGet(void);
/* The device class (255: not a known one), part number and revision found
 * by DebugInitEx; TETHER_STATUS_FAILED while closed. */
QX_EXPORT_C uint32_t DebugGetDeviceInformation(uint32_t* deviceClass, uint32_t* partNumber, uint32_t* revision);
/* The flash page in bytes; TETHER_STATUS_FAILED while closed. */
QX_EXPORT_C uint32_t DebugGetDeviceFlashPageSize(uint32_t* pageSize);
QX_EXPORT_C uint32_t DebugGetIDCode(uint32_t* idCode);
/* The core, or the whole part, reset and left halted at its reset vector;
 * TETHER_STATUS_TIMEOUT when the reset does not show or does not end. */
QX_EXPORT_C uint32_t DebugCoreReset(void);
QX_EXPORT_C uint32_t DebugSystemReset(void);
/* The board's reset line pulsed (JTAG) or its data line driven (SWD);
 * DebugInitEx must run again afterwards. */
QX_EXPORT_C uint32_t DebugHardwareReset(void);
QX_EXPORT_C uint32_t DebugHaltCore(void);
QX_EXPORT_C uint32_t DebugStartCore(void);
QX_EXPORT_C uint32_t DebugStepCore(void);
QX_EXPORT_C uint32_t DebugGetCoreState(uint32_t* dhcsr);
QX_EXPORT_C uint32_t DebugWriteCoreRegister(int32_t registerNumber, uint32_t value);
QX_EXPORT_C uint32_t DebugReadCoreRegister(int32_t registerNumber, uint32_t* value);
QX_EXPORT_C uint32_t DebugSetBreakpoint(uint32_t address);
QX_EXPORT_C uint32_t DebugClearBreakpoint(uint32_t address);
/* Size TETHER_ACCESS_*; the value right-aligned. */
QX_EXPORT_C uint32_t DebugWriteMem(uint32_t address, uint32_t value, int32_t size);
QX_EXPORT_C uint32_t DebugReadMem(uint32_t address, uint32_t* value, int32_t size);
/* At most 4096 bytes. */
QX_EXPORT_C uint32_t DebugWriteBlock(uint32_t address, const uint8_t* bytes, int32_t count);
QX_EXPORT_C uint32_t DebugReadBlock(uint32_t address, uint8_t* bytes, int32_t count);
QX_EXPORT_C uint32_t DebugReadLargeBlock(uint32_t address, uint8_t* bytes, int32_t count);
/* The pages the range touches; both 0: the whole flash. */
QX_EXPORT_C uint32_t DebugFlashEraseBlock(uint32_t address, uint32_t length);
/* Into erased flash at a word address; a count that is no multiple of 4
 * leaves the rest of its last word erased. */
QX_EXPORT_C uint32_t DebugFlashProgramBlock(uint32_t address, const uint8_t* bytes, int32_t count);
/* Recovers the locked part of the listed interface (class not 0); only while
 * the library is closed (else TETHER_STATUS_LIBRARY_OPEN), which it stays. */
QX_EXPORT_C uint32_t DebugUnlock(uint32_t frequencyHz, uint32_t variant, uint32_t index, uint32_t deviceClass);
/* The trace function: writes nothing. */
QX_EXPORT_C void DebugPrintf(const char* format, ...);

/* The operating-system layer. */

/* Runs the routine with a null argument on a new thread; the third argument
 * is not used. 0, or -1 when no thread could be made. */
QX_EXPORT_C int32_t OSALThreadInit(OSAL_HANDLE* thread, OSAL_THREAD_ROUTINE routine, void* unused);
/* Gives the handle back; the thread runs on. 0. */
QX_EXPORT_C int32_t OSALThreadDestroy(OSAL_HANDLE* thread);
/* A recursive lock, free. 0, or -1 when none could be made. */
QX_EXPORT_C int32_t OSALCritSecInit(OSAL_HANDLE* lock);
QX_EXPORT_C int32_t OSALCritSecDestroy(OSAL_HANDLE* lock);
/* Waits without a time limit: 0, or -1 for a handle that is no lock. */
QX_EXPORT_C int32_t OSALCritSecEnter(OSAL_HANDLE* lock);
/* Releases one hold: non-zero, or 0 when the caller holds none. */
QX_EXPORT_C int32_t OSALCritSecLeave(OSAL_HANDLE* lock);
/* A counting semaphore of at most 255. 0, or -1 for an initial count above
 * 255 or when none could be made. */
QX_EXPORT_C int32_t OSALSemInit(OSAL_HANDLE* semaphore, uint32_t initialCount);
QX_EXPORT_C int32_t OSALSemDestroy(OSAL_HANDLE* semaphore);
/* 0 when a count was taken within the time-out (OSAL_WAIT_FOREVER: no
 * limit); -1 on time-out or for a handle that is no semaphore. */
QX_EXPORT_C int32_t OSALSemTake(OSAL_HANDLE* semaphore, uint32_t timeoutMs);
/* One count more, none past 255. 0. */
QX_EXPORT_C int32_t OSALSemGive(OSAL_HANDLE* semaphore);
/* The local wall-clock time as 100-ns units since 1 January 1601, times 10;
 * stored and returned. */
QX_EXPORT_C uint64_t OSALGetTime(uint64_t* time);
QX_EXPORT_C void OSALSleepMs(uint32_t milliseconds);
QX_EXPORT_C uint32_t OSALGetPID(void);
/* At most size - 1 characters, always terminated. 0. */
QX_EXPORT_C int32_t OSALStrnCpy(char* destination, uint32_t size, const char* source);
QX_EXPORT_C int32_t OSALStrnCmp(const char* a, const char* b, uint32_t count);
/* Upper-cases in place up to count characters or the terminator. */
QX_EXPORT_C void OSALToUpper(char* text, uint32_t count);
/* The number of characters written, or -1 when the text was cut to fit. */
QX_EXPORT_C int32_t OSALsnprintf(char* buffer, uint32_t size, const char* format, ...);
/* The module, or null (also for a null name) after "Failed to load dynamic
 * library: '<name>'" and a line end on the standard error stream. */
QX_EXPORT_C void* OSALDLoad(const char* name);
/* 0; a failed unload writes "Error while unloading dynamic library". */
QX_EXPORT_C int32_t OSALDFree(void* module);
/* The symbol, or null after "Error while looking up symbol '<name>'" and a
 * line end on the standard error stream. */
QX_EXPORT_C void* OSALDFnLoad(void* module, const char* symbol);
/* Lists the attached interfaces: USB boards, then serial ports, then boards
 * on the USB chip. The count grows for every interface found, entries are
 * written while there is room (none for a null array). 0; 1 when the chip's
 * device list could not be read (the count is then 0); 13 without memory. */
QX_EXPORT_C uint32_t OSALDebugEnum(TetherEnumEntry* entries, uint32_t capacity, uint32_t* count);
