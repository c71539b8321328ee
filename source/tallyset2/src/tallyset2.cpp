#include "tallyset2.h"

#include <cstdlib>

#include "ip_driver.h"
#include "tallyset2_access.h"

struct Tallyset2Handle {
    IpTargetAccess_t access;
};

namespace {

constexpr int kRead = 1;
constexpr int kWrite = 0;

// CTOWN: the state in bits 31:30, 01 claimed; bit 28 marks a claim that its
// owner gave up.
constexpr uint32_t kStateShift = 30;
constexpr uint32_t kStateClaimed = 1;
constexpr uint32_t kGivenUp = 1u << 28;
constexpr uint32_t kPlainClaim = 0x40000000;
constexpr uint32_t kTakeOverClaim = 0x60000000;
constexpr uint32_t kFree = 0;

// CTCR.
constexpr uint32_t kEnable = 0x1;
constexpr uint32_t kReset = 0x2;
constexpr uint32_t kChain = 0x4;
constexpr uint32_t kLevelDetection = 0x8;
constexpr uint32_t kOverflow = 0x40;
constexpr uint32_t kEventShift = 16;
constexpr uint32_t kLevel = 1;

// How a counter can be claimed.
enum class Claim { Unusable, Plain, TakeOver };

bool IsOurs(uint32_t ownership)
{
    return (ownership >> kStateShift) == kStateClaimed && (ownership & kGivenUp) == 0;
}

bool InBlock(int32_t index)
{
    return index >= 0 && index < kTallySet2Counters;
}

int ReadOwnership(Tallyset2Handle* handle, uint32_t index, uint32_t& value)
{
    return tallyset2_RW_CTOWN(&handle->access, index, &value, kRead);
}

int WriteOwnership(Tallyset2Handle* handle, uint32_t index, uint32_t value)
{
    return tallyset2_RW_CTOWN(&handle->access, index, &value, kWrite);
}

int WriteControl(Tallyset2Handle* handle, uint32_t index, uint32_t value)
{
    return tallyset2_RW_CTCR(&handle->access, index, &value, kWrite);
}

// A free counter takes a plain claim; one that another owner marks as given
// up takes a claim over, unless it still counts.
Claim Classify(Tallyset2Handle* handle, uint32_t index)
{
    uint32_t ownership = 0;
    if (ReadOwnership(handle, index, ownership) != kIpOk) {
        return Claim::Unusable;
    }
    const uint32_t state = ownership >> kStateShift;
    if (state == 0) {
        return Claim::Plain;
    }
    if (state == kStateClaimed && (ownership & kGivenUp) != 0) {
        uint32_t control = 0;
        if (tallyset2_RW_CTCR(&handle->access, index, &control, kRead) == kIpOk && (control & kEnable) == 0) {
            return Claim::TakeOver;
        }
    }
    return Claim::Unusable;
}

// Claims a usable counter. A take-over holds at once; a plain claim holds
// when the ownership reads back as ours. A failed access is remembered in
// failure.
bool ClaimCounter(Tallyset2Handle* handle, uint32_t index, Claim claim, int& failure)
{
    int result = WriteOwnership(handle, index, claim == Claim::TakeOver ? kTakeOverClaim : kPlainClaim);
    if (result != kIpOk) {
        failure = result;
        return false;
    }
    if (claim == Claim::TakeOver) {
        return true;
    }
    uint32_t ownership = 0;
    if ((result = ReadOwnership(handle, index, ownership)) != kIpOk) {
        failure = result;
        return false;
    }
    return IsOurs(ownership);
}

// Gives an ownership of ours back; a counter of another owner is left
// alone. With stop, the counter is first stopped and reset; a failure there
// ends the release at once (stopFailed).
int GiveBack(Tallyset2Handle* handle, uint32_t index, bool stop, bool& stopFailed)
{
    uint32_t ownership = 0;
    int result = ReadOwnership(handle, index, ownership);
    if (result != kIpOk || !IsOurs(ownership)) {
        return result;
    }
    if (stop) {
        uint32_t control = 0;
        result = tallyset2_RW_CTCR(&handle->access, index, &control, kRead);
        if (result == kIpOk) {
            result = WriteControl(handle, index, (control & ~kEnable) | kReset);
        }
        if (result != kIpOk) {
            stopFailed = true;
            return result;
        }
    }
    if ((result = WriteOwnership(handle, index, kFree)) != kIpOk ||
        (result = ReadOwnership(handle, index, ownership)) != kIpOk) {
        return result;
    }
    return (ownership >> kStateShift) != 0 ? kTallySet2StillClaimed : kIpOk;
}

int ClaimSingle(Tallyset2Handle* handle, int32_t& index, int& failure)
{
    for (int32_t counter = kTallySet2Counters - 1; counter >= 0; --counter) {
        const Claim claim = Classify(handle, static_cast<uint32_t>(counter));
        if (claim != Claim::Unusable && ClaimCounter(handle, static_cast<uint32_t>(counter), claim, failure)) {
            index = counter;
            return kIpOk;
        }
    }
    return failure;
}

int ClaimPair(Tallyset2Handle* handle, int32_t& index, int& failure)
{
    for (int32_t lower = kTallySet2Counters - 2; lower >= 0; lower -= 2) {
        const auto upper = static_cast<uint32_t>(lower + 1);
        const Claim upperClaim = Classify(handle, upper);
        const Claim lowerClaim = Classify(handle, static_cast<uint32_t>(lower));
        if (upperClaim == Claim::Unusable || lowerClaim == Claim::Unusable ||
            !ClaimCounter(handle, upper, upperClaim, failure)) {
            continue;
        }
        if (ClaimCounter(handle, static_cast<uint32_t>(lower), lowerClaim, failure)) {
            index = lower;
            return kIpOk;
        }
        // Half a pair is of no use to anyone: the upper counter goes back
        // before the search goes on.
        bool stopFailed = false;
        const int givenBack = GiveBack(handle, upper, false, stopFailed);
        if (givenBack != kIpOk) {
            failure = givenBack;
        }
    }
    return failure;
}

}  // namespace

