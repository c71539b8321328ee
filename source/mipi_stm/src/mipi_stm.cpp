/*
 * Drives one system trace module through its registers, keeping what it needs between calls in a
 * heap-allocated state block. Opening claims the module and checks its identity before a handle
 * exists. Configure only stores values in that block, and enable later writes them out, picks the
 * output port from the revision register and sets the enable word last. Every entry point but open
 * first checks the block's tag, then reaches the hardware through the register accessors with the
 * access record held in the block. The first failed access ends a call with its code, leaving
 * earlier register writes in place.
 */
#include "mipi_stm.h"

#include <cstdlib>

#include "corvane2_ids.h"
#include "ip_driver.h"
#include "mipi_stm_access.h"

// Allocated with malloc and filled by one positional initialiser in open, so a field added or
// moved here must be added or moved there too.
struct mipi_stm_state {
    uint32_t tag;
    // Copied from the caller's record at open; later calls use this copy and do not look at the
    // caller's pointer again.
    IpTargetAccess_t access;
    // These start at 0 and change only in configure, so an enable without a configure writes
    // zeros, and an enable after a disable writes the same selection again.
    uint32_t swmctrl1;
    uint32_t swmctrl2;
    uint32_t hwmctrl;
    // Bits 6:4 of PTI_CONFIG; nothing sets it, so it stays 0.
    uint32_t ptiMode;
    uint32_t atbId;
    uint32_t atbSync;
};

namespace {

using EvxTrace::Corvane2::kMipiStmPid0Byte;
using EvxTrace::Corvane2::kMipiStmPid1Nibble;

// "STM2" in memory order.
constexpr uint32_t kMipiStmTag = 0x324D5453;

constexpr uint32_t kRelease = 0x0;
// The debugger's claim; the application owns the module while bit 28 reads
// set.
constexpr uint32_t kClaim = 0x60000000;
constexpr uint32_t kApplicationOwns = 0x10000000;
// Replaces the whole word: bits 31 and 16 are set, and the claim bits 30:29 are written as 0.
constexpr uint32_t kEnable = 0x80010000;
constexpr uint32_t kEnableBit = 0x80000000;
constexpr uint32_t kOwnershipBits = 0xC0000000;

// Bit 7 is tested in both words, but with opposite meaning: it has to be set in hwmctrl and clear
// in swmctrl1.
constexpr uint32_t kSelectedMaster = 0x80;
constexpr uint32_t kAllMasterMasks = 0x07070707;
constexpr uint32_t kPtiConfigMode = 0x8;
constexpr uint32_t kPtiConfigShift = 4;
constexpr uint32_t kPtiCountD = 0xFC;

constexpr uint32_t kRevisionShift = 8;
constexpr uint32_t kRevisionBits = 0x7;
constexpr uint32_t kFirstAtbRevision = 4;
constexpr uint32_t kAtbEnable = 0x10004;
constexpr uint32_t kPtiOutput = 0xF800;
// The same value as kPtiOutput with bit 16 added, the bit that kAtbEnable sets as well.
constexpr uint32_t kPtiOutputEnable = 0x1F800;

constexpr uint32_t kFifoEmpty = 0x100;
// The flush loop counts from 0 up to and including this value, which makes 1025 reads.
constexpr int kFlushPolls = 1024;

constexpr uint32_t kPid0Bits = 0xFF;
constexpr uint32_t kPid1Bits = 0xF;

// Head 0 in bits 3:0 of ATB_POINTER, head 1 in bits 7:4: each its present
// bit above a 3-bit pointer.
constexpr uint32_t kHeadShift = 4;
constexpr uint32_t kHeadPresent = 0x8;
constexpr uint32_t kHeadPointer = 0x7;

// Shifts bits 10:8 down before comparing, so other bits of the word have no influence: 0x400 gives
// 4 and is true, 0x300 gives 3 and is false, 0x0FF gives 0 and is false.
bool has_atb_output(uint32_t revision)
{
    return ((revision >> kRevisionShift) & kRevisionBits) >= kFirstAtbRevision;
}

// The debugger's claim and the module's identity.
int claim_module(const IpTargetAccess_t* access)
{
    uint32_t control = 0;
    uint32_t pid0 = 0;
    uint32_t pid1 = 0;
    int result = kIpOk;
    // The chain stops at the first failure and keeps its code in result. The read has to follow
    // the claim, since it is the module's answer to it that shows who owns the module.
    if ((result = MIPISTM_WRITE_STM_SWMCTRL0(access, kRelease)) != kIpOk ||
        (result = MIPISTM_WRITE_STM_SWMCTRL0(access, kClaim)) != kIpOk ||
        (result = MIPISTM_READ_STM_SWMCTRL0(access, &control)) != kIpOk) {
        return result;
    }
    if ((control & kApplicationOwns) != 0) {
        return kIpOwnership;
    }
    if ((result = MIPISTM_READ_STM_PID0(access, &pid0)) != kIpOk ||
        (result = MIPISTM_READ_STM_PID1(access, &pid1)) != kIpOk) {
        return result;
    }
    // Only the masked bits count, so a PID0 word of 0x1200 plus the expected byte still matches.
    return (pid0 & kPid0Bits) == kMipiStmPid0Byte && (pid1 & kPid1Bits) == kMipiStmPid1Nibble ? kIpOk
                                                                                              : kIpIdentityMismatch;
}

// The output of the module's revision: the ATB port with its id and
// synchronisation, or the PTI port.
int enable_output(const mipi_stm_state& state)
{
    const IpTargetAccess_t* access = &state.access;
    uint32_t revision = 0;
    int result = MIPISTM_READ_STM_REVISION(access, &revision);
    if (result != kIpOk) {
        return result;
    }
    if (has_atb_output(revision)) {
        // The configuration word is zeroed first and gets its enable value only after the id and
        // synchronisation are written, so the port is not enabled with old values in them.
        if ((result = MIPISTM_WRITE_STM_ATB_CONFIG(access, 0)) != kIpOk ||
            (result = MIPISTM_WRITE_STM_ATB_ID(access, state.atbId)) != kIpOk ||
            (result = MIPISTM_WRITE_STM_ATB_SYNC(access, state.atbSync)) != kIpOk) {
            return result;
        }
        return MIPISTM_WRITE_STM_ATB_CONFIG(access, kAtbEnable);
    }
    // The output bits are written first without bit 16, then again with it; the second write is
    // skipped if the first fails.
    result = MIPISTM_WRITE_STM_ATB_CONFIG(access, kPtiOutput);
    return result != kIpOk ? result : MIPISTM_WRITE_STM_ATB_CONFIG(access, kPtiOutputEnable);
}

}  // namespace

