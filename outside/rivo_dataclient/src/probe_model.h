// The capture hardware behind the simulated probe's registers: the signals
// of a channel's lines as the probe samples them (the export clock as a
// square wave on line 0, the data lines changing on both of its edges), the
// oversampling FIFOs that a trigger fills with those samples, the frequency
// counter, and the status registers that clear when written.
//
// The model keeps no lock of its own: the simulated probe calls it with its
// lock held, handing it the register map.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace RivoSim {

using RegisterMap = std::map<std::pair<uint32_t, uint32_t>, uint32_t>;

class ProbeModel {
public:
    static constexpr uint32_t kLines = 8;
    static constexpr uint32_t kChannels = 4;
    // The words a trigger puts in each FIFO: 16 samples each, bit s % 16 of
    // word s / 16 holding sample s.
    static constexpr uint32_t kFifoWords = 512;

    enum class FifoFault { kNone, kNeverFills, kStuck };

    // Back to a probe without clock, skews, test bits, jitter or faults;
    // the link status registers idle (0x80) in the map.
    void Reset(RegisterMap& registers);

    // The export clock in Hz; 0 leaves every line constant.
    void SetExportClock(double hz) { exportClock_ = hz; }
    // Each read of a frequency count is off by this much, +percent and
    // -percent in turn.
    void SetJitter(double percent) { jitterPercent_ = percent; }
    // A line's skew (it arrives later by that many samples) and the samples
    // its high level lasts longer (shorter when negative).
    void SetLineSignal(uint32_t line, int32_t skew, int32_t stretch);
    // The bits a data line carries, one a clock edge, repeated; none: the
    // generator's pattern or the pseudo-random stream again.
    void SetDataBits(uint32_t line, std::vector<uint8_t> bits);
    void SetFifoFault(uint32_t line, FifoFault fault);

    // The pattern the on-board generator sends now (its name as
    // verification_capture.h knows it, and its data pins); false while it is
    // off.
    static bool GeneratorPattern(const RegisterMap& registers, std::string& name, uint32_t& pins);

    // The value a register answers when the model owns it; false for a
    // register of the plain map.
    bool Read(const RegisterMap& registers, uint32_t access, uint32_t address, uint32_t& value);
    // After the map took a written value: the trigger sequence fills the
    // FIFOs, the error registers clear.
    void Wrote(RegisterMap& registers, uint32_t access, uint32_t address, uint32_t value);

    // Sample s of a line as the probe sees it now (1 or 0).
    int Sample(const RegisterMap& registers, uint32_t line, int64_t sample) const;
    // Bytes first to first + count - 1 of the stream the data lines carry
    // into a capture: at each clock edge one bit of each data line in use
    // (those whose register A in channel 0 is enabled, line 1 when none
    // is), from the lowest line up, packed from bit 0 of byte 0 on.
    void CaptureBytes(const RegisterMap& registers, uint64_t first, uint32_t count, unsigned char* bytes) const;

private:
    struct Line {
        int32_t skew = 0;
        int32_t stretch = 0;
        std::vector<uint8_t> bits;
    };
    struct Fifo {
        std::deque<uint16_t> words;
        FifoFault fault = FifoFault::kNone;
    };

    // Samples of the sampling clock per export clock period; 0 without a
    // clock.
    double Oversampling(const RegisterMap& registers) const;
    // The bit a data line carries at a clock edge.
    int DataBit(const RegisterMap& registers, uint32_t line, int64_t edge) const;
    // The bits a data line carries from edge 0, one period of them.
    std::vector<uint8_t> LineBits(const RegisterMap& registers, uint32_t line) const;
    // The test's bits of a line, or the pseudo-random stream.
    const std::vector<uint8_t>& LineSource(uint32_t line) const;
    // The line before skew and stretch, at a time in samples.
    int Level(const RegisterMap& registers, uint32_t line, double time, double halfPeriod) const;
    void Trigger(const RegisterMap& registers);
    // The count a read of channel's counter gives: anew (and the jitter's
    // turn taken) for its low half, as latched for its high half.
    uint32_t Count(const RegisterMap& registers, uint32_t channel, bool lowHalf);

    double exportClock_ = 0.0;
    double jitterPercent_ = 0.0;
    bool jitterUp_ = true;
    // A count as its low half was read, for the read of its high half.
    std::array<uint32_t, kChannels> latched_{};
    std::array<Line, kLines> lines_;
    std::array<Fifo, kLines> fifos_;
    // The last three values written to the oversampling control.
    std::deque<uint32_t> control_;
};

// A FIFO fault by its name: "none", "never_fills" (a trigger fills it half
// and never full), "stuck" (it holds words whose count never drops); false
// for another name.
bool FifoFaultNamed(const std::string& name, ProbeModel::FifoFault& fault);
// Bits written as '0' and '1'; false for another character.
bool BitsWritten(const std::string& text, std::vector<uint8_t>& bits);

// The probe's registers that the model answers or watches.
namespace Registers {
constexpr uint32_t kCaptureAccess = 1;
constexpr uint32_t kClockLow = 0x08000030;
constexpr uint32_t kClockHigh = 0x08000032;
constexpr uint32_t kClockRatio = 0x08000034;
// The on-board pattern generator: pattern code | width code, 0 when off.
constexpr uint32_t kGenerator = 0x08000010;
}  // namespace Registers

}  // namespace RivoSim
