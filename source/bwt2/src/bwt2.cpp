#include "bwt2.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bwt2_access.h"
#include "ip_driver.h"
#include "ip_identity.h"
#include "ip_unit_steps.h"

struct Bwt2Handle {
    uint32_t tag;
    IpTargetAccess_t access;
    // What the driver last wrote to, or read back from, PROBE_CNTL.
    uint32_t control;
    uint8_t noStatusCheck;
};

namespace {

constexpr uint32_t kBwt2Tag = 0xB7200000 | kBwt2ModuleId;

constexpr uint32_t kMinSamplePeriod = 4096;
constexpr uint32_t kMaxSamplePeriod = 16777215;
constexpr uint32_t kSamplePeriodShift = 10;

constexpr uint32_t kRunning = 0x1;
// The enable bit and bit 3, which is set together with it.
constexpr uint32_t kEnableBits = 0x9;
constexpr uint32_t kModeBits[3] = {0x0, 0x2, 0x4};
constexpr uint32_t kMasterGroupBits = 0x7;
constexpr uint32_t kMasterGroupShift = 12;
constexpr uint32_t kAddressRangeFlag = 0x80000000;

constexpr int kFilterWords = 4;

// The bits of one transaction attribute in the qualifier words: the field's
// bits from bit 0 up, `bits` at a time, go to `shift` of `word`.
struct AttributeSlice {
    uint8_t word;
    uint8_t shift;
    uint8_t bits;
};

// One attribute of the configuration (its fields are kBwt2AttributeFields'
// of the same index): whether configure refuses a field above its width,
// and its slices.
struct Attribute {
    bool limited;
    AttributeSlice slices[4];
};

// The hardware's layout of the four qualifier (and mask) words. Attributes
// 0, 2 and 3 are split across two words; the boolean attributes take bit 0
// of their field only and are never refused.
constexpr Attribute kAttributes[kBwt2AttributeCount] = {
    {true, {{0, 22, 2}, {0, 25, 3}, {0, 29, 3}, {1, 21, 4}}},
    {false, {{0, 28, 1}}},
    {true, {{2, 27, 5}, {0, 24, 1}}},
    {false, {{2, 20, 6}, {0, 20, 2}}},
    {true, {{0, 16, 4}}},
    {false, {{0, 15, 1}}},
    {false, {{0, 14, 1}}},
    {true, {{0, 12, 2}}},
    {true, {{0, 0, 12}}},
    {true, {{1, 28, 4}}},
    {true, {{1, 26, 2}}},
    {true, {{1, 19, 2}}},
    {true, {{1, 16, 3}}},
    {true, {{1, 13, 3}}},
    {true, {{1, 10, 3}}},
    {true, {{1, 0, 10}}},
    {true, {{2, 14, 6}}},
    {true, {{2, 12, 2}}},
    {false, {{2, 11, 1}}},
    {true, {{2, 8, 3}}},
    {true, {{2, 6, 2}}},
    {true, {{2, 4, 2}}},
    {true, {{2, 2, 2}}},
    {false, {{2, 1, 1}}},
    {false, {{2, 0, 1}}},
    {false, {{3, 28, 1}}},
    {true, {{3, 26, 2}}},
    {true, {{3, 22, 4}}},
    {true, {{3, 20, 2}}},
    {false, {{3, 12, 8}}},
    {true, {{3, 0, 12}}},
};

uint32_t Field(const Bwt2Config_t& config, int attribute, bool mask)
{
    const Bwt2AttributeField_t& field = kBwt2AttributeFields[attribute];
    const auto* bytes = reinterpret_cast<const unsigned char*>(&config) + (mask ? field.mask : field.value);
    if (field.size == sizeof(uint16_t)) {
        uint16_t wide = 0;
        std::memcpy(&wide, bytes, sizeof wide);
        return wide;
    }
    return *bytes;
}

uint32_t Width(const Attribute& attribute)
{
    uint32_t width = 0;
    for (const AttributeSlice& slice : attribute.slices) {
        width += slice.bits;
    }
    return width;
}

bool WithinLimits(const Bwt2Config_t& config)
{
    for (int index = 0; index < kBwt2AttributeCount; ++index) {
        const Attribute& attribute = kAttributes[index];
        if (!attribute.limited) {
            continue;
        }
        const uint32_t limit = (1u << Width(attribute)) - 1;
        if (Field(config, index, false) > limit || Field(config, index, true) > limit) {
            return false;
        }
    }
    return true;
}

// Each field enters its words cut to its width.
void Pack(const Bwt2Config_t& config, bool masks, uint32_t (&words)[kFilterWords])
{
    for (uint32_t& word : words) {
        word = 0;
    }
    for (int index = 0; index < kBwt2AttributeCount; ++index) {
        uint32_t field = Field(config, index, masks);
        for (const AttributeSlice& slice : kAttributes[index].slices) {
            if (slice.bits == 0) {
                break;
            }
            words[slice.word] |= (field & ((1u << slice.bits) - 1)) << slice.shift;
            field >>= slice.bits;
        }
    }
}

uint32_t LowMsbWord(const Bwt2Config_t& config)
{
    return config.addr_low_msb | (config.addr_range_flag != 0 ? kAddressRangeFlag : 0);
}

int verify_module_id(const IpTargetAccess_t* access)
{
    IP_LOG_ENTRY();
    return ip_verify_module_id(access, BWT2_READ_PROBE_ID, kBwt2ModuleId);
}

int claim_module(const IpTargetAccess_t* access)
{
    IP_LOG_ENTRY();
    return ip_claim_ownership(access, BWT2_READ_PROBE_OWN, BWT2_WRITE_PROBE_OWN);
}

// Writes the shadow, then unless told not to reads the control back and
// checks that the probe runs, or stands, as wanted.
int SetRunning(Bwt2Handle* handle, bool running)
{
    int result = BWT2_WRITE_PROBE_CNTL(&handle->access, handle->control);
    if (result != kIpOk || handle->noStatusCheck != 0) {
        return result;
    }
    uint32_t status = 0;
    if ((result = BWT2_READ_PROBE_CNTL(&handle->access, &handle->control)) != kIpOk ||
        (result = BWT2_READ_PROBE_STATUS(&handle->access, &status)) != kIpOk) {
        return result;
    }
    return ((status & kRunning) != 0) == running ? kIpOk : kIpNotProgrammed;
}

int WriteFilterWords(const IpTargetAccess_t* access, const uint32_t (&qualifiers)[kFilterWords],
                     const uint32_t (&masks)[kFilterWords])
{
    using Writer = int (*)(const IpTargetAccess_t*, uint32_t);
    const Writer writers[2 * kFilterWords] = {BWT2_WRITE_FILT_QUAL0, BWT2_WRITE_FILT_QUAL1, BWT2_WRITE_FILT_QUAL2,
                                              BWT2_WRITE_FILT_QUAL3, BWT2_WRITE_FILT_MASK0, BWT2_WRITE_FILT_MASK1,
                                              BWT2_WRITE_FILT_MASK2, BWT2_WRITE_FILT_MASK3};
    for (int index = 0; index < 2 * kFilterWords; ++index) {
        const uint32_t value = index < kFilterWords ? qualifiers[index] : masks[index - kFilterWords];
        const int result = writers[index](access, value);
        if (result != kIpOk) {
            return result;
        }
    }
    return kIpOk;
}

}  // namespace

