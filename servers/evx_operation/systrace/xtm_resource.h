// What the system cross-trigger (XTM) sub-operations of every server share
// about each XTM module of the device: how many counters, timers and
// debug-signal routers the module has and which of them are taken. One
// process-wide table of ten records, one per module number, made at load;
// not locked, as the host calls the servers one call at a time.
#pragma once

#include <cstdint>

namespace TargetOperations {
class IHostTarget;
}

class XTMResource {
public:
    XTMResource() = default;
    XTMResource(const XTMResource&) = delete;
    XTMResource& operator=(const XTMResource&) = delete;
    virtual ~XTMResource() = default;

    // The record of the module number 0 to 9; record 0 for any other number
    // (a server without XTM modules has -1).
    static XTMResource* Get(std::int32_t index);

    // Function kinds: a timer runs on the counter of its number, below
    // timerCount.
    static constexpr std::int32_t kCounter = 0;
    static constexpr std::int32_t kTimer = 1;

    // The first free counter (kind kCounter) or timer (kTimer) index, -1 for
    // none. A 64-bit counter is an even index whose next index is free too.
    std::int32_t FindFree(std::int32_t kind, std::uint32_t width) const;
    // FindFree's index, taken (with the next one for 64 bits); -1 for none.
    std::int32_t Allocate(std::int32_t kind, std::uint32_t width);
    // Gives the counter back (with the next one for 64 bits); an index
    // outside 0 to 31 changes nothing.
    void Release(std::int32_t index, std::uint32_t width);
    // The first free debug-signal router, -1 for none; AllocateRouter takes
    // it.
    std::int32_t FindFreeRouter() const;
    std::int32_t AllocateRouter();
    // Gives the router back; an index outside 0 to 31 changes nothing.
    void ReleaseRouter(std::int32_t index);
    // Until it has succeeded once: reads the counter and timer counts from
    // the module's control register at base (bits 7-12 and 13-17) and the
    // router count from base + 0x7C, and is configured when both reads
    // succeed. A target that throws counts as a failed read.
    void ReadConfiguration(TargetOperations::IHostTarget* target, std::uint32_t base, std::uint32_t page);

    // The module's counts, as the hardware is assumed to have them until they
    // are read from it.
    std::uint32_t counterCount = 8;
    std::uint32_t timerCount = 2;
    std::uint32_t routerCount = 8;
    // Bit n: counter n is taken (a timer n takes counter n's bit), router n
    // is taken.
    std::uint32_t counterMask = 0;
    std::uint32_t routerMask = 0;
    // The three counts have been read from the module.
    bool configured = false;
};
