#include "cv2_export_clock.h"

#include <cstdlib>

#include "cv2_export_clock_access.h"
#include "ip_driver.h"
#include "soc_cell.h"

struct cv2_export_clock_state {
    uint32_t tag;
    IpTargetAccess_t access;
    uint32_t maxDivFactor;
    uint32_t minDivFactor;
    uint32_t defaultDivFactor;
    // 0 after open: none set yet.
    uint32_t currentDivFactor;
    uint32_t dividerNumber;
};

namespace {

constexpr uint32_t kFirstDivider = 1;
constexpr uint32_t kLastDivider = 16;
constexpr uint32_t kLargestDivFactor = 256;

constexpr uint32_t kDividerRatioBits = 0x1FF;
constexpr uint32_t kDividerEnable = 0x8000;
// The alignment bit set before every change.
constexpr uint32_t kAlignment = 0x10;
constexpr uint32_t kGoSet = 0x1;
constexpr uint32_t kGoStat = 0x1;
constexpr int kGoStatusReads = 3000;

// Reads PLLSTAT until GOSTAT reads clear, at most kGoStatusReads times.
int wait_for_go_complete(const IpTargetAccess_t* access)
{
    for (int read = 0; read < kGoStatusReads; ++read) {
        uint32_t status = 0;
        const int result = CV2_EXPORT_CLOCK_READ_PLL_PLLSTAT(access, &status);
        if (result != kIpOk) {
            return result;
        }
        if ((status & kGoStat) == 0) {
            return kIpOk;
        }
    }
    return kCv2ExportClockPllTimeout;
}

// Reads the register and writes it back with the bits set.
int set_bits(const IpTargetAccess_t* access, int (*read)(const IpTargetAccess_t*, uint32_t*),
             int (*write)(const IpTargetAccess_t*, uint32_t), uint32_t bits)
{
    uint32_t value = 0;
    const int result = read(access, &value);
    return result != kIpOk ? result : write(access, value | bits);
}

int set_div_factor(cv2_export_clock_state* state, uint32_t factor)
{
    if (factor == state->currentDivFactor) {
        return kIpOk;
    }
    const IpTargetAccess_t* access = &state->access;
    const uint32_t divider = ((factor - 1) & kDividerRatioBits) | kDividerEnable;
    int result = kIpOk;
    if ((result = wait_for_go_complete(access)) != kIpOk ||
        (result = CV2_EXPORT_CLOCK_WRITE_PLL_PLLDIV(access, state->dividerNumber, divider)) != kIpOk ||
        (result = set_bits(access, CV2_EXPORT_CLOCK_READ_PLL_ALNCNTL, CV2_EXPORT_CLOCK_WRITE_PLL_ALNCNTL,
                           kAlignment)) != kIpOk ||
        (result = set_bits(access, CV2_EXPORT_CLOCK_READ_PLL_PLLCMD, CV2_EXPORT_CLOCK_WRITE_PLL_PLLCMD, kGoSet)) !=
            kIpOk ||
        (result = wait_for_go_complete(access)) != kIpOk) {
        return result;
    }
    state->currentDivFactor = factor;
    return kIpOk;
}

bool limits_valid(const Cv2ExportClockOpenParams_t& params)
{
    return params.dividerNumber >= kFirstDivider && params.dividerNumber <= kLastDivider &&
           params.minDivFactor != 0 && params.minDivFactor <= params.maxDivFactor &&
           params.maxDivFactor <= kLargestDivFactor && params.defaultDivFactor >= params.minDivFactor &&
           params.defaultDivFactor <= params.maxDivFactor;
}

}  // namespace

int CV2_EXPORT_CLOCK_open(const Cv2ExportClockOpenParams_t* params, cv2_export_clock_state** handle)
{
    IP_LOG_ENTRY();
    if (params == nullptr || params->access == nullptr || handle == nullptr || !limits_valid(*params)) {
        return kIpBadParameter;
    }
    auto* state = static_cast<cv2_export_clock_state*>(std::malloc(sizeof(cv2_export_clock_state)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {kSocCellTag, *params->access, params->maxDivFactor, params->minDivFactor, params->defaultDivFactor, 0,
              params->dividerNumber};
    *handle = state;
    return kIpOk;
}

int CV2_EXPORT_CLOCK_set_div_factor(cv2_export_clock_state* handle, uint32_t factor)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kSocCellTag) || factor < handle->minDivFactor || factor > handle->maxDivFactor) {
        return kIpBadParameter;
    }
    return set_div_factor(handle, factor);
}

int CV2_EXPORT_CLOCK_close(cv2_export_clock_state* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kSocCellTag)) {
        return kIpBadParameter;
    }
    ip_close_tagged(handle, kSocCellTag);
    return kIpOk;
}