int BWT2_open(IpTargetAccess_t* const* access, Bwt2Handle** handle)
{
    IP_LOG_ENTRY();
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* record = *access;
    int result = verify_module_id(record);
    if (result != kIpOk || (result = claim_module(record)) != kIpOk) {
        return result;
    }
    auto* state = static_cast<Bwt2Handle*>(std::malloc(sizeof(Bwt2Handle)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {kBwt2Tag, *record, 0, 0};
    *handle = state;
    return kIpOk;
}

int BWT2_configure(Bwt2Handle* handle, const Bwt2Config_t* config)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kBwt2Tag) || config == nullptr || config->sample_period < kMinSamplePeriod ||
        config->sample_period > kMaxSamplePeriod) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &handle->access;
    uint32_t status = 0;
    int result = BWT2_READ_PROBE_STATUS(access, &status);
    if (result != kIpOk) {
        return result;
    }
    if ((status & kRunning) != 0) {
        handle->control &= ~kRunning;
        if ((result = BWT2_WRITE_PROBE_CNTL(access, handle->control)) != kIpOk ||
            (result = BWT2_READ_PROBE_STATUS(access, &status)) != kIpOk) {
            return result;
        }
        if ((status & kRunning) != 0) {
            return kIpNotProgrammed;
        }
    }
    if ((result = BWT2_WRITE_PROBE_SAMP_PERIOD(access, config->sample_period >> kSamplePeriodShift)) != kIpOk) {
        return result;
    }
    handle->control = 0;
    if (config->mode >= sizeof kModeBits / sizeof kModeBits[0]) {
        return kIpBadParameter;
    }
    handle->control = kModeBits[config->mode] | (config->master_group & kMasterGroupBits) << kMasterGroupShift;
    if ((result = BWT2_WRITE_PROBE_CNTL(access, handle->control)) != kIpOk ||
        (result = BWT2_WRITE_FILT_ADDR_LOW_LSB(access, config->addr_low_lsb)) != kIpOk ||
        (result = BWT2_WRITE_FILT_ADDR_LOW_MSB(access, LowMsbWord(*config))) != kIpOk ||
        (result = BWT2_WRITE_FILT_ADDR_HIGH_LSB(access, config->addr_high_lsb)) != kIpOk ||
        (result = BWT2_WRITE_FILT_ADDR_HIGH_MSB(access, config->addr_high_msb)) != kIpOk) {
        return result;
    }
    // The address and control registers stay written when a limit is
    // exceeded.
    if (!WithinLimits(*config)) {
        return kIpBadParameter;
    }
    uint32_t qualifiers[kFilterWords];
    uint32_t masks[kFilterWords];
    Pack(*config, false, qualifiers);
    Pack(*config, true, masks);
    if ((result = WriteFilterWords(access, qualifiers, masks)) != kIpOk) {
        return result;
    }
    handle->noStatusCheck = config->no_status_check;
    return kIpOk;
}

