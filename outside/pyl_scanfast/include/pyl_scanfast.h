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

// The board-database calls, which read a board text into a board of devices
// and context settings. A board, a context and a device are numbers the
// stand-in hands out; none is an address.
using JbdBoard = void*;
using JbdDevice = uint64_t;

// The record JBD_CreateBoard takes: byte 0 = 0, byte 1 = 1, the 32-bit 256 at
// offset 4 and 4096 at 8.
constexpr uint32_t kJbdCreateRecordBytes = 12;
// The options JBD_MemoryTextRead takes: 00 01 01 01 00 00 01 00.
constexpr uint32_t kJbdReadOptionsBytes = 8;

QX_EXPORT_C int32_t JBD_CreateBoard(JbdBoard* board, const void* createRecord);
// Releases the board and nulls it.
QX_EXPORT_C int32_t JBD_DeleteBoard(JbdBoard* board);
// Reads a text of SMG_LoadBoardData's into the board: 0 with the error byte
// 0, or 0 with the error byte 1 for a malformed text (a bad line, a parent
// that names no device of the board).
QX_EXPORT_C int32_t JBD_MemoryTextRead(JbdBoard board, const void* readOptions, const char* text, uint32_t length,
                                       uint8_t* error);
// The two steps after a read: (board, 0, 1, &flag) and (board, &value,
// &value, &flag); both give 0 on a board that was read.
QX_EXPORT_C int32_t JBD_OperateContent(JbdBoard board, uint32_t zero, uint32_t one, uint8_t* flag);
QX_EXPORT_C int32_t JBD_OperateContext(JbdBoard board, uint32_t* first, uint32_t* second, uint8_t* flag);

// The board's one context ("[context]"): found 1 and its id.
QX_EXPORT_C int32_t JBD_GetContextIdGlobal(JbdBoard board, uint32_t* context, uint8_t* found);
// The setting of that key in any case: found 1 and its handle, or found 0.
QX_EXPORT_C int32_t JBD_GetContextHandle(JbdBoard board, uint32_t context, const char* key, uint64_t* handle,
                                         uint8_t* found);
// The setting's text as written (valid while the board lives); value gets 0.
QX_EXPORT_C int32_t JBD_GetContextString(JbdBoard board, uint64_t handle, uint64_t* value, const char** text);
// The setting as a number, decimal or 0x hexadecimal; non-zero for another
// text.
QX_EXPORT_C int32_t JBD_GetContextUnsign32(JbdBoard board, uint64_t handle, uint32_t* value);

// The devices in file order: the first (end 0), or end 1 for a board
// without devices; then each next, end 1 after the last.
QX_EXPORT_C int32_t JBD_GetDeviceGlobalFirst(JbdBoard board, JbdDevice* device, uint64_t* value, uint8_t* end);
QX_EXPORT_C int32_t JBD_GetDeviceGlobalNext(JbdBoard board, JbdDevice device, JbdDevice* next, uint8_t* end);
// The device's name (fourth argument) and type (eighth), valid while the
// board lives; the other outs, which may be null, get 0.
QX_EXPORT_C int32_t JBD_GetDeviceSimple(JbdBoard board, JbdDevice device, uint32_t* index, const char** name,
                                        uint32_t* scratch1, uint64_t* value, uint32_t* scratch2, const char** type,
                                        uint32_t* scratch3, uint32_t* extra1, uint32_t* extra2, uint32_t* extra3);
// The device's parent: no-parent 0 and the parent, or no-parent 1. value and
// other get 0.
QX_EXPORT_C int32_t JBD_GetDeviceLocalParent(JbdBoard board, JbdDevice device, uint32_t* value, JbdDevice* parent,
                                             uint8_t* noParent, uint8_t* other);
