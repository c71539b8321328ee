// The command processor of one channel in MPSSE mode: it takes the command
// stream a host writes, keeps the pins and the clock divisor, clocks the
// data commands through the wire the device is attached to and queues what
// they read in for FT_Read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace Ftd2xxSim {

// What the clocking commands drive, edge by edge, as the chip clocks: idle
// low, a cycle is a rising then a falling edge. A command whose opcode has
// bit 0 set changes its output after falling edges (its first bit before
// the first rising edge), else after rising edges; one with bit 2 set
// samples its input at falling edges, else at rising edges. Without a wire,
// every bit read in is 0.
class MpsseWire {
public:
    virtual ~MpsseWire() = default;
    // The host's low pins changed: a 0x80 command, or a bit set up on
    // ADBUS1 (data out) or ADBUS3 (TMS).
    virtual void DrivePins(uint8_t lowValue, uint8_t lowDirection) = 0;
    // One edge of ADBUS0; answers ADBUS2 (data in) as it was just before.
    virtual bool ClockEdge(bool rising) = 0;
    // ADBUS2 now, for command 0x81.
    virtual bool DataIn() const = 0;
    // The commands of one FT_Write have run.
    virtual void WriteDone() = 0;
};

class MpsseEngine {
public:
    explicit MpsseEngine(MpsseWire* wire = nullptr) : wire_(wire) {}

    // Runs every complete command; an incomplete one waits for its rest.
    void Write(const uint8_t* bytes, std::size_t count);
    // Up to count of the bytes that wait; the number given.
    std::size_t Read(uint8_t* buffer, std::size_t count);
    void DropInput() { input_.clear(); }
    void DropIncompleteCommand() { pending_.clear(); }

    uint8_t LowValue() const { return lowValue_; }
    uint8_t LowDirection() const { return lowDirection_; }
    uint8_t HighValue() const { return highValue_; }
    uint8_t HighDirection() const { return highDirection_; }
    uint16_t Divisor() const { return divisor_; }

private:
    // The length of the command at that offset of pending_, or 0 while its
    // bytes have not all come.
    std::size_t CompleteCommandLength(std::size_t start) const;
    void Run(const uint8_t* command);
    // Clocks bits through the wire; what is read in is queued when the
    // opcode reads (bit 5).
    void ClockBytes(uint8_t opcode, const uint8_t* data, std::size_t byteCount);
    void ClockBits(uint8_t opcode, uint8_t data, std::size_t bitCount);
    // One clock cycle with the low pins set to that value for it; the
    // level read in.
    bool Cycle(uint8_t opcode, uint8_t lowValue);
    void SetLowPins(uint8_t value);

    MpsseWire* const wire_;
    std::vector<uint8_t> pending_;
    std::deque<uint8_t> input_;
    uint8_t lowValue_ = 0;
    uint8_t lowDirection_ = 0;
    uint8_t highValue_ = 0;
    uint8_t highDirection_ = 0;
    uint16_t divisor_ = 0;
};

}  // namespace Ftd2xxSim
