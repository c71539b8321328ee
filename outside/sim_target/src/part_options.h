// The options of a simulated part: what its debug port identifies itself
// with, the sizes and identification words of its memory map, the pace of
// its core and of its flash controller. Each has a name the controls and the
// scenario file use.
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
    // DHCSR reads that show S_RESET_ST after a reset (0xFFFFFFFF: all).
    uint32_t resetReads = 1;
    // Reads of the flash controller's FMC or FMC2 that show an operation
    // started there as running (0xFFFFFFFF: all).
    uint32_t flashBusyReads = 2;
    // The flash page size, 1 KiB << code, in bits 18:16 of the flash
    // peripheral properties.
    uint32_t flashPageCode = 0;
    // Bit 0 of the word at 0x400FE1A0: the part has the flash write buffer.
    uint32_t loaderSelect = 0;
};

// A count of reads that never runs out: S_REGRDY never shows, S_RESET_ST
// never clears, a flash operation never ends.
constexpr uint32_t kEndlessCount = 0xFFFFFFFF;

// The largest flash or SRAM a part takes.
constexpr uint32_t kLargestMemory = 16u * 1024 * 1024;

}  // namespace SimTargetModel
