#include "tpiu_access.h"

#include "ip_access.h"
#include "ip_unit_steps.h"

namespace {

constexpr IpRegister_t kSupportedPortSizes = {0x000, "Supported_Port_Sizes"};
constexpr IpRegister_t kCurrentPortSize = {0x004, "Current_port_size"};
constexpr IpRegister_t kSppr = {0x0F0, "Selected Pin Protocol"};
constexpr IpRegister_t kSupportedTriggerModes = {0x100, "Supported_trigger_modes"};
constexpr IpRegister_t kTriggerCounterValue = {0x104, "Tigger_counter_value"};
constexpr IpRegister_t kTriggerMultiplier = {0x108, "Trigger_multiplier"};
constexpr IpRegister_t kSupportedTestModes = {0x200, "Supportecd_test_pattern_modes"};
constexpr IpRegister_t kTestMode = {0x204, "Current_test_pattern_mode"};
constexpr IpRegister_t kTestRepeat = {0x208, "TPRCR"};
constexpr IpRegister_t kFfsr = {0x300, "FFSR"};
constexpr IpRegister_t kFfcr = {0x304, "FFCR"};
constexpr IpRegister_t kFscr = {0x308, "FSCR"};
constexpr IpRegister_t kExtCtlOutPort = {0x404, "EXTCTL_Out_Port"};
constexpr IpRegister_t kLockAcc = {0xFB0, "LAR"};
constexpr IpRegister_t kLockStat = {0xFB4, "LSR"};
constexpr IpRegister_t kDevId = {0xFC8, "DEVID"};
constexpr IpRegister_t kDevType = {0xFCC, "DEVTYPE"};
constexpr IpRegister_t kPeriphId0 = {0xFE0, "PIDR0"};
constexpr IpRegister_t kPeriphId1 = {0xFE4, "PIDR1"};

}  // namespace

int TPIU_READ_SUPPORTED_PORT_SIZES(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kSupportedPortSizes, value);
}

int TPIU_WRITE_CURRENT_PORT_SIZE(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kCurrentPortSize, value);
}

int TPIU_WRITE_SPPR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kSppr, value);
}

int TPIU_READ_SUPPORTED_TRIGGER_MODES(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kSupportedTriggerModes, value);
}

int TPIU_WRITE_TRIGGER_COUNTER_VALUE(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kTriggerCounterValue, value);
}

int TPIU_WRITE_TRIGGER_MULTIPLIER(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kTriggerMultiplier, value);
}

int TPIU_READ_SUPPORTED_TEST_MODES(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kSupportedTestModes, value);
}

int TPIU_WRITE_TEST_MODE(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kTestMode, value);
}

int TPIU_WRITE_TEST_REPEAT(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kTestRepeat, value);
}

int TPIU_READ_FFSR(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kFfsr, value);
}

int TPIU_READ_FFCR(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kFfcr, value);
}

int TPIU_WRITE_FFCR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFfcr, value);
}

int TPIU_WRITE_FSCR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kFscr, value);
}

int TPIU_WRITE_EXTCTL_OUT_PORT(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kExtCtlOutPort, value);
}

int TPIU_WRITE_LOCKACC(const IpTargetAccess_t* access)
{
    return ip_write32(IP_LOG_SITE, access, kLockAcc, kCoreSightLockKey);
}

int TPIU_READ_LOCKSTAT(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kLockStat, value);
}

int TPIU_READ_DEVID(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kDevId, value);
}

int TPIU_READ_DEVTYPE(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kDevType, value);
}

int TPIU_READ_PERIPHID0(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kPeriphId0, value);
}

int TPIU_READ_PERIPHID1(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kPeriphId1, value);
}
