#include "cscti.h"

#include <cstdlib>

#include "cscti_access.h"
#include "ip_driver.h"
#include "ip_unit_steps.h"

struct cscti_state {
    uint32_t tag;
    IpTargetAccess_t access;
    uint32_t channels;
    uint32_t triggers;
};

namespace {

// Cross-trigger component: major type 4, sub-type 1; also the tag.
constexpr uint32_t kCsCtiDevType = 0x14;
constexpr uint32_t kCsCtiTag = kCsCtiDevType;
constexpr uint32_t kChannelShift = 16;
constexpr uint32_t kChannelBits = 0xF;
constexpr uint32_t kTriggerShift = 8;
constexpr uint32_t kTriggerBits = 0xFF;
// The enable registers the driver knows, whatever DEVID counts.
constexpr uint32_t kEnableRegisters = 8;
constexpr uint32_t kGlobalEnable = 1;

constexpr IpCoreSightLock_t kLock = {CSCTI_READ_LOCKSTATUS, CSCTI_WRITE_LOCKACCESS};

struct EnableRegister_t {
    IpReadAccessor_t read;
    IpWriteAccessor_t write;
};

#define CSCTI_ENABLE_ROW(name) {CSCTI_READ_##name, CSCTI_WRITE_##name},
constexpr EnableRegister_t kInputEnables[kEnableRegisters] = {
    CSCTI_FOR_EACH_ENABLE_INDEX(CSCTI_ENABLE_ROW, CTIINEN)};
constexpr EnableRegister_t kOutputEnables[kEnableRegisters] = {
    CSCTI_FOR_EACH_ENABLE_INDEX(CSCTI_ENABLE_ROW, CTIOUTEN)};
#undef CSCTI_ENABLE_ROW

// The mapping change that enable and disable share: the channel's bit set
// or cleared in the trigger's enable register of that direction.
int ChangeMapping(cscti_state* handle, uint32_t channel, uint32_t direction, uint32_t trigger, bool set)
{
    if (!ip_handle_is(handle, kCsCtiTag)) {
        return kIpBadParameter;
    }
    if (channel >= handle->channels) {
        return kCsCtiBadChannel;
    }
    const EnableRegister_t* table = direction == kCsCtiTriggerInToChannel    ? kInputEnables
                                    : direction == kCsCtiChannelToTriggerOut ? kOutputEnables
                                                                             : nullptr;
    if (table == nullptr) {
        return kIpOk;
    }
    if (trigger >= kEnableRegisters) {
        return kCsCtiBadTrigger;
    }
    uint32_t value = 0;
    const int result = table[trigger].read(&handle->access, &value);
    if (result != kIpOk) {
        return result;
    }
    const uint32_t bit = 1u << channel;
    return table[trigger].write(&handle->access, set ? (value | bit) : (value & ~bit));
}

// One bit of a status register, the index checked against count as an
// unsigned index > count - 1 (so a count of 0 admits every index).
int QueryStatus(cscti_state* handle, uint32_t index, bool* active, IpReadAccessor_t readStatus, bool isTrigger)
{
    if (!ip_handle_is(handle, kCsCtiTag) || active == nullptr) {
        return kIpBadParameter;
    }
    const uint32_t count = isTrigger ? handle->triggers : handle->channels;
    if (index > count - 1) {
        return isTrigger ? kCsCtiBadTrigger : kCsCtiBadChannel;
    }
    *active = false;
    uint32_t value = 0;
    const int result = readStatus(&handle->access, &value);
    if (result != kIpOk) {
        return result;
    }
    *active = index < 32 && ((value >> index) & 1u) != 0;
    return kIpOk;
}

}  // namespace

int CSCTI_open(IpTargetAccess_t* const* access, cscti_state** handle, uint32_t* channels, uint32_t* triggers)
{
    IP_LOG_ENTRY();
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* record = *access;
    int result = ip_coresight_unlock_and_check_type(record, kLock, CSCTI_READ_DEVTYPE, kCsCtiDevType);
    if (result != kIpOk) {
        return result;
    }
    uint32_t devId = 0;
    if ((result = CSCTI_READ_DEVID(record, &devId)) != kIpOk) {
        return result;
    }
    auto* state = static_cast<cscti_state*>(std::malloc(sizeof(cscti_state)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {kCsCtiTag, *record, (devId >> kChannelShift) & kChannelBits, (devId >> kTriggerShift) & kTriggerBits};
    if (channels != nullptr) {
        *channels = state->channels;
    }
    if (triggers != nullptr) {
        *triggers = state->triggers;
    }
    *handle = state;
    return kIpOk;
}

int CSCTI_enable(cscti_state* handle, uint32_t channel, uint32_t direction, uint32_t trigger)
{
    IP_LOG_ENTRY();
    const int result = ChangeMapping(handle, channel, direction, trigger, true);
    if (result != kIpOk) {
        return result;
    }
    return CSCTI_WRITE_CTICONTROL(&handle->access, kGlobalEnable);
}

int CSCTI_disable(cscti_state* handle, uint32_t channel, uint32_t direction, uint32_t trigger)
{
    IP_LOG_ENTRY();
    return ChangeMapping(handle, channel, direction, trigger, false);
}

int CSCTI_ack_trigger(cscti_state* handle, uint32_t channel, uint32_t trigger)
{
    if (!ip_handle_is(handle, kCsCtiTag)) {
        return kIpBadParameter;
    }
    if (channel >= handle->channels) {
        return kCsCtiBadChannel;
    }
    if (trigger >= handle->triggers || trigger >= 32) {
        return kCsCtiBadTrigger;
    }
    return CSCTI_WRITE_CTIINTACK(&handle->access, 1u << trigger);
}

int CSCTI_read_registers(cscti_state* handle, uint32_t* words)
{
    if (!ip_handle_is(handle, kCsCtiTag) || words == nullptr) {
        return kIpBadParameter;
    }
    int result = CSCTI_READ_CTICONTROL(&handle->access, &words[0]);
    for (uint32_t i = 0; result == kIpOk && i < kEnableRegisters; ++i) {
        result = kInputEnables[i].read(&handle->access, &words[1 + i]);
    }
    for (uint32_t i = 0; result == kIpOk && i < kEnableRegisters; ++i) {
        result = kOutputEnables[i].read(&handle->access, &words[1 + kEnableRegisters + i]);
    }
    return result;
}

int CSCTI_is_trigger_in_active(cscti_state* handle, uint32_t index, bool* active)
{
    return QueryStatus(handle, index, active, CSCTI_READ_CTITRIGINSTATUS, true);
}

int CSCTI_is_trigger_out_active(cscti_state* handle, uint32_t index, bool* active)
{
    return QueryStatus(handle, index, active, CSCTI_READ_CTITRIGOUTSTATUS, true);
}

int CSCTI_is_channel_in_active(cscti_state* handle, uint32_t index, bool* active)
{
    return QueryStatus(handle, index, active, CSCTI_READ_CTICHINSTATUS, false);
}

int CSCTI_is_channel_out_active(cscti_state* handle, uint32_t index, bool* active)
{
    return QueryStatus(handle, index, active, CSCTI_READ_CTICHOUTSTATUS, false);
}

int CSCTI_close(cscti_state* handle)
{
    IP_LOG_ENTRY();
    ip_close_tagged(handle, kCsCtiTag);
    return kIpOk;
}
