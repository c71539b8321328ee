// The debugger host's driver interface: the plain C functions, named KTF_*,
// that a debugger driver exports and the host binds by name. One function
// type per export name; a driver checks its definitions against them and a
// host binds each export as its type. Every KTF_* function with a handle
// takes it first; the results are 0 for success and -1 for a failure whose
// text KTF_GETERRSTR_EX2 then gives, unless said otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Ktf {

// What the host holds for a driver: made by KTF_INIT_EX, passed back first.
using Handle = void*;

// A processor id of the host's numbering: family in bits 31..22, part in
// 21..10, variant in 9..3, revision in 2..0.
constexpr uint32_t DriverId(uint32_t family, uint32_t part, uint32_t variant, uint32_t revision)
{
    return ((family & 0x3FFu) << 22) | ((part & 0xFFFu) << 10) | ((variant & 0x7Fu) << 3) | (revision & 0x7u);
}
// The families of the host's numbering.
constexpr uint32_t kFamilyArm = 1;
constexpr uint32_t kFamilyDebugPort = 2;
constexpr uint32_t kFamilyRouter = 3;
constexpr uint32_t kFamilyDsp = 4;
constexpr uint32_t kFamilyAccelerator = 5;
constexpr uint32_t kFamilyCsChild = 6;
constexpr uint32_t kFamilyRsc32 = 7;

// The fields of a processor id.
constexpr uint32_t DriverIdFamily(uint32_t id) { return id >> 22; }
constexpr uint32_t DriverIdPart(uint32_t id) { return (id >> 10) & 0xFFFu; }
constexpr uint32_t DriverIdVariant(uint32_t id) { return (id >> 3) & 0x7Fu; }
constexpr uint32_t DriverIdRevision(uint32_t id) { return id & 0x7u; }

// One reset a driver offers (KTF_GET_RESET_INFO), at these byte offsets.
struct ResetInfo {
    uint32_t first;
    char name[60];          // NUL-terminated
    char description[250];  // NUL-terminated
    uint32_t last;
};
static_assert(offsetof(ResetInfo, first) == 0);
static_assert(offsetof(ResetInfo, name) == 4);
static_assert(offsetof(ResetInfo, description) == 64);
static_assert(offsetof(ResetInfo, last) == 316);
static_assert(sizeof(ResetInfo) == 320);

// The record a host hands KTF_INIT_EX as its eighth argument: every byte 0
// but these.
struct KtfInitRecord {
    uint32_t kind;         // 11
    uint32_t size;         // 128, the record's
    uint8_t reserved1[16];
    uint64_t boardPath;    // the address of the board file's path text
    uint64_t parentTarget; // the host's target adapter of the parent device, or 0
    uint8_t reserved2[88];
};
static_assert(offsetof(KtfInitRecord, kind) == 0);
static_assert(offsetof(KtfInitRecord, size) == 4);
static_assert(offsetof(KtfInitRecord, boardPath) == 24);
static_assert(offsetof(KtfInitRecord, parentTarget) == 32);
static_assert(sizeof(KtfInitRecord) == 128);
constexpr uint32_t kKtfInitRecordKind = 11;

// The eight status words of KTF_STAT_EX2; 0 in a word: nothing to report.
struct TargetStatus {
    uint32_t execution;       // 0 to 8
    uint32_t power;           // 256 on, 257 off
    uint32_t reset;           // 512 to 515
    uint32_t security;        // 768, 769
    uint32_t connection;      // 1024 connected, 1025 not
    uint32_t error;           // 1280 to 1284
    uint32_t nonDebuggable;   // 1536, 1537
    uint32_t spare;
};
static_assert(offsetof(TargetStatus, execution) == 0);
static_assert(offsetof(TargetStatus, power) == 4);
static_assert(offsetof(TargetStatus, reset) == 8);
static_assert(offsetof(TargetStatus, security) == 12);
static_assert(offsetof(TargetStatus, connection) == 16);
static_assert(offsetof(TargetStatus, error) == 20);
static_assert(offsetof(TargetStatus, nonDebuggable) == 24);
static_assert(offsetof(TargetStatus, spare) == 28);
static_assert(sizeof(TargetStatus) == 32);

// The interface revision the driver implements; no handle.
using KTF_GETREV_t = uint32_t (*)();
// Makes the driver's object (the arguments between the first and the out
// handle are not examined) and gives its handle.
using KTF_INIT_EX_t = int32_t (*)(Handle, const char*, uint32_t, const char*, uint32_t, uint32_t, uint32_t, void*,
                                  Handle* out);
