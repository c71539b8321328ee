#include "cstf_access.h"

#include "ip_access.h"
#include "ip_unit_steps.h"

namespace {

constexpr IpRegister_t kCtrl = {0x000, "CTRL"};
constexpr IpRegister_t kLockAccess = {0xFB0, "LOCKACCESS"};
constexpr IpRegister_t kLockStatus = {0xFB4, "LOCKSTATUS"};
constexpr IpRegister_t kDevId = {0xFC8, "DEVID"};
constexpr IpRegister_t kDevType = {0xFCC, "DEVTYPE"};

}  // namespace

int CSTF_READ_CTRL(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kCtrl, value);
}

int CSTF_WRITE_CTRL(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kCtrl, value);
}

int CSTF_WRITE_LOCKACCESS(const IpTargetAccess_t* access)
{
    return ip_write32(IP_LOG_SITE, access, kLockAccess, kCoreSightLockKey);
}

int CSTF_READ_LOCKSTATUS(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kLockStatus, value);
}

int CSTF_READ_DEVID(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kDevId, value);
}

int CSTF_READ_DEVTYPE(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kDevType, value);
}
