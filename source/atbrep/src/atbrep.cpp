#include "atbrep.h"

#include <cstdlib>

#include "atbrep_access.h"
#include "ip_driver.h"
#include "ip_unit_steps.h"

// The tag is the DEVTYPE the open read; the port count sits between it and
// the record.
struct atbrep_state {
    uint32_t tag;
    uint32_t portCount;
    IpTargetAccess_t access;
};

namespace {

// Link cell, replicator.
constexpr uint32_t kAtbRepDevType = 0x22;
constexpr uint32_t kAtbRepTag = kAtbRepDevType;
constexpr uint32_t kPortCountBits = 0x7;

constexpr IpCoreSightLock_t kLock = {ATBREP_READ_LOCKSTAT, ATBREP_WRITE_LOCKACC};

}  // namespace

int ATBREP_open(IpTargetAccess_t* const* access, atbrep_state** handle)
{
    IP_LOG_ENTRY();
    if (handle != nullptr) {
        *handle = nullptr;
    }
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* record = *access;
    int result = ip_coresight_unlock_and_check_type(record, kLock, ATBREP_READ_DEVTYPE, kAtbRepDevType);
    if (result != kIpOk) {
        return result;
    }
    uint32_t devId = 0;
    uint32_t tag = 0;
    if ((result = ATBREP_READ_DEVID(record, &devId)) != kIpOk || (result = ATBREP_READ_DEVTYPE(record, &tag)) != kIpOk) {
        return result;
    }
    auto* state = static_cast<atbrep_state*>(std::malloc(sizeof(atbrep_state)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {tag, devId & kPortCountBits, *record};
    *handle = state;
    return kIpOk;
}

int ATBREP_set_id_filter(atbrep_state* handle, uint32_t port, uint8_t filter)
{
    if (!ip_handle_is(handle, kAtbRepTag) || port >= handle->portCount) {
        return kIpBadParameter;
    }
    return port == 0 ? ATBREP_WRITE_IDFILTER0(&handle->access, filter)
                     : ATBREP_WRITE_IDFILTER1(&handle->access, filter);
}

void ATBREP_close(atbrep_state* handle)
{
    ip_close_tagged(handle, kAtbRepTag);
}
