#include "cs_stm_500_access.h"

#include "ip_access.h"

namespace {

constexpr IpRegister_t kStmsper = {0xE00, "STMSPER"};
constexpr IpRegister_t kStmspter = {0xE20, "STMSPTER"};
constexpr IpRegister_t kStmspscr = {0xE60, "STMSPSCR"};
constexpr IpRegister_t kStmspmscr = {0xE64, "STMSPMSCR"};
constexpr IpRegister_t kStmtcsr = {0xE80, "STMTCSR"};
constexpr IpRegister_t kStmsyncr = {0xE90, "STMSYNCR"};
constexpr IpRegister_t kStmfeat1r = {0xEA0, "STMFEAT1R"};
constexpr IpRegister_t kStmfeat2r = {0xEA4, "STMFEAT2R"};
constexpr IpRegister_t kStmfeat3r = {0xEA8, "STMFEAT3R"};
constexpr IpRegister_t kStmpidr0 = {0xFE0, "STMPIDR0"};
constexpr IpRegister_t kStmpidr1 = {0xFE4, "STMPIDR1"};

}  // namespace

int STM500_WRITE_STMSPER(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kStmsper, value);
}

int STM500_WRITE_STMSPTER(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kStmspter, value);
}

int STM500_WRITE_STMSPSCR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kStmspscr, value);
}

int STM500_WRITE_STMSPMSCR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kStmspmscr, value);
}

int STM500_READ_STMTCSR(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kStmtcsr, value);
}

int STM500_WRITE_STMTCSR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kStmtcsr, value);
}

int STM500_WRITE_STMSYNCR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kStmsyncr, value);
}

int STM500_READ_STMFEAT1R(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kStmfeat1r, value);
}

int STM500_READ_STMFEAT2R(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kStmfeat2r, value);
}

int STM500_READ_STMFEAT3R(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kStmfeat3r, value);
}

int STM500_READ_STMPIDR0(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kStmpidr0, value);
}

int STM500_READ_STMPIDR1(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kStmpidr1, value);
}
