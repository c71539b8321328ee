#include "bwt2_access.h"

#include "ip_access.h"

namespace {

constexpr IpRegister_t kProbeId = {0x00, "PROBE_ID"};
constexpr IpRegister_t kProbeOwn = {0x04, "PROBE_OWN"};
constexpr IpRegister_t kProbeCntl = {0x08, "PROBE_CNTL"};
constexpr IpRegister_t kProbeSampPeriod = {0x0C, "PROBE_SAMP_PERIOD"};
constexpr IpRegister_t kProbeStatus = {0x10, "PROBE_STATUS"};
constexpr IpRegister_t kFiltAddrLowLsb = {0x20, "FILT_ADDR_LOW_LSB"};
constexpr IpRegister_t kFiltAddrLowMsb = {0x24, "FILT_ADDR_LOW_MSB"};
constexpr IpRegister_t kFiltAddrHighLsb = {0x28, "FILT_ADDR_HIGH_LSB"};
constexpr IpRegister_t kFiltAddrHighMsb = {0x2C, "FILT_ADDR_HIGH_MSB"};
constexpr IpRegister_t kFiltQual0 = {0x30, "FILT_QUAL0"};
constexpr IpRegister_t kFiltQual1 = {0x34, "FILT_QUAL1"};
constexpr IpRegister_t kFiltQual2 = {0x38, "FILT_QUAL2"};
constexpr IpRegister_t kFiltQual3 = {0x3C, "FILT_QUAL3"};
constexpr IpRegister_t kFiltMask0 = {0x40, "FILT_MASK0"};
constexpr IpRegister_t kFiltMask1 = {0x44, "FILT_MASK1"};
constexpr IpRegister_t kFiltMask2 = {0x48, "FILT_MASK2"};
constexpr IpRegister_t kFiltMask3 = {0x4C, "FILT_MASK3"};

}  // namespace

int BWT2_READ_PROBE_ID(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kProbeId, value);
}

int BWT2_READ_PROBE_OWN(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kProbeOwn, value);
}

int BWT2_WRITE_PROBE_OWN(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kProbeOwn, value);
}

int BWT2_READ_PROBE_CNTL(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kProbeCntl, value);
}

int BWT2_WRITE_PROBE_CNTL(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kProbeCntl, value);
}

int BWT2_WRITE_PROBE_SAMP_PERIOD(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kProbeSampPeriod, value);
}

int BWT2_READ_PROBE_STATUS(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kProbeStatus, value);
}

int BWT2_WRITE_FILT_ADDR_LOW_LSB(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFiltAddrLowLsb, value);
}

int BWT2_WRITE_FILT_ADDR_LOW_MSB(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFiltAddrLowMsb, value);
}

int BWT2_WRITE_FILT_ADDR_HIGH_LSB(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFiltAddrHighLsb, value);
}

int BWT2_WRITE_FILT_ADDR_HIGH_MSB(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFiltAddrHighMsb, value);
}

int BWT2_WRITE_FILT_QUAL0(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFiltQual0, value);
}

int BWT2_WRITE_FILT_QUAL1(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFiltQual1, value);
}

int BWT2_WRITE_FILT_QUAL2(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFiltQual2, value);
}

int BWT2_WRITE_FILT_QUAL3(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFiltQual3, value);
}

int BWT2_WRITE_FILT_MASK0(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFiltMask0, value);
}

int BWT2_WRITE_FILT_MASK1(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFiltMask1, value);
}

int BWT2_WRITE_FILT_MASK2(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFiltMask2, value);
}

int BWT2_WRITE_FILT_MASK3(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFiltMask3, value);
}
