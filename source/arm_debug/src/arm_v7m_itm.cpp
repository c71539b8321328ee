/*
 * Prepares an ITM for use, then programs its trace bus id, stimulus ports and timestamps through
 * register ids that the constructor maps to offsets from the unit's base. Preparation turns trace
 * on before it touches the lock, and the flag it sets on success lets set_trace_id skip it from
 * then on. The two program_ methods do not look at that flag and expect a prepared unit. ITM_TCR
 * is shared by set_trace_id and program_timestamps, so both read it first and keep the bits they
 * do not own. A failing access ends the operation with its code and leaves earlier writes in
 * place.
 */
#include "arm_v7m_itm.h"

#include <stdexcept>
#include <string>

#include "arm_debug_results.h"

namespace {

constexpr uint32_t kItmResourceType = 6;

constexpr uint32_t kTraceControlId = arm_itm_base::trace_control_register;
constexpr uint32_t kTracePrivilegeId = 1;
constexpr uint32_t kLockStatusId = 2;
constexpr uint32_t kLockAccessId = 3;
// Ids 4 to 11 belong to ITM_TER0 to ITM_TER7, so a further register needs an id from 12 up.
constexpr uint32_t kTraceEnable0Id = 4;
constexpr uint32_t kTraceEnableRegisters = 8;

// The Debug Exception and Monitor Control Register, seen from the ITM base.
constexpr uint32_t kDemcrOffset = 0xEDFC;

// ITM_LSR: a lock is present (bit 0) and locked (bit 1).
constexpr uint32_t kLockedStatus = 3;
constexpr uint32_t kUnlockKey = 0xC5ACCE55;

// ITM_TCR
constexpr uint32_t kItmEnable = arm_itm_base::itm_enable;
constexpr uint32_t kLocalTimestampEnable = 1u << 1;
constexpr uint32_t kForwardDwt = 1u << 3;
constexpr uint32_t kPrescalerShift = 8;
constexpr uint32_t kGlobalFrequencyShift = 10;
// The prescaler (9:8) and the global frequency (11:10) together.
constexpr uint32_t kTimestampBits = 0xFu << 8;
constexpr uint32_t kTraceBusIdShift = 16;
constexpr uint32_t kTraceBusIdBits = 0x7Fu << kTraceBusIdShift;
// The field could hold 0 to 127, but CoreSight reserves 0 and 112 upwards.
constexpr uint32_t kFirstTraceBusId = 1;
constexpr uint32_t kLastTraceBusId = 111;

}  // namespace

arm_itm_base::arm_itm_base(TargetAccess_t* target_access, uint32_t itm_type, uint64_t base_address)
    : arm_mapped_resource(target_access, kItmResourceType, false, base_address), itm_type(itm_type)
{
    map_register(kTraceControlId, "ITM_TCR", 0xE80);
    map_register(kTracePrivilegeId, "ITM_TPR", 0xE40);
    map_register(kLockStatusId, "ITM_LSR", 0xFB4);
    map_register(kLockAccessId, "ITM_LAR", 0xFB0);
    for (uint32_t port_word = 0; port_word < kTraceEnableRegisters; ++port_word) {
        // ITM_TER0 is at 0xE00 and ITM_TER7 at 0xE1C.
        map_register(kTraceEnable0Id + port_word, "ITM_TER" + std::to_string(port_word), 0xE00 + 4 * port_word);
    }
}

int arm_itm_base::unlock()
{
    uint32_t status = 0;
    if (const int result = read_register(kLockStatusId, &status)) {
        return result;
    }
    // Status 1 (lock present but open) and 0 (no lock) leave the key unwritten.
    if ((status & kLockedStatus) == kLockedStatus) {
        return write_register(kLockAccessId, kUnlockKey);
    }
    return ARM_DEBUG_OK;
}

