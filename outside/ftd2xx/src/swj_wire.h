// The board's wire to its part: the channel's low pins on one side, the
// part's combined JTAG/SWD port (SWJ-DP) and its reset pin on the other.
// ADBUS0 is SWCLK/TCK. In MPSSE mode the data line is ADBUS1 while ADBUS3 is
// high and ADBUS1 an output; in bit-bang mode it is ADBUS3 while that is an
// output; else it is the part's output, high when undriven. The switch
// detector, the SW-DP and the VCD's swdio see it. ADBUS2 reads it in SWD,
// TDO in JTAG. The TAP takes TMS from ADBUS3 and TDI from ADBUS1 (an input
// pin reads high). ADBUS5, while an output, is the part's nSRST; closing the
// device releases it. The port starts in JTAG; 50 or more high cycles and
// then 0xE79E (least significant bit first) switch it to SWD, 0xE73C to
// JTAG.
//
// The wire reports what it sees to the driver's event log, a line each:
// "line-reset <high cycles>" when a run of 50 or more high cycles of the
// data line ends (a low cycle, or the device closed), "to-swd" and "to-jtag"
// for the switch sequences after one, "nsrst <0|1>" for a change of the
// reset pin.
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
    // The wire to the simulated part of that name; its events go to the log
    // given, which outlives it.
    SwjWire(const std::string& targetName, std::string& events);
    ~SwjWire() override;
    SwjWire(const SwjWire&) = delete;
    SwjWire& operator=(const SwjWire&) = delete;

    void SetRouter(uint32_t idCode, uint32_t type) { jtag_.SetRouter(idCode, type); }
    // Whether the data line is ADBUS3 (the channel's bit-bang modes) rather
    // than ADBUS1.
    void SetBitBang(bool bitBang) { bitBang_ = bitBang; }
    // The device closed: nSRST released, a line reset under way reported.
    void Closed();

    void DrivePins(uint8_t lowValue, uint8_t lowDirection) override;
    bool ClockEdge(bool rising) override;
    bool DataIn() const override;
    void WriteDone() override;

private:
    enum class Protocol { kJtag, kSwd };

    void Event(const std::string& line);
    // The reset pin follows ADBUS5.
    void FollowResetPin();
    // Reports a run of high cycles long enough for a line reset.
    void EndHighRun();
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
    std::string& events_;
    SwdLink swd_;
    JtagChain jtag_;
    Protocol protocol_ = Protocol::kJtag;
    bool bitBang_ = false;
    uint8_t lowValue_ = 0;
    uint8_t lowDirection_ = 0;
    bool clock_ = false;
    bool resetPin_ = true;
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
