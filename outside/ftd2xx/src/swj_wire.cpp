/*
 * Connects the levels a host puts on its pins to the simulated debug port and its reset pin.
 * DrivePins stores the levels and acts at once only on reset; the protocol engines move in
 * ClockEdge, where the switch detector sees each rising edge first and the edge then goes to the
 * SWD link or the JTAG chain. What happens is logged as text events and recorded as waveform
 * levels, on a simulated time that advances with the edges.
 */
#include "swj_wire.h"

namespace Ftd2xxSim {

namespace {

constexpr uint8_t kDataOutPin = 0x02;  // ADBUS1
constexpr uint8_t kTmsPin = 0x08;      // ADBUS3
constexpr uint8_t kResetPin = 0x20;    // ADBUS5

constexpr uint32_t kSwitchAfterHighCycles = 50;
constexpr uint32_t kJtagToSwd = 0xE79E;
constexpr uint32_t kSwdToJtag = 0xE73C;

// The VCD's clock: half a period of 50 ns, a change 10 ns after its edge.
constexpr uint64_t kHalfPeriodNs = 50;
// Must stay below the half period, so that a settled change is recorded before the next edge and
// times never run backwards.
constexpr uint64_t kSettleNs = 10;

}  // namespace

// target_ is declared ahead of swd_ and jtag_, so it is already set when they are built from it.
SwjWire::SwjWire(const std::string& targetName, std::string& events)
    : target_(SimTarget_Get(targetName.c_str())), events_(events), swd_(target_), jtag_(target_)
{
}

SwjWire::~SwjWire()
{
    // A board taken away lets go of its part's reset.
    if (!resetPin_) {
        SimTarget_ResetPin(target_, 1);
    }
    VcdRecorder::Release(this);
}

void SwjWire::Event(const std::string& line)
{
    events_ += line + "\n";
}

bool SwjWire::HostDrivesLine() const
{
    if (bitBang_) {
        return (lowDirection_ & kTmsPin) != 0;
    }
    // In MPSSE mode a high ADBUS3 acts as the output enable for the data on ADBUS1.
    return (lowValue_ & kTmsPin) != 0 && (lowDirection_ & kDataOutPin) != 0;
}

bool SwjWire::DataLine() const
{
    // While the host drives, its level wins over anything the part puts out.
    if (HostDrivesLine()) {
        return (lowValue_ & (bitBang_ ? kTmsPin : kDataOutPin)) != 0;
    }
    return protocol_ == Protocol::kSwd && swd_.Driving() ? swd_.Level() : true;
}

bool SwjWire::Tms() const
{
    return (lowDirection_ & kTmsPin) == 0 || (lowValue_ & kTmsPin) != 0;
}

bool SwjWire::Tdi() const
{
    return (lowDirection_ & kDataOutPin) == 0 || (lowValue_ & kDataOutPin) != 0;
}

bool SwjWire::DataIn() const
{
    return protocol_ == Protocol::kSwd ? DataLine() : jtag_.Tdo();
}

void SwjWire::DrivePins(uint8_t lowValue, uint8_t lowDirection)
{
    // Both levels are stored first because the reset check and the recording read them.
    lowValue_ = lowValue;
    lowDirection_ = lowDirection;
    FollowResetPin();
    Record(lastEdge_ + kSettleNs);
}

void SwjWire::FollowResetPin()
{
    const bool level = (lowDirection_ & kResetPin) == 0 || (lowValue_ & kResetPin) != 0;
    if (level != resetPin_) {
        resetPin_ = level;
        Event(level ? "nsrst 1" : "nsrst 0");
        SimTarget_ResetPin(target_, level ? 1 : 0);
    }
}

void SwjWire::Closed()
{
    // Reported before the count is cleared, so a run cut off by closing is logged once.
    EndHighRun();
    highCycles_ = 0;
    // Making ADBUS5 an input is what lets FollowResetPin see the reset as high.
    lowDirection_ &= static_cast<uint8_t>(~kResetPin);
    FollowResetPin();
    Record(lastEdge_ + kSettleNs);
}

void SwjWire::EndHighRun()
{
    if (highCycles_ >= kSwitchAfterHighCycles) {
        Event("line-reset " + std::to_string(highCycles_));
    }
}

bool SwjWire::WatchSwitch(bool line)
{
    bool switched = false;
    if (collecting_) {
        // The first bit to arrive is bit 0.
        sequence_ |= (line ? 1u : 0u) << sequenceBits_;
        if (++sequenceBits_ == 16) {
            collecting_ = false;
            if (sequence_ == kJtagToSwd) {
                Event("to-swd");
            } else if (sequence_ == kSwdToJtag) {
                Event("to-jtag");
            }
            // The event above is logged even if the port already uses that protocol, but only a
            // real change resets an engine.
            if (sequence_ == kJtagToSwd && protocol_ != Protocol::kSwd) {
                protocol_ = Protocol::kSwd;
                swd_.Reset();
                switched = true;
            } else if (sequence_ == kSwdToJtag && protocol_ != Protocol::kJtag) {
                protocol_ = Protocol::kJtag;
                jtag_.Reset();
                switched = true;
            }
        }
    } else if (!line && highCycles_ >= kSwitchAfterHighCycles) {
        EndHighRun();
        // Both sequences start with a 0.
        collecting_ = true;
        sequence_ = 0;
        sequenceBits_ = 1;
    }
    // Updated last, because the test above needs the length of the run that this low bit ends.
    // Bits of a sequence count too: 0xE79E ends in three 1s, so 50 high cycles after it are
    // reported as 53.
    highCycles_ = line ? highCycles_ + 1 : 0;
    return switched;
}

bool SwjWire::ClockEdge(bool rising)
{
    // Read before anything moves, as the edge may change what the part drives.
    const bool before = DataIn();
    lastEdge_ += kHalfPeriodNs;
    clock_ = rising;
    Record(lastEdge_);
    if (rising) {
        const bool line = DataLine();
        // The edge that completes a switch goes to neither engine.
        if (!WatchSwitch(line)) {
            if (protocol_ == Protocol::kSwd) {
                swd_.Rising(line, HostDrivesLine());
            } else {
                jtag_.Rising(Tms(), Tdi());
            }
        }
    } else if (protocol_ == Protocol::kJtag) {
        jtag_.Falling();
    }
    Record(lastEdge_ + kSettleNs);
    return before;
}

void SwjWire::WriteDone()
{
    if (vcd_ != nullptr) {
        vcd_->Flush();
    }
    // The next write comes later than anything of this one.
    lastEdge_ += kHalfPeriodNs;
}

void SwjWire::Record(uint64_t time)
{
    const bool tdo = protocol_ == Protocol::kJtag ? jtag_.Tdo() : true;
    const WireLevels levels = {clock_, DataLine(), clock_, Tms(), Tdi(), tdo, resetPin_};
    // The first call offers these levels as the starting point and asks just once; if no recorder
    // is given, later calls do nothing.
    if (!vcdAsked_) {
        vcdAsked_ = true;
        vcd_ = VcdRecorder::Claim(this, levels);
        return;
    }
    if (vcd_ != nullptr) {
        vcd_->Change(time, levels);
    }
}

}  // namespace Ftd2xxSim