int MIPI_STM_open(IpTargetAccess_t* const* access, mipi_stm_state** handle)
{
    IP_LOG_ENTRY();
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    // The smart pointer owns the block until release, so a failed claim frees it on return and
    // leaves the caller's handle output untouched.
    ip_block_ptr<mipi_stm_state> state(static_cast<mipi_stm_state*>(std::malloc(sizeof(mipi_stm_state))));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {kMipiStmTag, **access, 0, 0, 0, 0, 0, 0};
    const int result = claim_module(&state->access);
    if (result != kIpOk) {
        return result;
    }
    *handle = state.release();
    return kIpOk;
}

int MIPI_STM_configure(mipi_stm_state* handle, uint32_t swmctrl1, uint32_t swmctrl2, uint32_t hwmctrl, uint32_t atbId,
                       uint32_t atbSync)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kMipiStmTag)) {
        return kIpBadParameter;
    }
    // Stored before the check, so a caller that ignores the refusal and enables anyway gets these
    // values written to the module.
    handle->swmctrl1 = swmctrl1;
    handle->swmctrl2 = swmctrl2;
    handle->hwmctrl = hwmctrl;
    handle->atbId = atbId;
    handle->atbSync = atbSync;
    // For example, hwmctrl 0x80808080 with swmctrl1 0x0C080400 is accepted, while swmctrl1
    // 0x0C080480 has bit 7 set and is refused.
    const bool supported = (hwmctrl & kSelectedMaster) != 0 && (swmctrl1 & kSelectedMaster) == 0;
    return supported ? kIpOk : kMipiStmMasterNotSupported;
}

