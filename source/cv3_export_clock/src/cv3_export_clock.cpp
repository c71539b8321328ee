/*
 * Runs the export clock divider behind an opaque handle. Open finds the SoC's row, copies its
 * routines and limits into a malloc'd state block and reads the divider once; the other entry
 * points check the block's tag and then work from the copies. The routines address registers
 * relative to the base that open writes into the access record, so the caller's record has to
 * outlive the handle.
 */
#include "cv3_export_clock.h"

#include <cstdlib>

#include "cv3_export_clock_internal.h"
#include "ip_driver.h"

struct cv3_export_clock_state {
    uint32_t tag;
    IpTargetAccess_t* access;
    ExportClockSet_t setDivFactor;
    ExportClockGet_t getDivFactor;
    uint32_t deviceId;
    uint32_t maxDivFactor;
    uint32_t minDivFactor;
    // Kept for the record; nothing reads it.
    uint32_t currentDivFactor;
};

int CV3_EXPORT_CLOCK_open(const SocCellOpen_t* open, cv3_export_clock_state** handle)
{
    IP_LOG_ENTRY();
    if (open == nullptr || open->access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    const ExportClockSoc_t* soc = cv3_export_clock_find_soc(open->deviceId);
    if (soc == nullptr) {
        return kIpIdentityMismatch;
    }
    auto* state = static_cast<cv3_export_clock_state*>(std::malloc(sizeof(cv3_export_clock_state)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {kSocCellTag, open->access, soc->setDivFactor, soc->getDivFactor, open->deviceId,
              soc->maxDivFactor, soc->minDivFactor, 0};
    open->access->base = soc->registerBase;
    // The base must be in the record before this first target access. If the read fails, the block
    // is freed and the caller's handle is not written, but the record keeps the new base.
    const int result = soc->getDivFactor(open->access, &state->currentDivFactor);
    if (result != kIpOk) {
        std::free(state);
        return result;
    }
    *handle = state;
    return kIpOk;
}

int CV3_EXPORT_CLOCK_set_div_factor(cv3_export_clock_state* handle, uint32_t factor)
{
    IP_LOG_ENTRY();
    // The tag is tested first, so the limits are read only from an open block. Both limits are
    // inclusive: with 1 to 32, the factors 0 and 33 are refused before any target access, which
    // also keeps factor - 1 in the routines from wrapping.
    if (!ip_handle_is(handle, kSocCellTag) || factor < handle->minDivFactor || factor > handle->maxDivFactor) {
        return kIpBadParameter;
    }
    const int result = handle->setDivFactor(handle->access, factor);
    if (result == kIpOk) {
        handle->currentDivFactor = factor;
    }
    return result;
}

int CV3_EXPORT_CLOCK_get_min_div_factor(cv3_export_clock_state* handle, uint32_t* factor)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kSocCellTag) || factor == nullptr) {
        return kIpBadParameter;
    }
    *factor = handle->minDivFactor;
    return kIpOk;
}

int CV3_EXPORT_CLOCK_get_max_div_factor(cv3_export_clock_state* handle, uint32_t* factor)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kSocCellTag) || factor == nullptr) {
        return kIpBadParameter;
    }
    *factor = handle->maxDivFactor;
    return kIpOk;
}

int CV3_EXPORT_CLOCK_close(cv3_export_clock_state* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kSocCellTag)) {
        return kIpBadParameter;
    }
    ip_close_tagged(handle, kSocCellTag);
    return kIpOk;
}
