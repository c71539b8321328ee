/*
 * Adapts arm_etm_3p3 by overriding the steps in which this unit differs. The register table is the
 * base class's rows without the ViewData ones, plus two OS lock rows that unlock_unit uses by
 * name. Trace options change only the ETMCR image here, with no access to the unit.
 */
#include "arm_ptm_1p1.h"

#include <cstring>
#include <iterator>
#include <stdexcept>

#include "arm_debug_results.h"

namespace {

// ETMOSLSR: the OS lock is locked (bit 1) and implemented (bit 0 or 3).
constexpr uint32_t kOsLockLocked = 1u << 1;
constexpr uint32_t kOsLockImplemented = 1u << 0 | 1u << 3;
// Any value but the lock key 0xC5ACCE55 opens the OS lock.
constexpr uint32_t kOsUnlockValue = 0x3A5331AA;

// The ETMCR bits that are not trace options.
constexpr uint32_t kNotOptionBits = 0x8FFF2E7F;

// ETMTECR1: exclude mode and the start/stop enable.
constexpr uint32_t kStartStopEnableBits = 1u << 24 | 1u << 25;

const char* const kViewDataRows[] = {"ETMVDEVR", "ETMVDCR1", "ETMVDCR2", "ETMVDCR3"};

const etm_register_descriptor_t kOsLockRows[] = {
    {"ETMOSLAR", 0x300, 0, 0},
    {"ETMOSLSR", 0x304, 0, 0},
};

bool is_view_data_row(const etm_register_descriptor_t& row)
{
    for (const char* name : kViewDataRows) {
        if (std::strcmp(row.name, name) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

arm_ptm_1p1::arm_ptm_1p1(TargetAccess_t* target_access, uint32_t etm_type, uint32_t trace_id,
                         uint64_t base_address)
    : arm_etm_3p3(target_access, etm_type, trace_id, base_address)
{
}

// The ETMv3.3 rows without ViewData, and the OS lock.
const std::vector<etm_register_descriptor_t>& arm_ptm_1p1::register_descriptors() const
{
    // Built once, on the first call, and shared by every object; the vector is never freed, so the
    // reference stays valid. The qualified base call below keeps the virtual call from coming back
    // here.
    static const std::vector<etm_register_descriptor_t>& kRegisters = *[this] {
        auto* rows = new std::vector<etm_register_descriptor_t>;
        for (const etm_register_descriptor_t& row : arm_etm_3p3::register_descriptors()) {
            if (!is_view_data_row(row)) {
                rows->push_back(row);
            }
        }
        rows->insert(rows->end(), std::begin(kOsLockRows), std::end(kOsLockRows));
        return rows;
    }();
    return kRegisters;
}

int arm_ptm_1p1::unlock_unit()
{
    if (const int result = arm_etm_3p3::unlock_unit()) {
        return result;
    }
    uint32_t status = 0;
    if (const int result = read_unit_register("ETMOSLSR", &status)) {
        return result;
    }
    // Both tests must hold: status 0x3 or 0xA leads to the write, while 0x2 (locked, not
    // implemented) and 0x1 (not locked) return success without one.
    if ((status & kOsLockLocked) != 0 && (status & kOsLockImplemented) != 0) {
        return write_unit_register("ETMOSLAR", kOsUnlockValue);
    }
    return ARM_DEBUG_OK;
}

void arm_ptm_1p1::set_trace_options(uint32_t options)
{
    if ((options & return_stack) != 0 && (options & branch_broadcast) != 0) {
        throw std::invalid_argument("Return stack tracing cannot be combined with branch broadcast");
    }
    // The mask's complement is 0x7000D180, bits 7, 8, 12, 14, 15 and 28 to 30, so options left out
    // of the argument are switched off. The argument is ORed in as it is, so it must hold option
    // bits only.
    etm_register_t& control = control_record();
    control.value = (static_cast<uint32_t>(control.value) & kNotOptionBits) | options;
}

uint32_t arm_ptm_1p1::startstop_enable_bits() const
{
    return kStartStopEnableBits;
}

int arm_ptm_1p1::control_before_programming(uint32_t* control)
{
    return read_unit_register("ETMCR", control);
}

int arm_ptm_1p1::apply_default_trace_enable()
{
    return ARM_DEBUG_OK;
}
