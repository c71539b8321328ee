// The register block of the system cross-trigger (XTM) module: the offsets
// its sub-operation programs, from the block's base address, and the names
// the register log gives each register.
#pragma once

#include <cstdint>
#include <string>

namespace XtmRegisters {

// Module control: bit 0 enables it, the function kind from bit 1; read, bits
// 7-12 count the counters and bits 13-17 the timers.
inline constexpr std::uint32_t kControl = 0x000;
// The number of debug-signal routers.
inline constexpr std::uint32_t kRouterCount = 0x07C;
// Global enable: bit n runs counter or timer n.
inline constexpr std::uint32_t kGlobalEnable = 0x0F0;

// Timer n's interval.
constexpr std::uint32_t TimerInterval(std::uint32_t timer)
{
    return 0x044 + 4 * timer;
}
// The event router n passes on.
constexpr std::uint32_t RouterEvent(std::uint32_t router)
{
    return 0x080 + 4 * router;
}
// Control and value of counter (or timer) n.
constexpr std::uint32_t CounterControl(std::uint32_t counter)
{
    return 0x100 + 4 * counter;
}
constexpr std::uint32_t CounterValue(std::uint32_t counter)
{
    return 0x180 + 4 * counter;
}

// The register's name at that offset ("XTM CTCR2 Reg"); "Unknown register"
// for an offset the block does not name.
std::string RegisterName(std::uint32_t offset);

}  // namespace XtmRegisters
