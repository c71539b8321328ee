#include "q9_trc.h"

#include <cstdlib>
#include <cstring>

#include "ip_access.h"
#include "ip_driver.h"
#include "ip_handle_registry.h"

namespace {

constexpr IpRegister_t kPid = {0x00, "Q9_TRC_PID"};
constexpr IpRegister_t kOwn = {0x04, "Q9_TRC_OWN"};
constexpr IpRegister_t kCntl = {0x08, "Q9_TRC_CNTL"};
constexpr IpRegister_t kPerCnt = {0x0C, "Q9_PER_CNT"};
constexpr IpRegister_t kExptCntl = {0x24, "Q9_TRC_EXPT_CNTL"};
constexpr IpRegister_t kExptAtid = {0x2C, "Q9_TRC_EXPT_ATID"};

constexpr uint32_t kModuleIdMask = 0xF7FF0000;
constexpr uint32_t kModuleId = 0x62010000;

// Ownership state: bits 1 and 2 of OWN.
constexpr uint32_t kOwnStateMask = 0x6;
constexpr uint32_t kOwnFree = 0x0;
constexpr uint32_t kOwnDebugger = 0x2;
constexpr uint32_t kOwnReleasePending = 0x4;

// The bits enable leaves to the event-triggering driver and the reserved top.
constexpr uint32_t kCntlKeepMask = 0xF8001800;

constexpr uint32_t kExportEnable = 0x1;
constexpr uint32_t kExportFlush = 0x4;

// The control-register bit of each enable flag, by byte.
constexpr uint32_t kFlagBit[19] = {
    22,  // 0 context id
    21,  // 1 virtual machine id
    20,  // 2 processor mode
    19,  // 3 time during interrupt suspension
    17,  // 4 cycle count during debug halt
    18,  // 5 no stall in DBGM-protected code
    14,  // 6 no stall in HPI-protected code
    15,  // 7 stall the CPU to prevent data loss
    13,  // 8 hardware-assisted debug accesses during halt
    8,   // 9 global timestamp on PC sync points
    9,   // 10 global timestamp on memory reads
    10,  // 11 global timestamp on memory writes
    2,   // 12 streaming buffer stream
    3,   // 13 timing stream
    4,   // 14 program counter stream
    5,   // 15 memory read stream
    6,   // 16 memory write stream
    1,   // 17 branch broadcast mode
    0,   // 18 timing compression off
};

// Never destroyed: a close that runs at exit still finds it.
IpHandleRegistry& LiveHandles()
{
    static IpHandleRegistry& registry = *new IpHandleRegistry;
    return registry;
}

int verify_module_id(const IpTargetAccess_t* unit)
{
    IP_LOG_ENTRY();
    uint32_t pid = 0;
    if (const int result = ip_read32(IP_LOG_SITE, unit, kPid, &pid)) {
        return result;
    }
    return (pid & kModuleIdMask) == kModuleId ? kIpOk : kIpIdentityMismatch;
}

// Claims the block for the debugger; the state that OWN shows afterwards
// decides.
int claim(const IpTargetAccess_t* unit)
{
    uint32_t own = 0;
    int result = ip_read32(IP_LOG_SITE, unit, kOwn, &own);
    if (result != kIpOk) {
        return result;
    }
    const uint32_t state = own & kOwnStateMask;
    if (state == kOwnFree || state == kOwnReleasePending) {
        if (state == kOwnReleasePending && (result = ip_write32(IP_LOG_SITE, unit, kOwn, 0)) != kIpOk) {
            return result;
        }
        if ((result = ip_write32(IP_LOG_SITE, unit, kOwn, 1)) != kIpOk ||
            (result = ip_read32(IP_LOG_SITE, unit, kOwn, &own)) != kIpOk) {
            return result;
        }
    }
    return (own & kOwnStateMask) == kOwnDebugger ? kIpOk : kIpOwnership;
}

// Reads the register, ORs the bits in and writes it back.
int set_bits(const IpTargetAccess_t* unit, const IpRegister_t& reg, uint32_t bits)
{
    uint32_t value = 0;
    if (const int result = ip_read32(IP_LOG_SITE, unit, reg, &value)) {
        return result;
    }
    return ip_write32(IP_LOG_SITE, unit, reg, value | bits);
}

}  // namespace

// Each function ends in a catch (...) of its own: nothing the target
// adapter or the allocator throws crosses the C interface.
extern "C" {

int Q9_TRC_open(const Q9TrcOpenParams* params, Q9TrcState** handle)
try {
    IP_LOG_ENTRY();
    if (params == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    ip_block_ptr<Q9TrcState> state(static_cast<Q9TrcState*>(std::calloc(1, sizeof(Q9TrcState))));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    state->unit = params->unit;
    state->atid = params->atid;
    int result = verify_module_id(state->unit);
    if (result == kIpOk) {
        result = claim(state->unit);
    }
    if (result != kIpOk) {
        return result;
    }
    LiveHandles().Add(state.get());
    *handle = state.release();
    return kIpOk;
} catch (...) {
    return ip_caught_exception_result(__func__);
}

int Q9_TRC_enable(Q9TrcState* handle, const Q9TrcEnableConfig* config)
try {
    IP_LOG_ENTRY();
    if (!LiveHandles().Contains(handle)) {
        return kIpInvalidHandle;
    }
    if (config == nullptr) {
        return kIpBadParameter;
    }
    std::memcpy(handle->flags, config->flags, sizeof handle->flags);
    handle->syncPeriod = config->syncPeriod;

    uint32_t cntl = 0;
    int result = ip_read32(IP_LOG_SITE, handle->unit, kCntl, &cntl);
    if (result != kIpOk) {
        return result;
    }
    cntl &= kCntlKeepMask;
    for (std::size_t byte = 0; byte < sizeof handle->flags; ++byte) {
        if (handle->flags[byte] != 0) {
            cntl |= 1u << kFlagBit[byte];
        }
    }
    if ((result = ip_write32(IP_LOG_SITE, handle->unit, kCntl, cntl)) != kIpOk ||
        (result = ip_write32(IP_LOG_SITE, handle->unit, kPerCnt, handle->syncPeriod)) != kIpOk ||
        (result = ip_write32(IP_LOG_SITE, handle->unit, kExptAtid, handle->atid)) != kIpOk) {
        return result;
    }
    return set_bits(handle->unit, kExptCntl, kExportEnable);
} catch (...) {
    return ip_caught_exception_result(__func__);
}

int Q9_TRC_flush(Q9TrcState* handle)
try {
    IP_LOG_ENTRY();
    if (!LiveHandles().Contains(handle)) {
        return kIpInvalidHandle;
    }
    return set_bits(handle->unit, kExptCntl, kExportFlush);
} catch (...) {
    return ip_caught_exception_result(__func__);
}

int Q9_TRC_disable(Q9TrcState* handle)
try {
    IP_LOG_ENTRY();
    if (!LiveHandles().Contains(handle)) {
        return kIpInvalidHandle;
    }
    return ip_write32(IP_LOG_SITE, handle->unit, kExptCntl, 0);
} catch (...) {
    return ip_caught_exception_result(__func__);
}

int Q9_TRC_close(Q9TrcState* handle)
try {
    IP_LOG_ENTRY();
    if (!LiveHandles().Remove(handle)) {
        return kIpInvalidHandle;
    }
    const ip_block_ptr<Q9TrcState> closed(handle);
    return ip_write32(IP_LOG_SITE, handle->unit, kOwn, 0);
} catch (...) {
    return ip_caught_exception_result(__func__);
}

}  // extern "C"
