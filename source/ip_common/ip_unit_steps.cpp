#include "ip_unit_steps.h"

namespace {

constexpr uint32_t kLockImplementedAndSet = 0x3;
constexpr uint32_t kLockSet = 0x2;
constexpr uint32_t kClaimTagBits = 0xF;

constexpr uint32_t kManualFlush = 0x40;
constexpr uint32_t kFlushInProgress = 0x1;
constexpr unsigned kFlushPollReads = 100;

constexpr uint32_t kClaimRequest = 0x1;
constexpr uint32_t kOwnedByThisDebugger = 1;

uint32_t OwnerField(uint32_t ownership)
{
    return (ownership >> 1) & 0x3;
}

constexpr uint32_t kModuleIdShift = 16;
constexpr uint32_t kModuleIdMask = 0xFFF;

constexpr uint32_t kPartitionUnlocked = 0x1;
constexpr uint32_t kPartitionLockValue = 0xFFFFFFFF;

// The partition's accesses are traced as the step's own, from the caller's
// unit.
IpLogSite_t StepSite(const IpLogSite_t& caller, const char* step)
{
    return {caller.file, caller.line, step};
}

// Reads both lock registers; the first's value is kept.
int ReadPartition(const IpLogSite_t& site, const IpTargetAccess_t* access, const Cv3Partition_t& partition,
                  uint32_t* first)
{
    uint32_t second = 0;
    int result = ip_read32_at(site, access, partition.locks[0].address, partition.locks[0].name, first);
    if (result == kIpOk) {
        result = ip_read32_at(site, access, partition.locks[1].address, partition.locks[1].name, &second);
    }
    return result;
}

// Writes each lock register its value, then reads the first again.
int WritePartition(const IpLogSite_t& site, const IpTargetAccess_t* access, const Cv3Partition_t& partition,
                   const uint32_t (&values)[2], uint32_t* first)
{
    for (int index = 0; index < 2; ++index) {
        const Cv3PartitionLock_t& lock = partition.locks[index];
        const int result = ip_write32_at(site, access, lock.address, lock.name, values[index]);
        if (result != kIpOk) {
            return result;
        }
    }
    return ip_read32_at(site, access, partition.locks[0].address, partition.locks[0].name, first);
}

}  // namespace

int ip_coresight_unlock(const IpTargetAccess_t* access, const IpCoreSightLock_t& lock)
{
    uint32_t status = 0;
    int result = lock.readLockStatus(access, &status);
    if (result != kIpOk || (status & kLockImplementedAndSet) != kLockImplementedAndSet) {
        return result;
    }
    if ((result = lock.writeKey(access)) != kIpOk || (result = lock.readLockStatus(access, &status)) != kIpOk) {
        return result;
    }
    return (status & kLockSet) != 0 ? kIpLocked : kIpOk;
}

int ip_coresight_unlock_and_check_type(const IpTargetAccess_t* access, const IpCoreSightLock_t& lock,
                                       IpReadAccessor_t readDevType, uint32_t devType)
{
    int result = ip_coresight_unlock(access, lock);
    uint32_t value = 0;
    if (result != kIpOk || (result = readDevType(access, &value)) != kIpOk) {
        return result;
    }
    return value == devType ? kIpOk : kIpIdentityMismatch;
}

int ip_formatter_flush(const IpTargetAccess_t* access, const IpFormatter_t& formatter)
{
    uint32_t control = 0;
    int result = formatter.readControl(access, &control);
    if (result != kIpOk || (result = formatter.writeControl(access, control | kManualFlush)) != kIpOk) {
        return result;
    }
    for (unsigned read = 0; read < kFlushPollReads; ++read) {
        uint32_t status = 0;
        if ((result = formatter.readStatus(access, &status)) != kIpOk) {
            return result;
        }
        if ((status & kFlushInProgress) == 0) {
            return kIpOk;
        }
    }
    return kIpNotProgrammed;
}

