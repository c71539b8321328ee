#include "swo_access.h"

#include "ip_access.h"
#include "ip_unit_steps.h"

namespace {

constexpr IpRegister_t kCspsr = {0x004, "Current_port_size"};
constexpr IpRegister_t kAcpr = {0x010, "Asynchronous Clock Prescaler"};
constexpr IpRegister_t kSppr = {0x0F0, "Selected Pin Protocol"};
constexpr IpRegister_t kTestMode = {0x204, "Current_test_pattern_mode"};
constexpr IpRegister_t kFfsr = {0x300, "FFSR"};
constexpr IpRegister_t kFfcr = {0x304, "FFCR"};
constexpr IpRegister_t kLockAcc = {0xFB0, "LAR"};
constexpr IpRegister_t kLockStat = {0xFB4, "LSR"};
constexpr IpRegister_t kDevType = {0xFCC, "DEVTYPE"};

}  // namespace

int SWO_WRITE_CSPSR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kCspsr, value);
}

int SWO_WRITE_ACPR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kAcpr, value);
}

int SWO_WRITE_SPPR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kSppr, value);
}

int SWO_WRITE_TEST_MODE(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kTestMode, value);
}

int SWO_READ_FFSR(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kFfsr, value);
}

int SWO_READ_FFCR(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kFfcr, value);
}

int SWO_WRITE_FFCR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFfcr, value);
}

int SWO_WRITE_LOCKACC(const IpTargetAccess_t* access)
{
    return ip_write32(IP_LOG_SITE, access, kLockAcc, kCoreSightLockKey);
}

int SWO_READ_LOCKSTAT(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kLockStat, value);
}

int SWO_READ_DEVTYPE(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kDevType, value);
}
