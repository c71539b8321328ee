#include "atbrep_access.h"

#include "ip_access.h"
#include "ip_unit_steps.h"

namespace {

constexpr IpRegister_t kIdFilter0 = {0x000, "IDFILTER0"};
constexpr IpRegister_t kIdFilter1 = {0x004, "IDFILTER1"};
constexpr IpRegister_t kLockAcc = {0xFB0, "LOCKACC"};
constexpr IpRegister_t kLockStat = {0xFB4, "LOCKSTAT"};
constexpr IpRegister_t kDevId = {0xFC8, "DEVID"};
constexpr IpRegister_t kDevType = {0xFCC, "DEVTYPE"};

}  // namespace

int ATBREP_WRITE_IDFILTER0(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kIdFilter0, value);
}

int ATBREP_WRITE_IDFILTER1(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kIdFilter1, value);
}

int ATBREP_WRITE_LOCKACC(const IpTargetAccess_t* access)
{
    return ip_write32(IP_LOG_SITE, access, kLockAcc, kCoreSightLockKey);
}

int ATBREP_READ_LOCKSTAT(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kLockStat, value);
}

int ATBREP_READ_DEVID(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kDevId, value);
}

int ATBREP_READ_DEVTYPE(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kDevType, value);
}
