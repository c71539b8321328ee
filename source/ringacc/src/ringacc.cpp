/*
 * Controls the ring accelerator's trace through the register accessors and formats the text its
 * decode unit reads. Open checks the module id and hands out a tagged block with its own copy of
 * the access record; enable, disable and close check that tag before anything else. Enable and
 * disable read the trace control back after writing it and judge by its enable bit. The formatter
 * needs neither a handle nor the hardware.
 */
#include "ringacc.h"

#include <cstdio>
#include <cstdlib>

#include "ip_driver.h"
#include "ip_identity.h"
#include "ringacc_access.h"

// The access record is held by value, so the caller's record need not outlive the open call.
struct RingAccHandle {
    uint32_t tag;
    IpTargetAccess_t access;
};

namespace {

constexpr uint32_t kRingAccTag = 0xA7C00000 | kRingAccModuleId;

constexpr uint32_t kModuleIdShift = 16;
constexpr uint32_t kTraceEnable = 0x80000000;
constexpr uint32_t kAllRings = 0x40000000;
constexpr uint32_t kOption = 0x20000000;

int verify_module_id(const IpTargetAccess_t* access)
{
    IP_LOG_ENTRY();
    uint32_t revision = 0;
    const int result = RINGACC_READ_REVISION(access, &revision);
    if (result != kIpOk) {
        return result;
    }
    // The low 16 bits are shifted out, so they play no part in the match.
    return (revision >> kModuleIdShift) == kRingAccModuleId ? kIpOk : kIpIdentityMismatch;
}

// A failed read leaves 0, so a control that cannot be read counts as not
// enabled.
uint32_t TraceControl(const IpTargetAccess_t* access)
{
    uint32_t control = 0;
    if (RINGACC_READ_TRACE_CTL(access, &control) != kIpOk) {
        control = 0;
    }
    return control;
}

}  // namespace

int RINGACC_open(IpTargetAccess_t* const* access, RingAccHandle** handle)
{
    IP_LOG_ENTRY();
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    // Checked before the allocation, so a mismatch leaves nothing to free and *handle untouched.
    const int result = verify_module_id(*access);
    if (result != kIpOk) {
        return result;
    }
    auto* state = static_cast<RingAccHandle*>(std::malloc(sizeof(RingAccHandle)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {kRingAccTag, **access};
    *handle = state;
    return kIpOk;
}

int RINGACC_enable(RingAccHandle* handle, const RingAccConfig_t* config)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kRingAccTag) || config == nullptr) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &handle->access;
    // The event values are read back for the access log only.
    uint32_t readBack = 0;
    // Both event values go in before the trace control, so tracing is not switched on with old
    // ones; a failed write returns before the control is touched.
    int result = RINGACC_WRITE_OVERFLOW(access, config->overflow_event);
    if (result != kIpOk) {
        return result;
    }
    RINGACC_READ_OVERFLOW(access, &readBack);
    if ((result = RINGACC_WRITE_ERROR_EVT(access, config->error_event)) != kIpOk) {
        return result;
    }
    RINGACC_READ_ERROR_EVT(access, &readBack);
    // The ring number goes in only when all_rings is 0. Ring 5 with the option set gives
    // 0xA0000005; all rings with the option give 0xE0000000.
    const uint32_t control = kTraceEnable | (config->all_rings != 0 ? kAllRings : config->ring) |
                             (config->option_flag != 0 ? kOption : 0);
    if ((result = RINGACC_WRITE_TRACE_CTL(access, control)) != kIpOk) {
        return result;
    }
    return (TraceControl(access) & kTraceEnable) != 0 ? kIpOk : kIpNotProgrammed;
}

int RINGACC_disable(RingAccHandle* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kRingAccTag)) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &handle->access;
    // Only bit 31 is cleared, so the ring selection and option stay: 0xA0000005 becomes
    // 0x20000005.
    const int result = RINGACC_WRITE_TRACE_CTL(access, TraceControl(access) & ~kTraceEnable);
    if (result != kIpOk) {
        return result;
    }
    return (TraceControl(access) & kTraceEnable) != 0 ? kIpNotProgrammed : kIpOk;
}

int RINGACC_close(RingAccHandle* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kRingAccTag)) {
        return kIpBadParameter;
    }
    // No trace register is written here; stopping the trace is left to RINGACC_disable.
    ip_close_tagged(handle, kRingAccTag);
    return kIpOk;
}

int RINGACC_format_decode_info(const RingAccConfig_t* config, char* buffer, std::size_t size)
{
    if (config == nullptr || buffer == nullptr || size == 0) {
        return kIpBadParameter;
    }
    // The ring is printed even when all rings are traced. Ring 5 alone with the option at 1 and
    // events 7 and 9 gives "MASTERNAME;0;5;1;7;9".
    std::snprintf(buffer, size, "MASTERNAME;%u;%u;%u;%u;%u", config->all_rings == 1 ? 1u : 0u,
                  static_cast<unsigned>(config->ring), config->option_flag == 1 ? 1u : 0u,
                  static_cast<unsigned>(config->overflow_event), static_cast<unsigned>(config->error_event));
    return kIpOk;
}
