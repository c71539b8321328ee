#include "cv2_export_clock_access.h"

#include <iterator>

#include "ip_access.h"

namespace {

// PLLDIV1 to PLLDIV3 lie below the command registers, PLLDIV4 to PLLDIV16
// above them.
constexpr IpRegister_t kPllDiv[] = {
    {0x118, "PLL_PLLDIV1"},  {0x11C, "PLL_PLLDIV2"},  {0x120, "PLL_PLLDIV3"},  {0x160, "PLL_PLLDIV4"},
    {0x164, "PLL_PLLDIV5"},  {0x168, "PLL_PLLDIV6"},  {0x16C, "PLL_PLLDIV7"},  {0x170, "PLL_PLLDIV8"},
    {0x174, "PLL_PLLDIV9"},  {0x178, "PLL_PLLDIV10"}, {0x17C, "PLL_PLLDIV11"}, {0x180, "PLL_PLLDIV12"},
    {0x184, "PLL_PLLDIV13"}, {0x188, "PLL_PLLDIV14"}, {0x18C, "PLL_PLLDIV15"}, {0x190, "PLL_PLLDIV16"},
};
constexpr IpRegister_t kPllCmd = {0x138, "PLL_PLLCMD"};
constexpr IpRegister_t kPllStat = {0x13C, "PLL_PLLSTAT"};
constexpr IpRegister_t kAlnCntl = {0x140, "PLL_ALNCNTL"};

}  // namespace

int CV2_EXPORT_CLOCK_WRITE_PLL_PLLDIV(const IpTargetAccess_t* access, uint32_t divider, uint32_t value)
{
    if (divider < 1 || divider > std::size(kPllDiv)) {
        return kIpWriteFailure;
    }
    return ip_write32(IP_LOG_SITE, access, kPllDiv[divider - 1], value);
}

int CV2_EXPORT_CLOCK_READ_PLL_PLLCMD(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kPllCmd, value);
}

int CV2_EXPORT_CLOCK_WRITE_PLL_PLLCMD(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kPllCmd, value);
}

int CV2_EXPORT_CLOCK_READ_PLL_PLLSTAT(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kPllStat, value);
}

int CV2_EXPORT_CLOCK_READ_PLL_ALNCNTL(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kAlnCntl, value);
}

int CV2_EXPORT_CLOCK_WRITE_PLL_ALNCNTL(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kAlnCntl, value);
}
