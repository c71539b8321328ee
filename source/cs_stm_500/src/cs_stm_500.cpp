#include "cs_stm_500.h"

#include <cstdlib>

#include "cs_stm_500_access.h"
#include "ip_driver.h"

struct CsStm500Handle {
    uint32_t tag;
    IpTargetAccess_t access;
    uint32_t traceId;
    uint32_t synchronisation;
};

namespace {

constexpr uint32_t kPartNumberLow = 0x63;
constexpr uint32_t kPartNumberHigh = 0x9;
constexpr uint32_t kCsStm500Tag = 0x57500963;

constexpr int kBusyPolls = 100;
constexpr uint32_t kEnable = 0x1;
// Time stamps and synchronisation packets on.
constexpr uint32_t kTimestampAndSync = 0x6;
constexpr uint32_t kTraceIdShift = 16;
constexpr uint32_t kBusy = 0x800000;
constexpr uint32_t kAllPorts = 0xFFFFFFFF;
constexpr uint32_t kSyncFeatureBits = 0x300;
constexpr uint32_t kSyncPeriodBits = 0x400;

int claim_module(const IpTargetAccess_t* access)
{
    IP_LOG_ENTRY();
    uint32_t pidr0 = 0;
    uint32_t pidr1 = 0;
    int result = STM500_READ_STMPIDR0(access, &pidr0);
    if (result != kIpOk) {
        return result;
    }
    if ((pidr0 & 0xFF) != kPartNumberLow) {
        return kIpIdentityMismatch;
    }
    if ((result = STM500_READ_STMPIDR1(access, &pidr1)) != kIpOk) {
        return result;
    }
    return (pidr1 & 0xF) == kPartNumberHigh ? kIpOk : kIpIdentityMismatch;
}

// Reads STMTCSR up to the poll limit until BUSY is clear; drained tells
// whether it cleared.
int WaitWhileBusy(const IpTargetAccess_t* access, bool& drained)
{
    drained = false;
    for (int poll = 0; poll < kBusyPolls && !drained; ++poll) {
        uint32_t control = 0;
        const int result = STM500_READ_STMTCSR(access, &control);
        if (result != kIpOk) {
            return result;
        }
        drained = (control & kBusy) == 0;
    }
    return kIpOk;
}

// Reads STMTCSR and writes it back with EN set or cleared; BUSY is status
// only and is not written back.
int SetEnable(const IpTargetAccess_t* access, bool enabled)
{
    uint32_t control = 0;
    const int result = STM500_READ_STMTCSR(access, &control);
    if (result != kIpOk) {
        return result;
    }
    control &= ~kBusy;
    return STM500_WRITE_STMTCSR(access, enabled ? control | kEnable : control & ~kEnable);
}

}  // namespace

int CS_STM_500_open(IpTargetAccess_t* const* access, CsStm500Handle** handle)
{
    IP_LOG_ENTRY();
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    auto* state = static_cast<CsStm500Handle*>(std::malloc(sizeof(CsStm500Handle)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {kCsStm500Tag, **access, 0, 0};
    const int result = claim_module(&state->access);
    if (result != kIpOk) {
        ip_close_tagged(state, kCsStm500Tag);
        return result;
    }
    *handle = state;
    return kIpOk;
}

int CS_STM_500_configure(CsStm500Handle* handle, uint32_t traceId, uint32_t synchronisation)
{
    if (!ip_handle_is(handle, kCsStm500Tag)) {
        return kIpBadParameter;
    }
    handle->traceId = traceId;
    handle->synchronisation = synchronisation;
    return kIpOk;
}

int CS_STM_500_enable(CsStm500Handle* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kCsStm500Tag)) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &handle->access;
    // A macrocell still draining is enabled all the same after the polls.
    bool drained = false;
    uint32_t feature1 = 0;
    uint32_t feature2 = 0;
    uint32_t feature3 = 0;
    int result = kIpOk;
    if ((result = WaitWhileBusy(access, drained)) != kIpOk ||
        (result = STM500_READ_STMFEAT1R(access, &feature1)) != kIpOk ||
        (result = STM500_READ_STMFEAT2R(access, &feature2)) != kIpOk ||
        (result = STM500_READ_STMFEAT3R(access, &feature3)) != kIpOk ||
        (result = STM500_WRITE_STMSPER(access, kAllPorts)) != kIpOk ||
        (result = STM500_WRITE_STMSPTER(access, kAllPorts)) != kIpOk ||
        (result = STM500_WRITE_STMSPSCR(access, 0)) != kIpOk ||
        (result = STM500_WRITE_STMSPMSCR(access, 0)) != kIpOk ||
        (result = STM500_WRITE_STMTCSR(access, handle->traceId << kTraceIdShift | kTimestampAndSync)) != kIpOk) {
        return result;
    }
    if ((feature1 & kSyncFeatureBits) == kSyncFeatureBits &&
        (result = STM500_WRITE_STMSYNCR(access, handle->synchronisation & kSyncPeriodBits)) != kIpOk) {
        return result;
    }
    return SetEnable(access, true);
}

int CS_STM_500_flush(CsStm500Handle* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kCsStm500Tag)) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &handle->access;
    bool drained = false;
    int result = kIpOk;
    if ((result = SetEnable(access, false)) != kIpOk || (result = WaitWhileBusy(access, drained)) != kIpOk ||
        (result = SetEnable(access, true)) != kIpOk) {
        return result;
    }
    return drained ? kIpOk : kCsStm500FlushIncomplete;
}

int CS_STM_500_disable(CsStm500Handle* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kCsStm500Tag)) {
        return kIpBadParameter;
    }
    return SetEnable(&handle->access, false);
}

int CS_STM_500_close(CsStm500Handle* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kCsStm500Tag)) {
        return kIpBadParameter;
    }
    ip_close_tagged(handle, kCsStm500Tag);
    return kIpOk;
}
