/*
 * Drives the counter's control register from a small heap block that holds a copy of the access
 * record and the halt setting. Opening and configuring only fill that block; enabling reads the
 * register and writes the bits it needs. Closing frees the block and leaves the register alone.
 */
#include "gtc.h"

#include <cstdlib>

#include "gtc_access.h"
#include "ip_driver.h"

struct gtc_state {
    IpTargetAccess_t access;
    uint32_t haltOnDebug;
};

namespace {

constexpr uint32_t kCounterEnable = 0x1;
constexpr uint32_t kHaltOnDebug = 0x2;

}  // namespace

int GTC_open(IpTargetAccess_t* const* access, gtc_state** handle)
{
    IP_LOG_ENTRY();
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    auto* state = static_cast<gtc_state*>(std::malloc(sizeof(gtc_state)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {**access, 0};
    *handle = state;
    return kIpOk;
}

int GTC_configure(gtc_state* handle, uint8_t haltOnDebug)
{
    IP_LOG_ENTRY();
    if (handle == nullptr) {
        return kIpBadParameter;
    }
    // Any nonzero value counts as set.
    handle->haltOnDebug = haltOnDebug;
    return kIpOk;
}

int GTC_enable(gtc_state* handle)
{
    IP_LOG_ENTRY();
    if (handle == nullptr) {
        return kIpBadParameter;
    }
    uint32_t control = 0;
    int result = GTC_READ_CNTCR(&handle->access, &control);
    if (result != kIpOk) {
        return result;
    }
    // The halt bit gets a write of its own before the enable bit, so a stopped counter at 0x0 sees
    // 0x2 and then 0x3. A setting of 0 does not clear a halt bit that is already there.
    if (handle->haltOnDebug != 0) {
        control |= kHaltOnDebug;
        if ((result = GTC_WRITE_CNTCR(&handle->access, control)) != kIpOk) {
            return result;
        }
    }
    if ((control & kCounterEnable) != 0) {
        return kIpOk;
    }
    return GTC_WRITE_CNTCR(&handle->access, control | kCounterEnable);
}

int GTC_close(gtc_state* handle)
{
    IP_LOG_ENTRY();
    if (handle == nullptr) {
        return kIpBadParameter;
    }
    std::free(handle);
    return kIpOk;
}
