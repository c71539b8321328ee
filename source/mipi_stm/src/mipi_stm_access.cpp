/*
 * Maps each register of the module to an offset and a trace name, and gives each direction in use
 * its own thin function over ip_read32 or ip_write32. The functions hold no state and check no
 * values; they pass the shared helper's result straight back, which lets the driver chain them and
 * stop at the first code that is not kIpOk. Masks, order and meaning of the words are left to the
 * caller.
 */
#include "mipi_stm_access.h"

#include "ip_access.h"

namespace {

// {offset, name in the access trace}
constexpr IpRegister_t kRevision = {0x000, "STM_REVISION"};
constexpr IpRegister_t kSysStat = {0x014, "STM_SYSSTAT"};
// Offsets are relative to the module's base address, which comes with the access record, so one
// table serves a module at any base.
constexpr IpRegister_t kSwmCtrl0 = {0x024, "STM_SWMCTRL0"};
constexpr IpRegister_t kSwmCtrl1 = {0x028, "STM_SWMCTRL1"};
constexpr IpRegister_t kSwmCtrl2 = {0x02C, "STM_SWMCTRL2"};
constexpr IpRegister_t kSwmCtrl3 = {0x030, "STM_SWMCTRL3"};
constexpr IpRegister_t kSwmCtrl4 = {0x034, "STM_SWMCTRL4"};
constexpr IpRegister_t kHwmCtrl = {0x038, "STM_HWMCTRL"};
constexpr IpRegister_t kPtiConfig = {0x03C, "STM_PTI_CONFIG"};
constexpr IpRegister_t kPtiCountD = {0x040, "STM_PTI_COUNTD"};
constexpr IpRegister_t kAtbConfig = {0x044, "STM_ATB_CONFIG"};
// Shares offset 0x048 with kAtbPointer. Two entries exist so that the trace shows a write as
// ATB_SYNC and a read as ATB_POINTER; merging them would lose that distinction.
constexpr IpRegister_t kAtbSync = {0x048, "STM_ATB_SYNC"};
constexpr IpRegister_t kAtbPointer = {0x048, "STM_ATB_POINTER"};
constexpr IpRegister_t kAtbId = {0x04C, "STM_ATB_ID"};
constexpr IpRegister_t kPid0 = {0xFE0, "STM_PID0"};
constexpr IpRegister_t kPid1 = {0xFE4, "STM_PID1"};

}  // namespace

// IP_LOG_SITE is expanded inside each accessor because the trace carries the accessor's own name;
// moving it into a common helper would change the traced names.
int MIPISTM_READ_STM_REVISION(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kRevision, value);
}

int MIPISTM_READ_STM_SYSSTAT(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kSysStat, value);
}

int MIPISTM_READ_STM_SWMCTRL0(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kSwmCtrl0, value);
}

// Writes the full word. A caller that wants to keep some bits has to read the register first, as
// disable and close do.
int MIPISTM_WRITE_STM_SWMCTRL0(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kSwmCtrl0, value);
}

int MIPISTM_WRITE_STM_SWMCTRL1(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kSwmCtrl1, value);
}

int MIPISTM_WRITE_STM_SWMCTRL2(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kSwmCtrl2, value);
}

int MIPISTM_WRITE_STM_SWMCTRL3(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kSwmCtrl3, value);
}

int MIPISTM_WRITE_STM_SWMCTRL4(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kSwmCtrl4, value);
}

int MIPISTM_WRITE_STM_HWMCTRL(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kHwmCtrl, value);
}

int MIPISTM_WRITE_STM_PTI_CONFIG(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kPtiConfig, value);
}

int MIPISTM_WRITE_STM_PTI_COUNTD(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kPtiCountD, value);
}

int MIPISTM_WRITE_STM_ATB_CONFIG(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kAtbConfig, value);
}

int MIPISTM_WRITE_STM_ATB_SYNC(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kAtbSync, value);
}

// Does not return what MIPISTM_WRITE_STM_ATB_SYNC wrote, although the offset is the same, so the
// period cannot be checked by reading it back here.
int MIPISTM_READ_STM_ATB_POINTER(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kAtbPointer, value);
}

int MIPISTM_WRITE_STM_ATB_ID(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kAtbId, value);
}

int MIPISTM_READ_STM_PID0(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kPid0, value);
}

int MIPISTM_READ_STM_PID1(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kPid1, value);
}
