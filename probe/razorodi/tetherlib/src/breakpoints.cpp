// Hardware breakpoints in the six code comparators of the flash patch
// unit, which DebugInitEx enables; the library's table says which slot
// holds which address.
#include "core_control.h"
#include "gdb_backend.h"
#include "library_state.h"
#include "kind0_port.h"

namespace TetherLib {

namespace {

constexpr uint32_t kFirstComparator = 0xE0002008;
// REPLACE: the upper halfword of the word (address bit 1 set) or the
// lower; the word's address bits 28:2; ENABLE.
constexpr uint32_t kUpperHalfword = 0x80000000;
constexpr uint32_t kLowerHalfword = 0x40000000;
constexpr uint32_t kComparedAddress = 0x1FFFFFFC;
constexpr uint32_t kComparatorEnable = 1;
// The unit compares instruction fetches of the code region only.
constexpr uint32_t kCodeRegionEnd = 0x20000000;

uint32_t ComparatorAddress(std::size_t slot)
{
    return kFirstComparator + 4 * static_cast<uint32_t>(slot);
}

uint32_t SetKind0(uint32_t address)
{
    if (address >= kCodeRegionEnd) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    LibraryLock lock;
    auto& slots = State().breakpoints;
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        if (slots[slot].inUse) {
            continue;
        }
        const uint32_t comparator = ((address & 2) != 0 ? kUpperHalfword : kLowerHalfword) |
                                    (address & kComparedAddress) | kComparatorEnable;
        const uint32_t status = DebugWriteMem(ComparatorAddress(slot), comparator, TETHER_ACCESS_WORD);
        if (status == TETHER_STATUS_OK) {
            slots[slot] = {true, address};
        }
        return status;
    }
    return TETHER_STATUS_NO_COMPARATOR;
}

uint32_t ClearKind0(uint32_t address)
{
    LibraryLock lock;
    auto& slots = State().breakpoints;
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        if (!slots[slot].inUse || slots[slot].address != address) {
            continue;
        }
        const uint32_t status = DebugWriteMem(ComparatorAddress(slot), 0, TETHER_ACCESS_WORD);
        if (status == TETHER_STATUS_OK) {
            slots[slot] = {false, 0};
        }
        return status;
    }
    return TETHER_STATUS_NO_COMPARATOR;
}

}  // namespace

uint32_t DebugSetBreakpoint(uint32_t address)
{
    return DispatchByKind([&] { return GDBSetBreakpoint(address); },
                          [&] { return State().flags != 0 ? SetKind0(address) : TETHER_STATUS_NOT_OPEN; });
}

uint32_t DebugClearBreakpoint(uint32_t address)
{
    return DispatchByKind([&] { return GDBClearBreakpoint(address); },
                          [&] { return State().flags != 0 ? ClearKind0(address) : TETHER_STATUS_NOT_OPEN; });
}

}  // namespace TetherLib
