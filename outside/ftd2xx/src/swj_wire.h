// The board's wire to its part: the channel's low pins on one side, the
// part's combined JTAG/SWD port (SWJ-DP) on the other. ADBUS0 is SWCLK/TCK.
// The data line is ADBUS1 while ADBUS3 is high and ADBUS1 an output, else
// the part's output, high when undriven; the switch detector, the SW-DP and
// the VCD's swdio see it. ADBUS2 reads it in SWD, TDO in JTAG. The TAP takes
// TMS from ADBUS3 and TDI from ADBUS1 (an input pin reads high). The port
// starts in JTAG; 50 or more high cycles and then 0xE79E (least significant
// bit first) switch it to SWD, 0xE73C to JTAG.
#pragma once

#include <cstdint>
#include <string>

#include "SimTarget.h"
#include "jtag_chain.h"
#include "mpsse_engine.h"
#include "swd_link.h"
#include "vcd_recorder.h"

namespace Ftd2xxSim {

class SwjWire : public MpsseWire {
public:
    // The wire to the simulated part of that name.
    explicit SwjWire(const std::string& targetName);
    ~SwjWire() override;
    SwjWire(const SwjWire&) = delete;
    SwjWire& operator=(const SwjWire&) = delete;

    void SetRouter(uint32_t idCode, uint32_t type) { jtag_.SetRouter(idCode, type); }

    void DrivePins(uint8_t lowValue, uint8_t lowDirection) override;
    bool ClockEdge(bool rising) override;
    bool DataIn() const override;
    void WriteDone() override;

private:
    enum class Protocol { kJtag, kSwd };

    bool HostDrivesLine() const;
    bool DataLine() const;
    bool Tms() const;
    bool Tdi() const;
    // The SWJ-DP's switch detector at a rising edge; true when the port
    // switched.
    bool WatchSwitch(bool line);
    // The levels from that time on, into the VCD when this wire has it.
    void Record(uint64_t time);

    SimTarget* const target_;
    SwdLink swd_;
    JtagChain jtag_;
    Protocol protocol_ = Protocol::kJtag;
    uint8_t lowValue_ = 0;
    uint8_t lowDirection_ = 0;
    bool clock_ = false;
    uint32_t highCycles_ = 0;
    // The 16 bits after a run of high cycles, while they come.
    bool collecting_ = false;
    uint32_t sequence_ = 0;
    uint32_t sequenceBits_ = 0;
    // Nanoseconds: the last edge; each edge comes half a period later.
    uint64_t lastEdge_ = 0;
    VcdRecorder* vcd_ = nullptr;
    bool vcdAsked_ = false;
};

}  // namespace Ftd2xxSim
