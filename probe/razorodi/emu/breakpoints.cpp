#include "breakpoints.h"

#include <algorithm>

namespace RazorodiEmu {

namespace {

constexpr uint8_t kThumbBreakpointBytes[4] = {0x00, 0xBE, 0x00, 0x00};
constexpr uint8_t kArmBreakpointBytes[4] = {0x70, 0x00, 0x20, 0xE1};

// The comparator values that make a breakpoint of an instruction at the
// address: REPLACE 01 with COMP the address, or REPLACE 10 with COMP two
// bytes below, each enabled.
bool ComparatorMatches(uint32_t value, uint32_t address)
{
    return value == address + 0x40000001u || value == address + 0x7FFFFFFFu;
}

}  // namespace

const uint8_t* BreakpointBytes(int32_t sizeCode)
{
    return sizeCode == kWord ? kArmBreakpointBytes : kThumbBreakpointBytes;
}

BreakpointAt FindBreakpointAtPc(const DriverState& state, uint32_t pc)
{
    BreakpointAt found;
    const auto software = state.softwareBreakpoints.find(pc);
    if (software != state.softwareBreakpoints.end()) {
        found.kind = BreakpointAt::kSoftware;
        found.software = &software->second;
        return found;
    }
    if (WasHardwareBreakpointHit(state, pc)) {
        found.kind = BreakpointAt::kHardware;
        return found;
    }
    for (const auto& [address, value] : state.comparators) {
        if (ComparatorMatches(value, pc)) {
            found.kind = BreakpointAt::kComparator;
            found.comparatorAddress = address;
            found.comparatorValue = value;
            return found;
        }
    }
    return found;
}

int32_t SetBreakpoint(DriverState& state, uint32_t address, uint32_t flags)
{
    IVodaziDriver* driver = DriverOrError(state);
    if (driver == nullptr) {
        return -1;
    }
    if ((flags & kHardwareFlag) != 0) {
        if (!ReportDebugResult(state, driver->DebugSetBreakpoint(address))) {
            return -1;
        }
        state.hardwareBreakpoints.push_back(address);
        return 0;
    }
    const int32_t sizeCode = (flags & kThumbFlag) != 0 ? kHalfword : kWord;
    uint32_t found = 0;
    if (!ReportDebugResult(state, driver->DebugReadMem(address, &found, sizeCode))) {
        return -1;
    }
    SoftwareBreakpoint entry{sizeCode, {}};
    for (unsigned i = 0; i < 4; ++i) {
        entry.saved[i] = static_cast<uint8_t>(found >> (8 * i));
    }
    state.softwareBreakpoints.emplace(address, entry);
    const uint32_t instruction = sizeCode == kWord ? kArmBreakpoint : kThumbBreakpoint;
    return ReportDebugResult(state, driver->DebugWriteMem(address, instruction, sizeCode)) ? 0 : -1;
}

int32_t ClearBreakpoint(DriverState& state, uint32_t address, uint32_t flags)
{
    IVodaziDriver* driver = DriverOrError(state);
    if (driver == nullptr) {
        return -1;
    }
    if ((flags & kHardwareFlag) != 0) {
        if (!ReportDebugResult(state, driver->DebugClearBreakpoint(address))) {
            return -1;
        }
        auto& list = state.hardwareBreakpoints;
        const auto first = std::find(list.begin(), list.end(), address);
        if (first != list.end()) {
            list.erase(first);
        }
        return 0;
    }
    const auto entry = state.softwareBreakpoints.find(address);
    if (entry == state.softwareBreakpoints.end()) {
        SetError(state, "Error removing breakpoint that does not exist.");
        return -1;
    }
    const int32_t sizeCode = (flags & kThumbFlag) != 0 ? kHalfword : kWord;
    if (!ReportDebugResult(state, driver->DebugWriteMem(address, entry->second.SavedValue(sizeCode), sizeCode))) {
        return -1;
    }
    state.softwareBreakpoints.erase(entry);
    return 0;
}

bool WasHardwareBreakpointHit(const DriverState& state, uint32_t address)
{
    const auto& list = state.hardwareBreakpoints;
    return std::find(list.begin(), list.end(), address) != list.end();
}

void NoteComparatorWrite(DriverState& state, uint32_t address, uint32_t value)
{
    if (value != 0) {
        state.comparators.emplace(address, value);
    } else {
        state.comparators.erase(address);
    }
}

}  // namespace RazorodiEmu
