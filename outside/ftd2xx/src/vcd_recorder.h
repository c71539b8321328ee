// The VCD file of the wire that FTD2XX_SIM_VCD names: timescale 1 ns, the
// signals swclk, swdio, tck, tms, tdi, tdo and nsrst, one value change list
// for the first wire of the process that is driven. Each instant is written
// once, with the levels it ended with; the file is flushed when asked (after
// every FT_Write). Callers hold the driver's lock.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

namespace Ftd2xxSim {

// swclk, swdio, tck, tms, tdi, tdo, nsrst.
using WireLevels = std::array<bool, 7>;

class VcdRecorder {
public:
    // The recorder, for the first owner that asks while FTD2XX_SIM_VCD names
    // a file that can be written; null for every other, and for all when
    // the variable is unset.
    static VcdRecorder* Claim(const void* owner, const WireLevels& initial);
    // The owner's recorder writes what it has and closes.
    static void Release(const void* owner);

    // The levels from that time on (no earlier than the last one given).
    void Change(uint64_t time, const WireLevels& levels);
    void Flush();

private:
    VcdRecorder(std::FILE* file, const WireLevels& initial);
    void WriteInstant();

    std::FILE* const file_;
    WireLevels written_;
    WireLevels pending_;
    uint64_t pendingTime_ = 0;
    // Whether the pending instant's line is written (the levels at 0 are).
    bool instantWritten_ = true;
};

}  // namespace Ftd2xxSim
