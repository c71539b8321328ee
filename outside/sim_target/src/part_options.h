// The options of a simulated part: what its debug port identifies itself
// with, the sizes and identification words of its memory map and the pace
// of its core. Each has a name the controls and the scenario file use.
#pragma once

#include <cstdint>

namespace SimTargetModel {

struct PartOptions {
    uint32_t idcodeSwd = 0x2BA01477;
    uint32_t idcodeJtag = 0x4BA00477;
    uint32_t apIdr = 0x24770011;
    uint32_t apBase = 0xE00FF003;
    uint32_t flashSize = 256 * 1024;
    uint32_t sramSize = 64 * 1024;
    uint32_t did0 = 0x00030000;
    uint32_t did1 = 0x00A10000;
    uint32_t dc0 = 0x3F;
    uint32_t did0Alt = 0;
    uint32_t romCid = 0xB105100D;
    // Instructions the running core executes before each debugger-side bus
    // access.
    uint32_t runRate = 1024;
    // DHCSR reads after a register transfer before S_REGRDY shows
    // (0xFFFFFFFF: never).
    uint32_t regrdyDelay = 0;
};

// The largest flash or SRAM a part takes.
constexpr uint32_t kLargestMemory = 16u * 1024 * 1024;

}  // namespace SimTargetModel
