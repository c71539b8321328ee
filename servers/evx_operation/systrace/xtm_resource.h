// What the system cross-trigger (XTM) sub-operations of every server share
// about each XTM module of the device: how many counters, timers and
// debug-signal routers the module has and which of them are taken. One
// process-wide table of ten records, one per module number, made at load;
// not locked, as the host calls the servers one call at a time.
#pragma once

#include <cstdint>

class XTMResource {
public:
    XTMResource() = default;
    XTMResource(const XTMResource&) = delete;
    XTMResource& operator=(const XTMResource&) = delete;
    virtual ~XTMResource() = default;

    // The record of the module number 0 to 9; record 0 for any other number
    // (a server without XTM modules has -1).
    static XTMResource* Get(std::int32_t index);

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
