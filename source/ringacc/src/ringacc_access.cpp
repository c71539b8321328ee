/*
 * Binds each trace register's offset and name to plain read and write functions, so ringacc.cpp
 * handles values and never offsets. Each accessor makes one 32-bit access and passes its result
 * code on unchanged.
 */
#include "ringacc_access.h"

#include "ip_access.h"

namespace {

// Has a read accessor only; open uses it to identify the module.
constexpr IpRegister_t kRevision = {0x00, "REVISION"};
// The trace control is the register map's GCFG.
constexpr IpRegister_t kTraceCtl = {0x10, "GCFG"};
constexpr IpRegister_t kOverflow = {0x20, "OVERFLOW"};
constexpr IpRegister_t kErrorEvt = {0x40, "ERROR_EVT"};

}  // namespace

int RINGACC_READ_REVISION(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kRevision, value);
}

int RINGACC_READ_TRACE_CTL(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kTraceCtl, value);
}

// Replaces the whole word without merging, so a caller that wants to keep bits has to read them
// first, as RINGACC_disable does.
int RINGACC_WRITE_TRACE_CTL(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kTraceCtl, value);
}

int RINGACC_READ_OVERFLOW(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kOverflow, value);
}

int RINGACC_WRITE_OVERFLOW(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kOverflow, value);
}

int RINGACC_READ_ERROR_EVT(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kErrorEvt, value);
}

int RINGACC_WRITE_ERROR_EVT(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kErrorEvt, value);
}