int BWT2_enable(Bwt2Handle* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kBwt2Tag)) {
        return kIpBadParameter;
    }
    handle->control |= kEnableBits;
    return SetRunning(handle, true);
}

int BWT2_disable(Bwt2Handle* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kBwt2Tag)) {
        return kIpBadParameter;
    }
    handle->control &= ~kEnableBits;
    return SetRunning(handle, false);
}

int BWT2_close(Bwt2Handle* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kBwt2Tag)) {
        return kIpBadParameter;
    }
    ip_close_tagged(handle, kBwt2Tag);
    return kIpOk;
}

int BWT2_format_decode_info(const Bwt2Config_t* config, char* buffer, std::size_t size)
{
    if (config == nullptr || buffer == nullptr || size == 0) {
        return kIpBadParameter;
    }
    uint32_t qualifiers[kFilterWords];
    uint32_t masks[kFilterWords];
    Pack(*config, false, qualifiers);
    Pack(*config, true, masks);
    std::snprintf(buffer, size, "MASTERNAME;%u;%u;%u;%u;%u;%u;%u;%u;%u;%u;%u;%u;%u;%u", config->mode,
                  config->sample_period, LowMsbWord(*config), config->addr_low_lsb,
                  static_cast<uint32_t>(config->addr_high_msb), config->addr_high_lsb, qualifiers[0], qualifiers[1],
                  qualifiers[2], qualifiers[3], masks[0], masks[1], masks[2], masks[3]);
    return kIpOk;
}
