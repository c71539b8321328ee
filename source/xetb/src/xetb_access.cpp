/*
 * Ties each XETB register to its offset and to the name it has in the access trace, and passes
 * reads and writes on to ip_read32 and ip_write32. The accessors move whole 32-bit words and
 * return the result unchanged; masking bits and keeping neighbouring ones is left to the caller.
 */
#include "xetb_access.h"

#include "ip_access.h"

namespace {

// {offset, name in the access trace}
constexpr IpRegister_t kRdp = {0x004, "RDP"};
// Offsets are counted from the cell's base address, which comes with the access record.
constexpr IpRegister_t kSts = {0x00C, "STS"};
constexpr IpRegister_t kRrd = {0x010, "RRD"};
constexpr IpRegister_t kRrp = {0x014, "RRP"};
constexpr IpRegister_t kRwp = {0x018, "RWP"};
constexpr IpRegister_t kTrg = {0x01C, "TRG"};
constexpr IpRegister_t kCtl = {0x020, "CTL"};
constexpr IpRegister_t kFfsr = {0x300, "FFSR"};
constexpr IpRegister_t kFfcr = {0x304, "FFCR"};
constexpr IpRegister_t kTctl = {0xE20, "TCTL"};
// The identification registers, at the upper end of the cell's 4 KB register block.
constexpr IpRegister_t kDevType = {0xFCC, "DEVTYPE"};
constexpr IpRegister_t kPid0 = {0xFE0, "PID0"};
constexpr IpRegister_t kPid1 = {0xFE4, "PID1"};

}  // namespace

int XETB_READ_RDP(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kRdp, value);
}

int XETB_READ_STS(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kSts, value);
}

// Not repeatable: since the read moves RRP, a second call gives the next word.
int XETB_READ_RRD(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kRrd, value);
}

int XETB_WRITE_RRP(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kRrp, value);
}

// Shares kRwp with the read below, so both directions use one address and one trace name.
int XETB_WRITE_RWP(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kRwp, value);
}

int XETB_READ_RWP(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kRwp, value);
}

int XETB_WRITE_TRG(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kTrg, value);
}

// Replaces the whole register, so the caller must pass the bits it wants to keep.
int XETB_WRITE_CTL(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kCtl, value);
}

int XETB_READ_CTL(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kCtl, value);
}

int XETB_READ_FFSR(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kFfsr, value);
}

int XETB_WRITE_FFCR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFfcr, value);
}

int XETB_WRITE_TCTL(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kTctl, value);
}

int XETB_READ_DEVTYPE(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kDevType, value);
}

int XETB_READ_PERIPHID0(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kPid0, value);
}

int XETB_READ_PERIPHID1(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kPid1, value);
}
