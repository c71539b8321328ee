#include "tallyset2_access.h"

#include <cstdio>

#include "ip_access.h"

namespace {

// A counter's register: the family's offset plus 4 per counter, named by
// the family's stem and the index.
struct CounterRegister_t {
    char name[16];
    IpRegister_t reg;

    CounterRegister_t(const char* stem, uint32_t familyOffset, uint32_t index)
        : name{}, reg{familyOffset + 4 * index, name}
    {
        std::snprintf(name, sizeof name, "%s%u", stem, index);
    }
    // The descriptor points into the object itself.
    CounterRegister_t(const CounterRegister_t&) = delete;
    CounterRegister_t& operator=(const CounterRegister_t&) = delete;
};

int ReadOrWrite(const IpLogSite_t& site, const IpTargetAccess_t* access, const CounterRegister_t& reg,
                uint32_t* value, int read)
{
    if (value == nullptr) {
        return read != 0 ? kIpReadFailure : kIpWriteFailure;
    }
    return read != 0 ? ip_read32(site, access, reg.reg, value) : ip_write32(site, access, reg.reg, *value);
}

}  // namespace

int tallyset2_RW_CTCR(const IpTargetAccess_t* access, uint32_t index, uint32_t* value, int read)
{
    return ReadOrWrite(IP_LOG_SITE, access, CounterRegister_t("CTCR", 0xA00, index), value, read);
}

int tallyset2_RW_CTOWN(const IpTargetAccess_t* access, uint32_t index, uint32_t* value, int read)
{
    return ReadOrWrite(IP_LOG_SITE, access, CounterRegister_t("CTOWN", 0xA80, index), value, read);
}

int tallyset2_READ_CTCNTR(const IpTargetAccess_t* access, uint32_t index, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, CounterRegister_t("CTCNTR", 0xB80, index).reg, value);
}
