// C interface of the target-configuration parser CFGTREE_LOADER.
//
// A configuration lists boards; each board lists processors, which form a
// tree through their parents, and carries the probe settings from which its
// board data file is written. Objects are reached through opaque handles that
// the caller releases with the matching free function. Every call that
// returns a SysExceptionHandle returns null on success, or a new exception
// handle whose message SysSetupExceptionGetMessage gives and which the caller
// releases with SysFreeSetupException.
//
// Text getters take a buffer, its capacity in bytes and a length variable:
// they always report the full length of the text, and the buffer holds the
// whole zero-terminated text only when that length is below the capacity.
#pragma once

#include <stdint.h>

#include "platform/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SysObject* SysHandle;              // setup, lists, boards, processors
typedef struct SysErrorObject* SysExceptionHandle;

// Parses the configuration file. The two reserved arguments must be 0.
QX_EXPORT SysExceptionHandle SysSetupLoadConfig(const char* path, int32_t reserved1, int32_t reserved2, SysHandle* setup);
QX_EXPORT void SysFreeSetup(SysHandle setup);

QX_EXPORT SysExceptionHandle SysGetBoards(SysHandle setup, SysHandle* boards);
QX_EXPORT void SysFreeBoards(SysHandle boards);
QX_EXPORT SysExceptionHandle SysGetBoardCount(SysHandle boards, int32_t* count);
QX_EXPORT SysExceptionHandle SysGetBoard(SysHandle boards, int32_t index, SysHandle* board);
QX_EXPORT SysExceptionHandle SysGetBoardName(SysHandle board, char* buffer, int32_t capacity, int32_t* length);

// The board data file the configuration names; empty when it names none.
QX_EXPORT SysExceptionHandle SysGetBoardDataFileLocation(SysHandle board, char* buffer, int32_t capacity,
                                                         int32_t* length);
QX_EXPORT SysExceptionHandle SysSetBoardDataFileLocation(SysHandle board, const char* path);
// Writes the board data file at the path; format 2 is the only one written.
QX_EXPORT SysExceptionHandle SysBoardGenerateBoardDatFile(SysHandle board, const char* path, int32_t format);

QX_EXPORT SysExceptionHandle SysGetProcessors(SysHandle board, SysHandle* processors);
QX_EXPORT void SysFreeProcessors(SysHandle processors);
QX_EXPORT SysExceptionHandle SysGetProcessorCount(SysHandle processors, int32_t* count);
// A processor handle also serves as a properties handle.
QX_EXPORT SysExceptionHandle SysGetProcessor(SysHandle processors, int32_t index, SysHandle* processor);
QX_EXPORT SysExceptionHandle SysGetProcessorName(SysHandle processor, char* buffer, int32_t capacity, int32_t* length);
QX_EXPORT SysExceptionHandle SysGetProcessorDataFileLocation(SysHandle processor, char* buffer, int32_t capacity,
                                                             int32_t* length);
QX_EXPORT SysExceptionHandle SysSetProcessorDataFileLocation(SysHandle processor, const char* path);
QX_EXPORT SysExceptionHandle SysGetProcessorProcessorID(SysHandle processor, int32_t* id);
// The parent as a new handle, or null at the top of the tree.
QX_EXPORT SysExceptionHandle GetProcessorParent(SysHandle processor, SysHandle* parent);
// A new handle to the same processor; null for a handle that is not a processor.
QX_EXPORT SysHandle SysCloneProcessor(SysHandle processor);
QX_EXPORT void SysFreeProcessor(SysHandle processor);

// An integer property of a board or processor. The flags must be 0.
QX_EXPORT SysExceptionHandle SysPropertiesGetPropertyInteger(SysHandle properties, const char* name, int32_t* value,
                                                             int32_t flags);
// Releases a board or processor handle.
QX_EXPORT void SysFreeProperties(SysHandle properties);

// Never null; "" for a handle that is not a live exception.
QX_EXPORT const char* SysSetupExceptionGetMessage(SysExceptionHandle exception);
QX_EXPORT void SysFreeSetupException(SysExceptionHandle exception);

// For tests only: the number of live handles of every kind, exceptions
// included, and how often the named export has been called in this process.
QX_EXPORT int32_t CfgTreeTestLiveHandles(void);
QX_EXPORT int32_t CfgTreeTestCallCount(const char* function);

#ifdef __cplusplus
}
#endif
