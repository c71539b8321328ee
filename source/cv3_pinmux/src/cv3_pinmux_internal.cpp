/*
 * Holds the pad tables of two SoCs and the one routine that programs either of them. The driver
 * finds a row by device id, builds its entries from the row's pad table and later calls the row's
 * routine with them. The routine works inside the unlocked partition, visits the reserved entries
 * in table order, and updates their save state in place, so the same array has to be passed on
 * each call.
 */
#include "cv3_pinmux_internal.h"

#include "corvane3_ids.h"
#include "ip_access.h"
#include "ip_driver.h"
#include "ip_identity.h"
#include "ip_unit_steps.h"
#include "soc_cell.h"

namespace {

using EvxTrace::Corvane3::kMoraineDeviceId;
using EvxTrace::Corvane3::kVell2DeviceId;

// The partition of the pad configuration registers.
constexpr Cv3Partition_t kLock7 = {
    {{0x1D008, "LOCK7_KICK0", kLock7UnlockValues[0]}, {0x1D00C, "LOCK7_KICK1", kLock7UnlockValues[1]}}};

// function, pad, register, offset, trace mux mode
constexpr PinDescriptor_t kMorainePads[kPinmuxPads] = {
    { 0, "PRG2_PRU0GPO0",    "SOC_PADCONFIG_30",    0x1C078, 4},
    { 1, "PRG2_PRU0GPO1",    "SOC_PADCONFIG_31",    0x1C07C, 4},
    { 2, "PRG2_PRU0GPO2",    "SOC_PADCONFIG_32",    0x1C080, 4},
    { 3, "PRG2_PRU0GPO3",    "SOC_PADCONFIG_33",    0x1C084, 4},
    { 4, "PRG2_PRU0GPO4",    "SOC_PADCONFIG_34",    0x1C088, 4},
    { 5, "PRG2_PRU0GPO5",    "SOC_PADCONFIG_35",    0x1C08C, 4},
    { 6, "PRG2_PRU0GPO6",    "SOC_PADCONFIG_36",    0x1C090, 4},
    { 7, "PRG2_PRU0GPO7",    "SOC_PADCONFIG_37",    0x1C094, 4},
    { 8, "PRG2_PRU0GPO8",    "SOC_PADCONFIG_38",    0x1C098, 4},
    { 9, "PRG2_PRU0GPO9",    "SOC_PADCONFIG_39",    0x1C09C, 4},
    {10, "PRG2_PRU0GPO10",   "SOC_PADCONFIG_40",    0x1C0A0, 4},
    {11, "PRG2_PRU0GPO11",   "SOC_PADCONFIG_41",    0x1C0A4, 4},
    {12, "PRG2_PRU0GPO16",   "SOC_PADCONFIG_42",    0x1C0A8, 4},
    {13, "PRG2_PRU1GPO0",    "SOC_PADCONFIG_43",    0x1C0AC, 4},
    {14, "PRG2_PRU1GPO1",    "SOC_PADCONFIG_44",    0x1C0B0, 4},
    {15, "PRG2_PRU1GPO2",    "SOC_PADCONFIG_45",    0x1C0B4, 4},
    {16, "PRG2_PRU1GPO3",    "SOC_PADCONFIG_46",    0x1C0B8, 4},
    {17, "PRG2_PRU1GPO4",    "SOC_PADCONFIG_47",    0x1C0BC, 4},
    {18, "PRG2_PRU1GPO5",    "SOC_PADCONFIG_48",    0x1C0C0, 4},
    {19, "PRG2_PRU1GPO6",    "SOC_PADCONFIG_49",    0x1C0C4, 4},
    {20, "PRG2_PRU1GPO7",    "SOC_PADCONFIG_50",    0x1C0C8, 4},
    {21, "PRG2_PRU1GPO8",    "SOC_PADCONFIG_51",    0x1C0CC, 4},
    {22, "PRG2_PRU1GPO9",    "SOC_PADCONFIG_52",    0x1C0D0, 4},
    {23, "PRG2_PRU1GPO10",   "SOC_PADCONFIG_53",    0x1C0D4, 4},
    {24, "PRG2_PRU1GPO11",   "SOC_PADCONFIG_54",    0x1C0D8, 4},
    {25, "PRG2_PRU1GPO16",   "SOC_PADCONFIG_55",    0x1C0DC, 4},
};

// The register number gives the offset in both tables: 0x1C000 + 4 * number, so SOC_PADCONFIG_86
// sits at 0x1C158 and SOC_PADCONFIG_111 at 0x1C1BC. All 26 rows must be present: a missing one
// would be zero-filled, with null names and function id 0.
constexpr PinDescriptor_t kVell2Pads[kPinmuxPads] = {
    { 0, "RGMII5_TX_CTL",    "SOC_PADCONFIG_86",    0x1C158, 5},
    { 1, "RGMII5_RX_CTL",    "SOC_PADCONFIG_87",    0x1C15C, 5},
    { 2, "RGMII5_TD3",       "SOC_PADCONFIG_88",    0x1C160, 5},
    { 3, "RGMII5_TD2",       "SOC_PADCONFIG_89",    0x1C164, 5},
    { 4, "RGMII5_TD1",       "SOC_PADCONFIG_90",    0x1C168, 5},
    { 5, "RGMII5_TD0",       "SOC_PADCONFIG_91",    0x1C16C, 5},
    { 6, "RGMII5_TXC",       "SOC_PADCONFIG_92",    0x1C170, 5},
    { 7, "RGMII5_RXC",       "SOC_PADCONFIG_93",    0x1C174, 5},
    { 8, "RGMII5_RD3",       "SOC_PADCONFIG_94",    0x1C178, 5},
    { 9, "RGMII5_RD2",       "SOC_PADCONFIG_95",    0x1C17C, 5},
    {10, "RGMII5_RD1",       "SOC_PADCONFIG_96",    0x1C180, 5},
    {11, "RGMII5_RD0",       "SOC_PADCONFIG_97",    0x1C184, 5},
    {12, "RGMII6_TX_CTL",    "SOC_PADCONFIG_98",    0x1C188, 5},
    {13, "RGMII6_RX_CTL",    "SOC_PADCONFIG_99",    0x1C18C, 5},
    {14, "RGMII6_TD3",       "SOC_PADCONFIG_100",   0x1C190, 5},
    {15, "RGMII6_TD2",       "SOC_PADCONFIG_101",   0x1C194, 5},
    {16, "RGMII6_TD1",       "SOC_PADCONFIG_102",   0x1C198, 5},
    {17, "RGMII6_TD0",       "SOC_PADCONFIG_103",   0x1C19C, 5},
    {18, "RGMII6_TXC",       "SOC_PADCONFIG_104",   0x1C1A0, 5},
    {19, "RGMII6_RXC",       "SOC_PADCONFIG_105",   0x1C1A4, 5},
    {20, "RGMII6_RD3",       "SOC_PADCONFIG_106",   0x1C1A8, 5},
    {21, "RGMII6_RD2",       "SOC_PADCONFIG_107",   0x1C1AC, 5},
    {22, "RGMII6_RD1",       "SOC_PADCONFIG_108",   0x1C1B0, 5},
    {23, "RGMII6_RD0",       "SOC_PADCONFIG_109",   0x1C1B4, 5},
    {24, "MDIO0_MDIO",       "SOC_PADCONFIG_110",   0x1C1B8, 5},
    {25, "MDIO0_MDC",        "SOC_PADCONFIG_111",   0x1C1BC, 5},
};

// The whole register is written: the mux mode, every other pad field 0.
// Single accesses that fail are not reported; the unlock's result is.
int cv3_m4_pinmux_programming_function(const IpTargetAccess_t* access, PinEntry_t (&pins)[kPinmuxPads])
{
    const IpLogSite_t site = IP_LOG_SITE;
    // The lambda does not run when the partition stays locked, so no pad is read or written and a
    // pending save stays pending. It captures the entries by reference, which is how the saved
    // values reach the driver's block.
    return cv3_program_in_partition(site, access, cv3_partition_at(access->base, kLock7), [&] {
        for (PinEntry_t& pin : pins) {
            // Unreserved pads are neither read nor written, so they keep whatever use they had.
            if (!pin.reserved) {
                continue;
            }
            const IpRegister_t pad = {pin.descriptor->offset, pin.descriptor->padConfigRegister};
            // The read has to come before the first write and must not be repeated. A pad that
            // held 0x08214007 holds 4 once programmed; saving again at the next program would keep
            // that 4 as the original and lose the real one.
            if (pin.savePending) {
                uint32_t saved = 0;
                ip_read32(site, access, pad, &saved);
                pin.savedValue = saved;
                pin.savePending = false;
            }
            // One write serves both directions: value is the mux mode after a reserve and the full
            // saved word after an unreserve. A restored pad stays reserved, so later programs
            // write its old value again.
            ip_write32(site, access, pad, pin.value);
        }
        return kIpOk;
    });
}

// soc, pads, register base, programming routine
constexpr PinmuxSoc_t kSocs[] = {
    {kMoraineDeviceId, &kMorainePads, 0x100000, cv3_m4_pinmux_programming_function},
    {kVell2DeviceId, &kVell2Pads, 0x100000, cv3_m4_pinmux_programming_function},
};

}  // namespace

// The two rows differ in their pad tables only; base and routine are the same. Null means an
// unknown SoC, which the driver turns into kIpIdentityMismatch.
const PinmuxSoc_t* cv3_pinmux_find_soc(uint32_t deviceId)
{
    return soc_cell_find(kSocs, deviceId);
}
