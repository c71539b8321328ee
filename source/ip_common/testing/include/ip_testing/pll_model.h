// The face of the PLL controller's model ("pll-controller"): the dividers
// PLLDIV1 to PLLDIV16, PLLCMD, whose GOSET (bit 0) starts a GO operation and
// reads clear again at once, PLLSTAT, whose GOSTAT (bit 0) reads set for a
// number of reads after every GO, or for ever, and ALNCNTL.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ip_testing/cell_model.h"

namespace IpTesting {

class PllModel : public CellModel {
public:
    static constexpr uint32_t kPllCmd = 0x138;
    static constexpr uint32_t kPllStat = 0x13C;
    static constexpr uint32_t kAlnCntl = 0x140;
    static constexpr unsigned kForever = ~0u;

    // Idle: every GO done at the next PLLSTAT read.
    PllModel(std::string processor, uint16_t page, uint64_t base)
        : CellModel(std::move(processor), page, base, "pll-controller", "")
    {
    }

    // The offset of divider n (1 to 16).
    static constexpr uint32_t PllDiv(uint32_t n) { return n <= 3 ? 0x114 + 4 * n : 0x160 + 4 * (n - 4); }
    uint32_t Divider(uint32_t n) const { return Word(PllDiv(n)); }

    // After every GO, GOSTAT reads set for this many PLLSTAT reads, or for
    // ever (kForever).
    void SetGoReads(unsigned reads) { SetValue("goReads", reads); }
    // GOSTAT reads set for the next this many reads from now, or for ever.
    void SetBusyReads(unsigned reads) { SetValue("busyReads", reads); }
    unsigned StatusReads() const { return static_cast<unsigned>(Value("statReads")); }
    unsigned GoCount() const { return static_cast<unsigned>(Value("goCount")); }
};

}  // namespace IpTesting
