/*
 * Programs and reads the export clock divider of two SoCs and maps a device id to the row with the
 * fitting routines, factor range and register base. The register fields hold factor - 1. A set
 * routine passes its register accesses as a lambda to cv3_program_in_partition and reads the
 * register back, so its result tells whether the divider holds the value, not merely whether a
 * write was sent.
 */
#include "cv3_export_clock_internal.h"

#include "corvane3_ids.h"
#include "ip_access.h"
#include "ip_driver.h"
#include "ip_identity.h"
#include "ip_unit_steps.h"
#include "soc_cell.h"

namespace {

using EvxTrace::Corvane3::kMoraineDeviceId;
using EvxTrace::Corvane3::kVell2DeviceId;

// moraine: DEBUG_CLKSEL holds the divider value (factor - 1) in bits 20:8;
// bit 16 selects the divided clock.
constexpr IpRegister_t kDebugClkSel = {0x8038, "DEBUG_CLKSEL"};
constexpr Cv3Partition_t kLock2 = {
    {{0x9008, "LOCK2_KICK0", kLock2UnlockValues[0]}, {0x900C, "LOCK2_KICK1", kLock2UnlockValues[1]}}};
constexpr unsigned kClkSelShift = 8;
constexpr uint32_t kClkSelDivider = 0x1FFF;
constexpr uint32_t kClkSelDivided = 0x10000;

// vell2: PLL2_HSDIV3_CTRL holds the divider value in bits 6:0; a write with
// bit 15 set makes the divider take it.
constexpr IpRegister_t kPll2HsDiv3Ctrl = {0x208C, "PLL2_HSDIV3_CTRL"};
constexpr Cv3Partition_t kPll2 = {
    {{0x2010, "PLL2_LOCKKEY0", kPll2UnlockValues[0]}, {0x2014, "PLL2_LOCKKEY1", kPll2UnlockValues[1]}}};
constexpr uint32_t kHsDivDivider = 0x7F;
constexpr uint32_t kHsDivSync = 0x8000;

int moraine_get_div_factor(const IpTargetAccess_t* access, uint32_t* factor)
{
    uint32_t clkSel = 0;
    const int result = ip_read32(IP_LOG_SITE, access, kDebugClkSel, &clkSel);
    if (result == kIpOk) {
        *factor = ((clkSel >> kClkSelShift) & kClkSelDivider) + 1;
    }
    return result;
}

// A failed write or read shows as a value that did not take.
int moraine_set_div_factor(const IpTargetAccess_t* access, uint32_t factor)
{
    // Taken outside the lambda, so that the accesses inside it share one site.
    const IpLogSite_t site = IP_LOG_SITE;
    return cv3_program_in_partition(site, access, cv3_partition_at(access->base, kLock2), [&] {
        // Factor 32 gives 31 << 8 = 0x1F00, and with the select bit 0x11F00. Factor 0 would wrap,
        // so the caller's range check has to come first.
        const uint32_t written = ((factor - 1) << kClkSelShift) | kClkSelDivided;
        // All ones cannot equal a divider value for factors 1 to 32, so a read that leaves this
        // untouched ends as kIpNotProgrammed.
        uint32_t read = 0xFFFFFFFF;
        ip_write32(site, access, kDebugClkSel, written);
        ip_read32(site, access, kDebugClkSel, &read);
        const uint32_t dividerBits = kClkSelDivider << kClkSelShift;
        return (written & dividerBits) == (read & dividerBits) ? kIpOk : kIpNotProgrammed;
    });
}

// Leaves factor as it was when the read fails. A field of 5 is reported as factor 6.
int vell2_get_div_factor(const IpTargetAccess_t* access, uint32_t* factor)
{
    uint32_t control = 0;
    const int result = ip_read32(IP_LOG_SITE, access, kPll2HsDiv3Ctrl, &control);
    if (result == kIpOk) {
        *factor = (control & kHsDivDivider) + 1;
    }
    return result;
}

int vell2_set_div_factor(const IpTargetAccess_t* access, uint32_t factor)
{
    const IpLogSite_t site = IP_LOG_SITE;
    return cv3_program_in_partition(site, access, cv3_partition_at(access->base, kPll2), [&] {
        const uint32_t divider = (factor - 1) & kHsDivDivider;
        // Zero would stand for factor 1. The row's minimum is 6, so the smallest divider written
        // is 5 and a read that stores nothing cannot pass the comparison below.
        uint32_t read = 0;
        ip_write32(site, access, kPll2HsDiv3Ctrl, divider);
        // The same divider goes out twice, first with bit 15 clear and then with it set, so the
        // value is already in the register when the divider is told to take it.
        ip_write32(site, access, kPll2HsDiv3Ctrl, divider | kHsDivSync);
        ip_read32(site, access, kPll2HsDiv3Ctrl, &read);
        // Compares bits 6:0 only, so the state in which bit 15 reads back does not matter.
        return (read & kHsDivDivider) == divider ? kIpOk : kIpNotProgrammed;
    });
}

// soc, set, get, min, max, register base
constexpr ExportClockSoc_t kSocs[] = {
    {kMoraineDeviceId, moraine_set_div_factor, moraine_get_div_factor, 1, 32, 0x100000},
    {kVell2DeviceId, vell2_set_div_factor, vell2_get_div_factor, 6, 32, 0x680000},
};

}  // namespace

// Ids that differ only in bits 31:28 find the same row; the tests open moraine with 0, 1 and 0xF
// there.
const ExportClockSoc_t* cv3_export_clock_find_soc(uint32_t deviceId)
{
    return soc_cell_find(kSocs, deviceId);
}
