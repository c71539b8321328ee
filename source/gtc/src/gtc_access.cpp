/*
 * Reads and writes the 32-bit control register at the cell's base, passing on the result codes of
 * the shared access functions.
 */
#include "gtc_access.h"

#include "ip_access.h"

namespace {

constexpr IpRegister_t kCntcr = {0x000, "CNTCR"};

}  // namespace

int GTC_READ_CNTCR(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kCntcr, value);
}

int GTC_WRITE_CNTCR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kCntcr, value);
}
