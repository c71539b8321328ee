// The SoCs the pin multiplexer knows: one pad per debug function, and the
// routine that programs the reserved pads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "target_access.h"

struct PinDescriptor_t {
    uint32_t functionId;
    const char* padSignal;
    const char* padConfigRegister;
    // From the SoC's register base.
    uint32_t offset;
    uint32_t traceMuxMode;
};

// The pads of each SoC, for debug functions 0 to 25.
constexpr std::size_t kPinmuxPads = 26;

// A pad's reservation and what programming does with it.
struct PinEntry_t {
    const PinDescriptor_t* descriptor;
    bool reserved;
    // The pad's own value is still to be read and kept, at its first
    // program.
    bool savePending;
    uint32_t value;
    uint32_t savedValue;
};

using PinmuxProgram_t = int (*)(const IpTargetAccess_t* access, PinEntry_t (&pins)[kPinmuxPads]);

struct PinmuxSoc_t {
    uint32_t socId;
    const PinDescriptor_t (*pads)[kPinmuxPads];
    uint64_t registerBase;
    PinmuxProgram_t program;
};

// The first row that matches the device; null for none.
const PinmuxSoc_t* cv3_pinmux_find_soc(uint32_t deviceId);
