/*
 * Keeps the process-wide table of module records and hands out counters, timers and routers from
 * bit masks, lowest free index first. Counters and timers draw on the same mask, routers on their
 * own. The counts that bound each search are replaced by the module's once ReadConfiguration has
 * read them.
 */
#include "xtm_resource.h"

#include <algorithm>
#include <cstddef>

#include "HostTarget.h"

namespace {

constexpr std::int32_t kModuleCount = 10;
// The masks hold one bit per counter or router.
constexpr std::uint32_t kMaskBits = 32;
constexpr std::uint32_t kRouterCountOffset = 0x7C;

XTMResource resources[kModuleCount];

// The index must be 0 to 31 or the shift is undefined; the callers see to that with InMask or a
// count capped at 32. For 64 bits, index 2 gives 0x4 | 0x8 = 0xC, while index 31 has no next bit
// and gives its own.
std::uint32_t Bits(std::int32_t index, std::uint32_t width)
{
    const std::uint32_t bit = 1u << static_cast<std::uint32_t>(index);
    return width == 64 && index + 1 < static_cast<std::int32_t>(kMaskBits) ? bit | bit << 1 : bit;
}

bool InMask(std::int32_t index)
{
    return index >= 0 && index < static_cast<std::int32_t>(kMaskBits);
}

// A 32-bit read of the module; false for a failed or throwing read.
bool ReadWord(TargetOperations::IHostTarget& target, std::uint32_t address, std::uint32_t page,
              std::uint32_t& value)
{
    try {
        return target.ReadMemory(&value, address, 4, static_cast<std::uint16_t>(page)) == 0;
    } catch (...) {
        return false;
    }
}

}  // namespace

XTMResource* XTMResource::Get(std::int32_t index)
{
    return &resources[index >= 0 && index < kModuleCount ? static_cast<std::size_t>(index) : 0];
}

// Steps by two for 64 bits, so a pair starts at an even index: with five counters it tries 0 and 2
// and stops at 4, which has no counter 5 to chain.
std::int32_t XTMResource::FindFree(std::int32_t kind, std::uint32_t width) const
{
    const auto count = static_cast<std::int32_t>(std::min(kind == kTimer ? timerCount : counterCount, kMaskBits));
    const bool wide = width == 64;
    // A 64-bit counter chains the next counter, which must exist too.
    for (std::int32_t index = 0; index + (wide ? 1 : 0) < count; index += wide ? 2 : 1) {
        if ((counterMask & Bits(index, width)) == 0) {
            return index;
        }
    }
    return -1;
}

std::int32_t XTMResource::Allocate(std::int32_t kind, std::uint32_t width)
{
    const std::int32_t index = FindFree(kind, width);
    if (index >= 0) {
        counterMask |= Bits(index, width);
    }
    return index;
}

// The width must be the one given to Allocate, as 64 also clears the next counter's bit.
void XTMResource::Release(std::int32_t index, std::uint32_t width)
{
    if (InMask(index)) {
        counterMask &= ~Bits(index, width);
    }
}

std::int32_t XTMResource::FindFreeRouter() const
{
    const auto count = static_cast<std::int32_t>(std::min(routerCount, kMaskBits));
    for (std::int32_t index = 0; index < count; ++index) {
        if ((routerMask & Bits(index, 32)) == 0) {
            return index;
        }
    }
    return -1;
}

std::int32_t XTMResource::AllocateRouter()
{
    const std::int32_t index = FindFreeRouter();
    if (index >= 0) {
        routerMask |= Bits(index, 32);
    }
    return index;
}

void XTMResource::ReleaseRouter(std::int32_t index)
{
    if (InMask(index)) {
        routerMask &= ~Bits(index, 32);
    }
}

void XTMResource::ReadConfiguration(TargetOperations::IHostTarget* target, std::uint32_t base, std::uint32_t page)
{
    if (configured || target == nullptr) {
        return;
    }
    std::uint32_t control = 0;
    const bool controlRead = ReadWord(*target, base, page, control);
    if (controlRead) {
        // A control word of 0x4400 gives (0x4400 >> 7) & 0x3F = 8 counters and (0x4400 >> 13) &
        // 0x1F = 2 timers.
        counterCount = (control >> 7) & 0x3F;
        timerCount = (control >> 13) & 0x1F;
    }
    std::uint32_t routers = routerCount;
    const bool routersRead = ReadWord(*target, base + kRouterCountOffset, page, routers);
    if (routersRead) {
        routerCount = routers;
    }
    // One failed read leaves this false, so the next call reads both words again; a count that was
    // read stays.
    configured = controlRead && routersRead;
}
