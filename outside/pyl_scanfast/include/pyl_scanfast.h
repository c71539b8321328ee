// The board-data library of the probe package, pyl_scanfast: board files and
// scan-manager handles on a probe. Every call answers a 32-bit status, 0 for
// success. What the stand-in checks and answers is in
// outside/pyl_scanfast/README.md.
#pragma once

#include <cstdint>

#include "platform/export.h"

// The sizes of the records SMG_open and SMG_call read.
constexpr uint32_t kSmgOpenRecordBytes = 152;
constexpr uint32_t kSmgFamilySelectRecordBytes = 104;
// SMG_call's command that selects the scan family its record names.
constexpr uint32_t kSmgSelectFamilyCommand = 40;

// The board text of a file and its length; flags 0.
QX_EXPORT_C int32_t SMG_LoadBoardData(const char* file, uint32_t flags, char** boardData, uint32_t* boardIndex);
// Releases a text SMG_LoadBoardData gave and nulls the pointer.
QX_EXPORT_C int32_t SMG_UnloadBoardData(char** boardData);

// A "[context]" value of the board: found non-zero and the value, cut to the
// buffer and ended by a NUL, when the key exists. The three unnamed
// arguments are 0.
QX_EXPORT_C int32_t SMG_GetConfigVariable(const char* boardData, uint32_t unused1, const char* key, uint16_t* found,
                                          uint32_t unused2, uint32_t unused3, char* value, uint32_t valueBytes);

// The scan family of that number (from 1): its type and its name, cut to the
// buffer. Non-zero past the last family. value, extra1 and extra2 get 0.
QX_EXPORT_C int32_t SMG_GetFamilyInfo(const char* boardData, uint32_t family, uint32_t* value, uint32_t* type,
                                      uint32_t* extra1, uint32_t* extra2, char* name, uint32_t nameBytes);

// Opens a scan-manager handle on the probe of a loaded board from a
// kSmgOpenRecordBytes record.
QX_EXPORT_C int32_t SMG_open(void** handle, const void* openRecord);
QX_EXPORT_C int32_t SMG_acquire(void* handle);
QX_EXPORT_C int32_t SMG_release(void* handle);
// A command on an acquired handle; kSmgSelectFamilyCommand with a
// kSmgFamilySelectRecordBytes record.
QX_EXPORT_C int32_t SMG_call(uint32_t command, void* record);
// Closes the handle and nulls it; a null handle is closed already.
QX_EXPORT_C int32_t SMG_close(void** handle);