int MIPI_STM_enable(mipi_stm_state* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kMipiStmTag)) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &handle->access;
    uint32_t control = 0;
    int result = kIpOk;
    // The enable word comes last, so the module starts only once its masters and output are set
    // up. With ptiMode 0 the PTI_CONFIG value is (0 | 8) << 4 = 0x80.
    if ((result = MIPISTM_WRITE_STM_SWMCTRL1(access, handle->swmctrl1)) != kIpOk ||
        (result = MIPISTM_WRITE_STM_SWMCTRL2(access, handle->swmctrl2)) != kIpOk ||
        (result = MIPISTM_WRITE_STM_SWMCTRL3(access, kAllMasterMasks)) != kIpOk ||
        (result = MIPISTM_WRITE_STM_SWMCTRL4(access, kAllMasterMasks)) != kIpOk ||
        (result = MIPISTM_WRITE_STM_HWMCTRL(access, handle->hwmctrl)) != kIpOk ||
        (result = MIPISTM_WRITE_STM_PTI_CONFIG(access, (handle->ptiMode | kPtiConfigMode) << kPtiConfigShift)) !=
            kIpOk ||
        (result = MIPISTM_WRITE_STM_PTI_COUNTD(access, kPtiCountD)) != kIpOk ||
        (result = enable_output(*handle)) != kIpOk ||
        (result = MIPISTM_WRITE_STM_SWMCTRL0(access, kEnable)) != kIpOk) {
        return result;
    }
    // Read back for the access trace; the module's answer is not checked.
    return MIPISTM_READ_STM_SWMCTRL0(access, &control);
}

int MIPI_STM_flush(mipi_stm_state* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kMipiStmTag)) {
        return kIpBadParameter;
    }
    // There is no delay between polls, so the time allowed depends on how long a register read
    // takes.
    for (int poll = 0; poll <= kFlushPolls; ++poll) {
        uint32_t status = 0;
        const int result = MIPISTM_READ_STM_SYSSTAT(&handle->access, &status);
        if (result != kIpOk) {
            return result;
        }
        if ((status & kFifoEmpty) != 0) {
            return kIpOk;
        }
    }
    return kMipiStmFlushIncomplete;
}

int MIPI_STM_disable(mipi_stm_state* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kMipiStmTag)) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &handle->access;
    uint32_t control = 0;
    int result = kIpOk;
    // The enable bit is cleared before the master selections, and the read keeps the word's other
    // bits: 0x80010000 becomes 0x00010000. The claim is not given up here; close does that.
    if ((result = MIPISTM_READ_STM_SWMCTRL0(access, &control)) != kIpOk ||
        (result = MIPISTM_WRITE_STM_SWMCTRL0(access, control & ~kEnableBit)) != kIpOk ||
        (result = MIPISTM_WRITE_STM_SWMCTRL1(access, 0)) != kIpOk ||
        (result = MIPISTM_WRITE_STM_SWMCTRL2(access, 0)) != kIpOk ||
        (result = MIPISTM_WRITE_STM_SWMCTRL3(access, 0)) != kIpOk ||
        (result = MIPISTM_WRITE_STM_SWMCTRL4(access, 0)) != kIpOk) {
        return result;
    }
    return MIPISTM_WRITE_STM_HWMCTRL(access, 0);
}

int MIPI_STM_get_dcm_info(mipi_stm_state* handle, MipiStmDcmInfo_t* info)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kMipiStmTag) || info == nullptr) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &handle->access;
    uint32_t revision = 0;
    uint32_t pointer = 0;
    int result = MIPISTM_READ_STM_REVISION(access, &revision);
    if (result != kIpOk) {
        return result;
    }
    if (has_atb_output(revision)) {
        *info = {};
        return kIpOk;
    }
    // ATB_POINTER is read only for modules with the PTI output. The caller's structure is filled
    // after the last read, so a failed access leaves it unchanged.
    if ((result = MIPISTM_READ_STM_ATB_POINTER(access, &pointer)) != kIpOk) {
        return result;
    }
    // With 0xA9, head 0 is 9 (present, pointer 1) and head 1 is 0xA (present, pointer 2). The
    // masks below also drop any bits above bit 7.
    const uint32_t head1 = pointer >> kHeadShift;
    *info = {1, (pointer & kHeadPresent) != 0 ? 1u : 0u, pointer & kHeadPointer, (head1 & kHeadPresent) != 0 ? 1u : 0u,
             head1 & kHeadPointer};
    return kIpOk;
}

int MIPI_STM_close(mipi_stm_state* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kMipiStmTag)) {
        return kIpBadParameter;
    }
    uint32_t control = 0;
    int result = MIPISTM_READ_STM_SWMCTRL0(&handle->access, &control);
    if (result == kIpOk) {
        // Only bits 31:30 are cleared: 0xE0010000 is written back as 0x20010000.
        result = MIPISTM_WRITE_STM_SWMCTRL0(&handle->access, control & ~kOwnershipBits);
    }
    if (result != kIpOk) {
        return result;
    }
    // Reached only after both accesses succeeded; from here on the caller's pointer is dangling
    // and must not be used again.
    ip_close_tagged(handle, kMipiStmTag);
    return kIpOk;
}