int tallyset2_open(IpTargetAccess_t* const* access, Tallyset2Handle** handle)
{
    IP_LOG_ENTRY();
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    auto* state = static_cast<Tallyset2Handle*>(std::malloc(sizeof(Tallyset2Handle)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    state->access = **access;
    *handle = state;
    return kIpOk;
}

int tallyset2_ct_claim(Tallyset2Handle* handle, int32_t* index, bool chained)
{
    if (handle == nullptr || index == nullptr) {
        return kIpBadParameter;
    }
    *index = -1;
    // The last failed access of the search, when nothing was claimed.
    int failure = kTallySet2NoCounter;
    return chained ? ClaimPair(handle, *index, failure) : ClaimSingle(handle, *index, failure);
}

int tallyset2_ct_config(Tallyset2Handle* handle, uint32_t event, uint32_t detection, bool chained, int32_t index)
{
    IP_LOG_ENTRY();
    if (handle == nullptr) {
        return kIpBadParameter;
    }
    if (!InBlock(index)) {
        return kTallySet2BadIndex;
    }
    const auto counter = static_cast<uint32_t>(index);
    const uint32_t control =
        ((event + 1) << kEventShift) + (detection == kLevel ? kLevelDetection : 0) + (chained ? kChain : 0);
    int result = kIpOk;
    if (chained && counter % 2 != 0) {
        result = kTallySet2BadIndex;
    } else if (chained) {
        result = WriteControl(handle, counter + 1, kChain);
    }
    uint32_t ignored = 0;
    if (result == kIpOk && (result = tallyset2_RW_CTCR(&handle->access, counter, &ignored, kRead)) == kIpOk &&
        (result = WriteControl(handle, counter, kReset)) == kIpOk &&
        (result = WriteControl(handle, counter, control)) == kIpOk) {
        result = WriteControl(handle, counter, control | kEnable);
    }
    if (result != kIpOk) {
        tallyset2_ct_release(handle, index, chained);
    }
    return result;
}

int tallyset2_ct_readcnt(Tallyset2Handle* handle, int32_t index, bool chained, uint64_t* count, uint8_t* overflow)
{
    IP_LOG_ENTRY();
    if (handle == nullptr || count == nullptr || overflow == nullptr) {
        return kIpBadParameter;
    }
    *count = 0;
    *overflow = 0;
    if (!InBlock(index) || (chained && !InBlock(index + 1))) {
        return kTallySet2BadIndex;
    }
    const auto counter = static_cast<uint32_t>(index);
    uint32_t high = 0;
    uint32_t low = 0;
    int result = chained ? tallyset2_READ_CTCNTR(&handle->access, counter + 1, &high) : kIpOk;
    if (result == kIpOk && (result = tallyset2_READ_CTCNTR(&handle->access, counter, &low)) == kIpOk) {
        *count = (static_cast<uint64_t>(high) << 32) | low;
        uint32_t control = 0;
        if ((result = tallyset2_RW_CTCR(&handle->access, counter, &control, kRead)) == kIpOk) {
            *overflow = (control & kOverflow) != 0 ? 1 : 0;
        }
    }
    return result;
}

int tallyset2_ct_release(Tallyset2Handle* handle, int32_t index, bool chained)
{
    if (handle == nullptr) {
        return kIpBadParameter;
    }
    if (!InBlock(index)) {
        return kTallySet2BadIndex;
    }
    // Ownership is read first, so that a counter another owner holds is
    // neither stopped nor reset; of a pair only the lower counter's control
    // is written.
    bool stopFailed = false;
    const auto counter = static_cast<uint32_t>(index);
    const int lower = GiveBack(handle, counter, true, stopFailed);
    if (stopFailed) {
        return lower;
    }
    const int upper = chained && InBlock(index + 1) ? GiveBack(handle, counter + 1, false, stopFailed) : kIpOk;
    return lower != kIpOk ? lower : upper;
}

int tallyset2_close(Tallyset2Handle* handle)
{
    IP_LOG_ENTRY();
    std::free(handle);
    return kIpOk;
}