int arm_itm_base::prepare()
{
    // TRCENA gates the ITM, so it is set before the lock status is read.
    if (const int result = arm_enable_trace(*this, kDemcrOffset)) {
        return result;
    }
    // Twice: the second unlock finds the lock open unless the first key did
    // not take.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const int result = unlock()) {
            return result;
        }
    }
    // An earlier return leaves the flag as it was: a failed repeat on a prepared ITM does not
    // clear it.
    prepared = true;
    return ARM_DEBUG_OK;
}

int arm_itm_base::set_trace_id(uint32_t trace_id)
{
    // Checked before prepare(), so a bad id causes no target access.
    if (trace_id < kFirstTraceBusId || trace_id > kLastTraceBusId) {
        return ARM_DEBUG_BAD_PARAMETER;
    }
    if (!prepared) {
        if (const int result = prepare()) {
            return result;
        }
    }
    uint32_t control = 0;
    if (const int result = read_register(kTraceControlId, &control)) {
        return result;
    }
    if ((control & kTraceBusIdBits) >> kTraceBusIdShift == trace_id) {
        return ARM_DEBUG_OK;
    }
    // The id changes only while the ITM is disabled.
    const bool enabled = (control & kItmEnable) != 0;
    if (enabled) {
        if (const int result = write_register(kTraceControlId, control & ~kItmEnable)) {
            return result;
        }
    }
    // With 0x00050009 read and trace id 3 asked for, this gives 0x00030008: new id, forwarding
    // kept, still disabled. The return below adds bit 0 only if the ITM was enabled at the start.
    const uint32_t changed = (control & ~(kTraceBusIdBits | kItmEnable)) | trace_id << kTraceBusIdShift;
    if (const int result = write_register(kTraceControlId, changed)) {
        return result;
    }
    return enabled ? write_register(kTraceControlId, changed | kItmEnable) : ARM_DEBUG_OK;
}

int arm_itm_base::program_stimulus_ports(const arm_debug_v7m_itm_control_t* control)
{
    if (control == nullptr) {
        throw std::invalid_argument("arm_debug_v7m_itm_control_t is NULL");
    }
    if (const int result = write_register(kTracePrivilegeId, control->privilege)) {
        return result;
    }
    // A failure part way leaves the words before it already changed.
    for (uint32_t port_word = 0; port_word < kTraceEnableRegisters; ++port_word) {
        if (const int result = write_register(kTraceEnable0Id + port_word, control->enables[port_word])) {
            return result;
        }
    }
    return ARM_DEBUG_OK;
}

int arm_itm_base::program_timestamps(const arm_debug_v7m_itm_timestamp_t* timestamps)
{
    if (timestamps == nullptr) {
        throw std::invalid_argument("arm_debug_v7m_itm_timestamp_t is NULL");
    }
    uint32_t control = 0;
    if (const int result = read_register(kTraceControlId, &control)) {
        return result;
    }
    control &= ~(kTimestampBits | kForwardDwt | kLocalTimestampEnable);
    // Frequency 2, prescaler 1 and both flags give 0x90A. Both numbers are cut to two bits, so a
    // frequency of 5 is written as 1 and cannot reach the neighbouring fields.
    control |= (timestamps->frequency & 3) << kGlobalFrequencyShift | (timestamps->prescaler & 3) << kPrescalerShift |
               (timestamps->forward_dwt ? kForwardDwt : 0) | (timestamps->local_timestamps ? kLocalTimestampEnable : 0);
    return write_register(kTraceControlId, control);
}

arm_v7m_itm::arm_v7m_itm(TargetAccess_t* target_access, uint32_t itm_type, uint64_t base_address)
    : arm_itm_base(target_access, itm_type, base_address)
{
    // A failure leaves the ITM unprepared for set_trace_id to retry.
    prepare();
}

arm_v8m_itm::arm_v8m_itm(TargetAccess_t* target_access, uint32_t itm_type, uint64_t base_address)
    : arm_itm_base(target_access, itm_type, base_address)
{
}
