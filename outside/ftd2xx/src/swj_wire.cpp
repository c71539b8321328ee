#include "swj_wire.h"

namespace Ftd2xxSim {

namespace {

constexpr uint8_t kDataOutPin = 0x02;  // ADBUS1
constexpr uint8_t kTmsPin = 0x08;      // ADBUS3

constexpr uint32_t kSwitchAfterHighCycles = 50;
constexpr uint32_t kJtagToSwd = 0xE79E;
constexpr uint32_t kSwdToJtag = 0xE73C;

// The VCD's clock: half a period of 50 ns, a change 10 ns after its edge.
constexpr uint64_t kHalfPeriodNs = 50;
constexpr uint64_t kSettleNs = 10;

}  // namespace

SwjWire::SwjWire(const std::string& targetName)
    : target_(SimTarget_Get(targetName.c_str())), swd_(target_), jtag_(target_)
{
}

SwjWire::~SwjWire()
{
    VcdRecorder::Release(this);
}

bool SwjWire::HostDrivesLine() const
{
    return (lowValue_ & kTmsPin) != 0 && (lowDirection_ & kDataOutPin) != 0;
}

bool SwjWire::DataLine() const
{
    if (HostDrivesLine()) {
        return (lowValue_ & kDataOutPin) != 0;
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
    lowValue_ = lowValue;
    lowDirection_ = lowDirection;
    Record(lastEdge_ + kSettleNs);
}

bool SwjWire::WatchSwitch(bool line)
{
    bool switched = false;
    if (collecting_) {
        sequence_ |= (line ? 1u : 0u) << sequenceBits_;
        if (++sequenceBits_ == 16) {
            collecting_ = false;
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
        // Both sequences start with a 0.
        collecting_ = true;
        sequence_ = 0;
        sequenceBits_ = 1;
    }
    highCycles_ = line ? highCycles_ + 1 : 0;
    return switched;
}

bool SwjWire::ClockEdge(bool rising)
{
    const bool before = DataIn();
    lastEdge_ += kHalfPeriodNs;
    clock_ = rising;
    Record(lastEdge_);
    if (rising) {
        const bool line = DataLine();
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
    const WireLevels levels = {clock_, DataLine(), clock_, Tms(), Tdi(), tdo};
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
