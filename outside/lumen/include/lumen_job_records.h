// The records a job is described by when it is handed to lumen's job manager
// (lumen_job_manager.h): the job descriptor, the range point and the
// hardware breakpoint job. Both are
// exchanged with the library by pointer, so their layouts are fixed: offsets
// in bytes, little-endian, natural alignment, each list a std::vector of
// unsigned 32-bit codes (three pointers). The offsets are those of x86-64
// with libstdc++, checked below.
//
// These are lumen's records, not the platform libraries' job descriptor of
// the framework (job_descriptor.h). The callers set the defaults they need;
// every field starts at 0 and every list empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qx {
namespace Kel {
namespace Lumen {

struct JobDescriptor {
    // Start and end location: an address, or an encoded macroblock id.
    std::uint64_t startAddress = 0;
    std::uint64_t endAddress = 0;
    // 1 read, 2 any access, 3 context id, 4 macroblock id; 0 otherwise.
    std::uint32_t locationKind = 0;
    std::vector<std::uint32_t> events;
    std::vector<std::uint32_t> actions;
    // Filled, if at all, by the job kinds.
    std::vector<std::uint32_t> otherCodes;
    // One pin number per drive-pin action that names a pin, and its value.
    std::vector<std::uint32_t> pins;
    std::vector<std::uint32_t> pinValues;
    // In bits.
    std::uint32_t dataSize = 0;
    std::uint64_t dataValue = 0;
    std::uint64_t dataMask = 0;
    // Access-width lanes, or a width in bits.
    std::uint32_t accessWidth = 0;
    std::uint32_t countValue = 0;
    std::uint32_t counterWidth = 0;
    std::uint8_t byteMode = 0;
    std::uint8_t countInCycles = 0;
    std::uint8_t matchContext = 0;
    std::uint32_t contextId = 0;
    // Kept in the layout; no caller gives it a value.
    std::uint32_t spare = 0;
    std::uint32_t accessMode = 0;
    std::uint32_t securityState = 0;
    std::uint32_t contextComparator = 0;
    std::uint32_t locationQualifier = 0;
    // 0 none, 2 less than, 3 greater than, 4 less than or equal, 5 greater
    // than or equal.
    std::uint32_t compareMode = 0;
};

// One location range and what arms it.
struct RangePoint {
    // The point is given by the events below.
    bool eventTriggered = false;
    std::vector<std::uint32_t> events;
    // The point is given by a data-memory access.
    bool dataMemory = false;
    std::uint64_t startAddress = 0;
    // Equal to startAddress for a single location.
    std::uint64_t endAddress = 0;
    // In bits.
    std::uint32_t dataSize = 0;
    std::uint32_t accessWidth = 0;
    // dataValue and dataMask qualify the access.
    bool withData = false;
    std::uint64_t dataValue = 0;
    std::uint64_t dataMask = 0;
    // 1 for read accesses, 0 otherwise.
    std::uint32_t readAccess = 0;
};

// A hardware breakpoint at an address of a target the job manager was given
// (JobMgrIF::SetHWBP): the target's id from AddTarget, a kind word, and two
// zero-terminated texts, the job's name and its owner's.
struct HardwareBreakpointJob {
    std::uint32_t targetId = 0;
    std::uint32_t kind = 0;
    char jobName[120] = {};
    char ownerName[128] = {};
};

static_assert(offsetof(HardwareBreakpointJob, targetId) == 0);
static_assert(offsetof(HardwareBreakpointJob, kind) == 4);
static_assert(offsetof(HardwareBreakpointJob, jobName) == 8);
static_assert(offsetof(HardwareBreakpointJob, ownerName) == 128);
static_assert(sizeof(HardwareBreakpointJob) == 256);

static_assert(offsetof(JobDescriptor, startAddress) == 0);
static_assert(offsetof(JobDescriptor, endAddress) == 8);
static_assert(offsetof(JobDescriptor, locationKind) == 16);
static_assert(offsetof(JobDescriptor, events) == 24);
static_assert(offsetof(JobDescriptor, actions) == 48);
static_assert(offsetof(JobDescriptor, otherCodes) == 72);
static_assert(offsetof(JobDescriptor, pins) == 96);
static_assert(offsetof(JobDescriptor, pinValues) == 120);
static_assert(offsetof(JobDescriptor, dataSize) == 144);
static_assert(offsetof(JobDescriptor, dataValue) == 152);
static_assert(offsetof(JobDescriptor, dataMask) == 160);
static_assert(offsetof(JobDescriptor, accessWidth) == 168);
static_assert(offsetof(JobDescriptor, countValue) == 172);
static_assert(offsetof(JobDescriptor, counterWidth) == 176);
static_assert(offsetof(JobDescriptor, byteMode) == 180);
static_assert(offsetof(JobDescriptor, countInCycles) == 181);
static_assert(offsetof(JobDescriptor, matchContext) == 182);
static_assert(offsetof(JobDescriptor, contextId) == 184);
static_assert(offsetof(JobDescriptor, spare) == 188);
static_assert(offsetof(JobDescriptor, accessMode) == 192);
static_assert(offsetof(JobDescriptor, securityState) == 196);
static_assert(offsetof(JobDescriptor, contextComparator) == 200);
static_assert(offsetof(JobDescriptor, locationQualifier) == 204);
static_assert(offsetof(JobDescriptor, compareMode) == 208);

static_assert(offsetof(RangePoint, eventTriggered) == 0);
static_assert(offsetof(RangePoint, events) == 8);
static_assert(offsetof(RangePoint, dataMemory) == 32);
static_assert(offsetof(RangePoint, startAddress) == 40);
static_assert(offsetof(RangePoint, endAddress) == 48);
static_assert(offsetof(RangePoint, dataSize) == 56);
static_assert(offsetof(RangePoint, accessWidth) == 60);
static_assert(offsetof(RangePoint, withData) == 64);
static_assert(offsetof(RangePoint, dataValue) == 72);
static_assert(offsetof(RangePoint, dataMask) == 80);
static_assert(offsetof(RangePoint, readAccess) == 88);
static_assert(sizeof(RangePoint) == 96);

}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx
