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
constexpr uint32_t kFamilyArm = 1;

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
// Recovers a locked part; no handle.
using DEBUG_UNLOCK_t = int32_t (*)(uint32_t flag);

// The flags bit of KTF_GETERRSTR_EX2 for a lost link.
constexpr uint32_t kConnectionLostFlag = 512;

}  // namespace Ktf