using KTF_QUIT_t = int32_t (*)(Handle);
using KTF_CONNECT_t = int32_t (*)(Handle);
using KTF_DISCONNECT_t = int32_t (*)(Handle);
// The stop status: 0 running, 1 halted, 5 a failure, 6 at a hardware
// breakpoint, 11 not connected, 16 a semihosting call.
using KTF_STAT_t = int32_t (*)(Handle);
using KTF_GET_PROC_ID_t = uint32_t (*)(Handle);
using KTF_GETCAPABILITIES_t = uint32_t (*)(Handle);
using KTF_GET_NON_INTRUSIVE_CAPABILITIES_t = int32_t (*)(Handle);
using KTF_GET_NUM_RESETS_t = int32_t (*)(Handle);
using KTF_NUM_HBP_TYPES_t = int32_t (*)(Handle);
using KTF_DONE_REMOVING_DEBUG_STATE_t = int32_t (*)(Handle);
using KTF_VALIDATE_t = int32_t (*)(Handle, uint32_t value);
using KTF_GET_TARGET_PROPERTIES_t = int32_t (*)(Handle, uint32_t);
using KTF_RESET_EX_t = int32_t (*)(Handle, uint32_t resetIndex);
using KTF_HALT_t = int32_t (*)(Handle, uint32_t);
// Flags: bit 3 masks interrupts while stepping.
using KTF_STEP_t = int32_t (*)(Handle, uint32_t flags);
// 1 when the address is a hardware breakpoint set, else 0.
using KTF_WAS_HBP_HIT_t = int32_t (*)(Handle, uint32_t address);
using KTF_GET_HBP_TYPE_NAME_t = const char* (*)(Handle, uint32_t kindIndex);
using KTF_RUN_EX_t = int32_t (*)(Handle, uint32_t flags, const uint32_t* record);
using KTF_READREG_t = int32_t (*)(Handle, uint32_t id, uint32_t* value);
using KTF_WRITEREG_t = int32_t (*)(Handle, uint32_t id, const uint32_t* value);
// Flags: bit 0 a hardware breakpoint, bit 12 a 16-bit instruction.
using KTF_SETBP_EX_t = int32_t (*)(Handle, uint32_t address, uint32_t flags, uint32_t, uint32_t);
using KTF_CLEARBP_EX_t = int32_t (*)(Handle, uint32_t address, uint32_t flags, uint32_t, uint32_t);
// Count bytes, one a 32-bit element; the page and the four words after the
// count are not examined.
using KTF_READMEM_BLK_t = int32_t (*)(Handle, uint32_t address, uint32_t page, uint32_t count, uint32_t, uint32_t,
                                      uint32_t, uint32_t, uint32_t* elements);
using KTF_WRITEMEM_BLK_t = int32_t (*)(Handle, uint32_t address, uint32_t page, uint32_t count, uint32_t, uint32_t,
                                       uint32_t, uint32_t, const uint32_t* elements);
using KTF_GET_RESET_INFO_t = int32_t (*)(Handle, uint32_t resetIndex, ResetInfo* info);
using KTF_SETUP_PROPERTIES_t = int32_t (*)(Handle, const char* const* names, const char* const* values,
                                           uint32_t count);
// The pending error text, or null; flags get 512 when the link was lost.
using KTF_GETERRSTR_EX2_t = const char* (*)(Handle, uint32_t* flags);
// The forms a driver for the GDB agent adds.
// The last failure's text into text (textBytes, 2048 by the agent), its code
// in the second word; the words and the 64-byte name are the driver's own.
using KTF_GETERRSTR_EX3_t = int32_t (*)(Handle, uint32_t* word1, uint32_t* code, uint32_t* word3, uint32_t* word4,
                                        uint32_t* word5, uint32_t* word6, uint32_t* word7, char* name,
                                        uint32_t nameBytes, char* text, uint32_t textBytes);
// A capability word: 0 general, 1 simulation, 2 emulation.
using KTF_GET_EXT_CAPABILITIES_t = uint32_t (*)(Handle, uint32_t which);
using KTF_STAT_EX2_t = int32_t (*)(Handle, TargetStatus* status);
// Without the access word of the _EX forms.
using KTF_SETBP_t = int32_t (*)(Handle, uint32_t address, uint32_t type, uint32_t count);
using KTF_CLEARBP_t = int32_t (*)(Handle, uint32_t address, uint32_t type, uint32_t count);
using KTF_RESET_t = int32_t (*)(Handle);
// How the driver answers an error code from now on (the agent: 0, -1040).
using KTF_SETERRRESPONSE_t = int32_t (*)(Handle, uint32_t response, int32_t code);
using KTF_GET_PROC_MINOR_ID_t = uint32_t (*)(Handle);

// Recovers a locked part; no handle.
using DEBUG_UNLOCK_t = int32_t (*)(uint32_t flag);

// The flags bit of KTF_GETERRSTR_EX2 for a lost link.
constexpr uint32_t kConnectionLostFlag = 512;

}  // namespace Ktf
