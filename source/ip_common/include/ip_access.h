// The register access of the debug-cell drivers. Each driver has one
// accessor per register and direction (<IP>_READ_<REG>, <IP>_WRITE_<REG>)
// in its _access unit; an accessor is one call of ip_read32 or ip_write32
// with its register and IP_LOG_SITE, so that the access trace line names the
// accessor and its unit:
//
//     int ATBREP_READ_DEVID(const IpTargetAccess_t* access, uint32_t* value)
//     {
//         return ip_read32(IP_LOG_SITE, access, kDevId, value);
//     }
//
// A record with a base address reaches the register in memory at base +
// offset on the bundle's page; a record with base 0 reaches it by its name
// through the adapter's register lookup (a cell that the adapter knows by
// name). After the access, when the platform log is bound with level 256 on
// and the register has a name, one access trace line (access_trace.h) is
// written; it shows the value the output holds, also after a failure.
#pragma once

#include <cstdint>

#include "ip_driver.h"
#include "target_access.h"

// Where an access trace line comes from: the accessor's source unit, line
// and name.
struct IpLogSite_t {
    const char* file;
    unsigned line;
    const char* function;
};
#define IP_LOG_SITE (IpLogSite_t{__FILE__, __LINE__, __func__})

// One register of a cell: its offset from the cell's base and its name,
// which is both its name on the by-name path and its name in the trace line.
struct IpRegister_t {
    uint32_t offset;
    const char* name;
};

// 0, or kIpReadFailure when the access failed or the record has no bundle.
int ip_read32(const IpLogSite_t& site, const IpTargetAccess_t* access, const IpRegister_t& reg, uint32_t* value);
// 0, or kIpWriteFailure when the access failed or the record has no bundle.
int ip_write32(const IpLogSite_t& site, const IpTargetAccess_t* access, const IpRegister_t& reg, uint32_t value);

// The same for a word at an address of its own (a SoC register outside the
// cell's block), always in memory, traced under the given name.
int ip_read32_at(const IpLogSite_t& site, const IpTargetAccess_t* access, uint64_t address, const char* name,
                 uint32_t* value);
int ip_write32_at(const IpLogSite_t& site, const IpTargetAccess_t* access, uint64_t address, const char* name,
                  uint32_t value);
