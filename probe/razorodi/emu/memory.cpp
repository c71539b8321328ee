#include "memory.h"

#include <algorithm>
#include <cstring>

#include "breakpoints.h"

namespace RazorodiEmu {

namespace {

constexpr const char* kBlockTooLarge = "More than 4096 bytes requested.";

// Calls visit(byte offset in the range, byte offset in the breakpoint) for
// every byte that a software breakpoint's instruction and the range share.
template <typename Visit>
void ForBreakpointBytesIn(DriverState& state, uint32_t address, uint32_t count, Visit visit)
{
    const uint64_t rangeStart = address;
    const uint64_t rangeEnd = rangeStart + count;
    for (auto& [at, breakpoint] : state.softwareBreakpoints) {
        const uint64_t start = std::max<uint64_t>(at, rangeStart);
        const uint64_t end = std::min<uint64_t>(uint64_t{at} + breakpoint.Length(), rangeEnd);
        for (uint64_t byte = start; byte < end; ++byte) {
            visit(breakpoint, static_cast<uint32_t>(byte - rangeStart), static_cast<uint32_t>(byte - at));
        }
    }
}

bool WriteStaged(DriverState& state, IVodaziDriver& driver, uint32_t address, const uint32_t* elements,
                 uint32_t count)
{
    uint8_t* const staged = state.staging;
    for (uint32_t i = 0; i < count; ++i) {
        staged[i] = static_cast<uint8_t>(elements[i]);
    }
    ForBreakpointBytesIn(state, address, count, [staged](SoftwareBreakpoint& breakpoint, uint32_t inRange,
                                                   uint32_t inBreakpoint) {
        breakpoint.saved[inBreakpoint] = staged[inRange];
        staged[inRange] = BreakpointBytes(breakpoint.sizeCode)[inBreakpoint];
    });
    for (uint32_t offset = 0; offset < count; offset += kBlockLimit) {
        const uint32_t chunk = std::min(count - offset, kBlockLimit);
        if (!ReportDebugResult(state,
                               driver.DebugWriteBlock(address + offset, staged + offset, static_cast<int32_t>(chunk)),
                               "", kBlockTooLarge)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int32_t ReadMemoryBlock(DriverState& state, uint32_t address, uint32_t count, uint32_t* elements)
{
    IVodaziDriver* driver = DriverOrError(state);
    if (driver == nullptr) {
        return -1;
    }
    if (count == 0) {
        return 0;
    }
    if (elements == nullptr) {
        SetError(state, kInvalidArgument);
        return -1;
    }
    std::memset(elements, 0, sizeof(uint32_t) * count);
    auto* bytes = reinterpret_cast<uint8_t*>(elements);
    for (uint32_t offset = 0; offset < count; offset += kBlockLimit) {
        const uint32_t chunk = std::min(count - offset, kBlockLimit);
        if (!ReportDebugResult(state,
                               driver->DebugReadBlock(address + offset, bytes + offset, static_cast<int32_t>(chunk)),
                               "", kBlockTooLarge)) {
            return -1;
        }
    }
    ForBreakpointBytesIn(state, address, count,
                         [bytes](const SoftwareBreakpoint& breakpoint, uint32_t inRange, uint32_t inBreakpoint) {
                             bytes[inRange] = breakpoint.saved[inBreakpoint];
                         });
    // From the last element down, so that no byte is overwritten before it
    // is widened.
    for (uint32_t i = count; i-- > 0;) {
        const auto byte = static_cast<int8_t>(bytes[i]);
        elements[i] = static_cast<uint32_t>(static_cast<int32_t>(byte));
    }
    return 0;
}

int32_t WriteMemoryBlock(DriverState& state, uint32_t address, uint32_t count, const uint32_t* elements)
{
    IVodaziDriver* driver = DriverOrError(state);
    if (driver == nullptr) {
        return -1;
    }
    if (count != 0 && elements == nullptr) {
        SetError(state, kInvalidArgument);
        return -1;
    }
    // A count beyond the staging buffer goes in parts of its size.
    for (uint32_t offset = 0; offset < count; offset += kStagingBytes) {
        if (!WriteStaged(state, *driver, address + offset, elements + offset, std::min(count - offset, kStagingBytes))) {
            return -1;
        }
    }
    return 0;
}

}  // namespace RazorodiEmu