int ip_claim_tags(const IpTargetAccess_t* access, const IpClaimTags_t& tags)
{
    uint32_t implemented = 0;
    int result = tags.readClaimSet(access, &implemented);
    if (result != kIpOk) {
        return result;
    }
    if ((implemented & kClaimTagBits) != 0) {
        uint32_t held = 0;
        if ((result = tags.readClaimClr(access, &held)) != kIpOk) {
            return result;
        }
        held &= kClaimTagBits;
        if (held != 0 && held != kCoreSightAllClaimTags) {
            return kIpOwnership;
        }
    }
    return tags.writeClaimSetAll(access);
}

int ip_release_claim_tags(const IpTargetAccess_t* access, const IpClaimTags_t& tags)
{
    uint32_t implemented = 0;
    int result = tags.readClaimSet(access, &implemented);
    if (result != kIpOk || (implemented & kClaimTagBits) == 0) {
        return result;
    }
    uint32_t held = 0;
    if ((result = tags.readClaimClr(access, &held)) != kIpOk || (held & kClaimTagBits) == 0) {
        return result;
    }
    return tags.writeClaimClr(access, held & kClaimTagBits);
}

int ip_claim_ownership(const IpTargetAccess_t* access, IpReadAccessor_t readOwnership,
                       IpWriteAccessor_t writeOwnership)
{
    uint32_t ownership = 0;
    int result = readOwnership(access, &ownership);
    if (result != kIpOk || OwnerField(ownership) == kOwnedByThisDebugger) {
        return result;
    }
    if (OwnerField(ownership) == 0) {
        if ((result = writeOwnership(access, kClaimRequest)) != kIpOk ||
            (result = readOwnership(access, &ownership)) != kIpOk) {
            return result;
        }
        if (OwnerField(ownership) == kOwnedByThisDebugger) {
            return kIpOk;
        }
    }
    // Another owner holds it, or the request did not take: withdraw the
    // request and make it once more.
    if ((result = writeOwnership(access, ownership & ~kClaimRequest)) != kIpOk ||
        (result = writeOwnership(access, kClaimRequest)) != kIpOk ||
        (result = readOwnership(access, &ownership)) != kIpOk) {
        return result;
    }
    return OwnerField(ownership) == kOwnedByThisDebugger ? kIpOk : kIpOwnership;
}

int ip_verify_module_id(const IpTargetAccess_t* access, IpReadAccessor_t readModuleId, uint32_t moduleId)
{
    uint32_t id = 0;
    const int result = readModuleId(access, &id);
    if (result != kIpOk) {
        return result;
    }
    return ((id >> kModuleIdShift) & kModuleIdMask) == moduleId ? kIpOk : kIpIdentityMismatch;
}

int cv3_unlock(const IpLogSite_t& caller, const IpTargetAccess_t* access, const Cv3Partition_t& partition)
{
    const IpLogSite_t site = StepSite(caller, "cv3_unlock");
    uint32_t first = 0;
    int result = ReadPartition(site, access, partition, &first);
    if (result == kIpOk && (first & kPartitionUnlocked) == 0) {
        const uint32_t values[2] = {partition.locks[0].unlockValue, partition.locks[1].unlockValue};
        result = WritePartition(site, access, partition, values, &first);
    }
    if (result != kIpOk) {
        return result;
    }
    return (first & kPartitionUnlocked) != 0 ? kIpOk : kIpNotProgrammed;
}

int cv3_lock(const IpLogSite_t& caller, const IpTargetAccess_t* access, const Cv3Partition_t& partition)
{
    const IpLogSite_t site = StepSite(caller, "cv3_lock");
    uint32_t first = 0;
    int result = ReadPartition(site, access, partition, &first);
    if (result == kIpOk && (first & kPartitionUnlocked) != 0) {
        const uint32_t values[2] = {kPartitionLockValue, kPartitionLockValue};
        result = WritePartition(site, access, partition, values, &first);
    }
    return result;
}
