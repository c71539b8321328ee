#include "cstf.h"

#include <cstdlib>

#include "cstf_access.h"
#include "ip_driver.h"
#include "ip_unit_steps.h"

struct cstf_state {
    uint32_t tag;
    IpTargetAccess_t access;
    uint8_t portCount;
};

namespace {

// Link cell, funnel; also the tag.
constexpr uint32_t kCsTfDevType = 0x12;
constexpr uint32_t kCsTfTag = kCsTfDevType;
constexpr uint32_t kPortCountBits = 0xF;

constexpr IpCoreSightLock_t kLock = {CSTF_READ_LOCKSTATUS, CSTF_WRITE_LOCKACCESS};

}  // namespace

int CSTF_open(IpTargetAccess_t* const* access, cstf_state** handle)
{
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* record = *access;
    int result = ip_coresight_unlock_and_check_type(record, kLock, CSTF_READ_DEVTYPE, kCsTfDevType);
    if (result != kIpOk) {
        return result;
    }
    uint32_t devId = 0;
    if ((result = CSTF_READ_DEVID(record, &devId)) != kIpOk) {
        return result;
    }
    auto* state = static_cast<cstf_state*>(std::malloc(sizeof(cstf_state)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {kCsTfTag, *record, static_cast<uint8_t>(devId & kPortCountBits)};
    *handle = state;
    return kIpOk;
}

int CSTF_get_num_ports(cstf_state* handle, uint8_t* portCount)
{
    if (!ip_handle_is(handle, kCsTfTag) || portCount == nullptr) {
        return kIpBadParameter;
    }
    *portCount = handle->portCount;
    return kIpOk;
}

int CSTF_enable_port(cstf_state* handle, uint32_t port)
{
    if (!ip_handle_is(handle, kCsTfTag) || port >= handle->portCount) {
        return kIpBadParameter;
    }
    uint32_t ctrl = 0;
    const int result = CSTF_READ_CTRL(&handle->access, &ctrl);
    const uint32_t enable = 1u << port;
    if (result != kIpOk || (ctrl & enable) != 0) {
        return result;
    }
    return CSTF_WRITE_CTRL(&handle->access, ctrl | enable);
}

void CSTF_close(cstf_state* handle)
{
    ip_close_tagged(handle, kCsTfTag);
}
