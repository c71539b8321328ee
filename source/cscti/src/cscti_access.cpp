#include "cscti_access.h"

#include "ip_access.h"
#include "ip_unit_steps.h"

// Each accessor is the frame's 32-bit memory access on its register.
#define CSCTI_DEFINE_READ(name, offset)                                     \
    int CSCTI_READ_##name(const IpTargetAccess_t* access, uint32_t* value) \
    {                                                                       \
        return ip_read32(IP_LOG_SITE, access, {offset, #name}, value);      \
    }
#define CSCTI_DEFINE_WRITE(name, offset)                                    \
    int CSCTI_WRITE_##name(const IpTargetAccess_t* access, uint32_t value) \
    {                                                                       \
        return ip_write32(IP_LOG_SITE, access, {offset, #name}, value);     \
    }
#define CSCTI_DEFINE_READ_WRITE(name, offset) CSCTI_DEFINE_READ(name, offset) CSCTI_DEFINE_WRITE(name, offset)
#define CSCTI_DEFINE_ENABLE_FAMILY(prefix, base)            \
    CSCTI_DEFINE_READ_WRITE(prefix##0, base + 0x00)         \
    CSCTI_DEFINE_READ_WRITE(prefix##1, base + 0x04)         \
    CSCTI_DEFINE_READ_WRITE(prefix##2, base + 0x08)         \
    CSCTI_DEFINE_READ_WRITE(prefix##3, base + 0x0C)         \
    CSCTI_DEFINE_READ_WRITE(prefix##4, base + 0x10)         \
    CSCTI_DEFINE_READ_WRITE(prefix##5, base + 0x14)         \
    CSCTI_DEFINE_READ_WRITE(prefix##6, base + 0x18)         \
    CSCTI_DEFINE_READ_WRITE(prefix##7, base + 0x1C)

CSCTI_DEFINE_READ_WRITE(CTICONTROL, 0x000)
CSCTI_DEFINE_WRITE(CTIINTACK, 0x010)
CSCTI_DEFINE_ENABLE_FAMILY(CTIINEN, 0x020)
CSCTI_DEFINE_ENABLE_FAMILY(CTIOUTEN, 0x0A0)
CSCTI_DEFINE_READ(CTITRIGINSTATUS, 0x130)
CSCTI_DEFINE_READ(CTITRIGOUTSTATUS, 0x134)
CSCTI_DEFINE_READ(CTICHINSTATUS, 0x138)
CSCTI_DEFINE_READ(CTICHOUTSTATUS, 0x13C)
CSCTI_DEFINE_READ(LOCKSTATUS, 0xFB4)
CSCTI_DEFINE_READ(DEVID, 0xFC8)
CSCTI_DEFINE_READ(DEVTYPE, 0xFCC)

int CSCTI_WRITE_LOCKACCESS(const IpTargetAccess_t* access)
{
    return ip_write32(IP_LOG_SITE, access, {0xFB0, "LOCKACCESS"}, kCoreSightLockKey);
}
