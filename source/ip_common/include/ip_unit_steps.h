// The steps that several cell drivers take the same way: the CoreSight
// software lock and claim tags, the ownership register and module id of the
// maker's own cells, and the lock of a SoC register partition.
//
// A step reaches the cell through the driver's own accessors, handed in as
// function pointers, so that every access it makes is traced under the
// accessor's name and unit. Each step answers 0 or the first failing
// access's code (kIpReadFailure, kIpWriteFailure), else the code it names.
#pragma once

#include <cstdint>

#include "ip_access.h"

// A driver's accessors as its _access unit defines them.
using IpReadAccessor_t = int (*)(const IpTargetAccess_t* access, uint32_t* value);
using IpWriteAccessor_t = int (*)(const IpTargetAccess_t* access, uint32_t value);
// Writes a fixed value: the lock key, all claim tags.
using IpFixedWriteAccessor_t = int (*)(const IpTargetAccess_t* access);

constexpr uint32_t kCoreSightLockKey = 0xC5ACCE55;
constexpr uint32_t kCoreSightAllClaimTags = 0xF;

// The software lock of a CoreSight cell: its lock status register (bit 0
// the lock is implemented, bit 1 it is set) and the accessor that writes the
// key to its lock access register.
struct IpCoreSightLock_t {
    IpReadAccessor_t readLockStatus;
    IpFixedWriteAccessor_t writeKey;
};

// A lock that is implemented and set gets the key; kIpLocked when it stays
// set. A lock that reads otherwise is left alone.
int ip_coresight_unlock(const IpTargetAccess_t* access, const IpCoreSightLock_t& lock);

// The first steps of opening a CoreSight cell known by its DEVTYPE: the
// lock as above, then DEVTYPE must read devType, else kIpIdentityMismatch.
int ip_coresight_unlock_and_check_type(const IpTargetAccess_t* access, const IpCoreSightLock_t& lock,
                                       IpReadAccessor_t readDevType, uint32_t devType);

// The formatter of a CoreSight trace port: its control (FFCR) and status
// (FFSR) registers.
struct IpFormatter_t {
    IpReadAccessor_t readControl;
    IpWriteAccessor_t writeControl;
    IpReadAccessor_t readStatus;
};

// A manual flush: FFCR with FOnMan (bit 6) added, then FFSR read until
// FlInProg (bit 0) clears, at most 100 reads; kIpNotProgrammed when it
// stays set.
int ip_formatter_flush(const IpTargetAccess_t* access, const IpFormatter_t& formatter);

// The CoreSight claim tags: CLAIMSET reads which tags are implemented,
// CLAIMCLR which are set; writes set or clear the tags written.
struct IpClaimTags_t {
    IpReadAccessor_t readClaimSet;
    IpReadAccessor_t readClaimClr;
    IpFixedWriteAccessor_t writeClaimSetAll;
    IpWriteAccessor_t writeClaimClr;
};

// Sets all four tags. Tags that are implemented and read neither all clear
// (free) nor all set (this debugger's, as a process that ended without
// closing leaves them) belong to another owner: kIpOwnership, nothing
// written.
int ip_claim_tags(const IpTargetAccess_t* access, const IpClaimTags_t& tags);
// Clears exactly the tags that read set, when tags are implemented.
int ip_release_claim_tags(const IpTargetAccess_t* access, const IpClaimTags_t& tags);

// The ownership register of the maker's own cells: bits 2:1 the owner (0
// free, 1 this debugger), bit 0 the claim request. A free cell is claimed
// with a request; one that another owner holds, or whose request did not
// take, is released and requested once more. kIpOwnership when this
// debugger does not own it then.
int ip_claim_ownership(const IpTargetAccess_t* access, IpReadAccessor_t readOwnership,
                       IpWriteAccessor_t writeOwnership);

// The module id in bits 27:16 of the cell's id register must be moduleId,
// else kIpIdentityMismatch.
int ip_verify_module_id(const IpTargetAccess_t* access, IpReadAccessor_t readModuleId, uint32_t moduleId);

// A SoC register partition whose two lock registers (bit 0 of the first
// reads 1 while unlocked) open only after each has been written its own
// unlock value.
struct Cv3PartitionLock_t {
    uint64_t address;
    const char* name;
    uint32_t unlockValue;
};
struct Cv3Partition_t {
    Cv3PartitionLock_t locks[2];
};

// Both take the caller's site; their accesses are traced under the step's
// own name. cv3_unlock writes the unlock values only to a locked partition
// and answers kIpNotProgrammed when it stays locked; cv3_lock writes all
// ones to both registers only when the partition is unlocked.
int cv3_unlock(const IpLogSite_t& caller, const IpTargetAccess_t* access, const Cv3Partition_t& partition);
int cv3_lock(const IpLogSite_t& caller, const IpTargetAccess_t* access, const Cv3Partition_t& partition);

// A SoC cell's partition: the lock registers' offsets moved to the cell's
// register base.
inline Cv3Partition_t cv3_partition_at(uint64_t base, const Cv3Partition_t& offsets)
{
    Cv3Partition_t partition = offsets;
    for (Cv3PartitionLock_t& lock : partition.locks) {
        lock.address += base;
    }
    return partition;
}

// Unlocks the partition, runs the programming (a driver code) when that
// worked, and always locks it again; the unlock's result, else the
// programming's. The lock's result is not taken.
template <typename Program>
int cv3_program_in_partition(const IpLogSite_t& site, const IpTargetAccess_t* access, const Cv3Partition_t& partition,
                             Program program)
{
    int result = cv3_unlock(site, access, partition);
    if (result == kIpOk) {
        result = program();
    }
    cv3_lock(site, access, partition);
    return result;
}
