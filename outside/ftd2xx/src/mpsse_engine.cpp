/*
 * Interprets a stream of MPSSE commands and turns the clocking ones into pin levels and clock
 * edges on the attached wire. Write appends to a pending buffer and runs each command once all its
 * bytes are there, so a command may be split over several writes. Every clocked bit passes through
 * Cycle, which fixes the order of pin change, edges and sampling. Data read in, pin levels and
 * bad-command answers share one queue in command order, which Read drains.
 */
#include "mpsse_engine.h"

#include "byte_queue.h"

namespace Ftd2xxSim {

namespace {

// Opcode bits of the clocking commands.
constexpr uint8_t kWritesOnFalling = 0x01;
constexpr uint8_t kReadsOnFalling = 0x04;
constexpr uint8_t kWritesData = 0x10;
constexpr uint8_t kReads = 0x20;
constexpr uint8_t kOnTms = 0x40;

constexpr uint8_t kDataOutPin = 0x02;  // ADBUS1
constexpr uint8_t kDataInPin = 0x04;   // ADBUS2
constexpr uint8_t kTmsPin = 0x08;      // ADBUS3

constexpr uint8_t kBadCommandAnswer = 0xFA;

uint8_t WithPin(uint8_t value, uint8_t pin, bool level)
{
    return static_cast<uint8_t>(level ? (value | pin) : (value & ~pin));
}

// The accepted forms all have bit 3 set, least significant bit first, which is the order
// ClockBytes uses. 0x19 writes, 0x39 writes and reads, 0x2C only reads. Other byte-clocking
// opcodes end up as bad commands.
bool IsByteClocking(uint8_t opcode)
{
    return opcode == 0x19 || opcode == 0x39 || opcode == 0x2C;
}

// 0x1B and 0x3B put bits on data out, 0x4B and 0x6B put them on TMS, and 0x2E only reads. 0x3B and
// 0x6B also read.
bool IsBitClocking(uint8_t opcode)
{
    return opcode == 0x1B || opcode == 0x3B || opcode == 0x4B || opcode == 0x6B || opcode == 0x2E;
}

}  // namespace

void MpsseEngine::Write(const uint8_t* bytes, std::size_t count)
{
    pending_.insert(pending_.end(), bytes, bytes + count);
    std::size_t start = 0;
    for (std::size_t length; (length = CompleteCommandLength(start)) != 0; start += length) {
        // The pointer goes into pending_, so nothing that runs from here may change that buffer.
        Run(pending_.data() + start);
    }
    // Erasing once after the loop keeps the offsets valid during it. The start of an incomplete
    // command moves to the front and waits for the next write.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
    if (wire_ != nullptr) {
        wire_->WriteDone();
    }
}

std::size_t MpsseEngine::Read(uint8_t* buffer, std::size_t count)
{
    return TakeBytes(input_, buffer, count);
}

std::size_t MpsseEngine::CompleteCommandLength(std::size_t start) const
{
    const std::size_t available = pending_.size() - start;
    if (available == 0) {
        return 0;
    }
    const uint8_t* command = pending_.data() + start;
    const uint8_t opcode = command[0];
    // One byte also covers unknown opcodes: Run answers them and parsing goes on with the next
    // byte.
    std::size_t length = 1;
    if (opcode == 0x80 || opcode == 0x82 || opcode == 0x86) {
        length = 3;
    } else if (IsByteClocking(opcode)) {
        length = 3;
        // The payload's size is known only once both length bytes are there; until then the length
        // of 3 exceeds what is available and the answer is 0. For 0x19 0x02 0x00 the whole command
        // is 3 + 3 = 6 bytes.
        if ((opcode & kWritesData) != 0 && available >= 3) {
            length += (command[1] | (command[2] << 8)) + 1u;
        }
    } else if (opcode == 0x2E) {
        // This test must precede IsBitClocking, which also accepts 0x2E but would give it a data
        // byte.
        length = 2;
    } else if (IsBitClocking(opcode)) {
        length = 3;
    }
    return available >= length ? length : 0;
}

// Needs a complete command, as it reads the operands without checking a length.
void MpsseEngine::Run(const uint8_t* command)
{
    const uint8_t opcode = command[0];
    switch (opcode) {
    case 0x80:
        lowDirection_ = command[2];
        lowValue_ = command[1];
        if (wire_ != nullptr) {
            wire_->DrivePins(lowValue_, lowDirection_);
        }
        return;
    case 0x82:
        // The high pins are only remembered; the wire is not told of them.
        highValue_ = command[1];
        highDirection_ = command[2];
        return;
    case 0x81:
        // The outputs' levels; ADBUS2, when an input, as the wire has it.
        input_.push_back(static_cast<uint8_t>(
            (lowValue_ & lowDirection_) |
            ((lowDirection_ & kDataInPin) == 0 && wire_ != nullptr && wire_->DataIn() ? kDataInPin : 0)));
        return;
    case 0x86:
        divisor_ = static_cast<uint16_t>(command[1] | (command[2] << 8));
        return;
    case 0x85:  // loopback off
    case 0x87:  // send what waits at once
        return;
    default:
        break;
    }
    if (IsByteClocking(opcode)) {
        // The field holds the count less one: 0 clocks one byte, 0xFFFF clocks 65536.
        const std::size_t byteCount = (command[1] | (command[2] << 8)) + 1u;
        ClockBytes(opcode, (opcode & kWritesData) != 0 ? command + 3 : nullptr, byteCount);
    } else if (IsBitClocking(opcode)) {
        // 0x2E has no third byte; reading one would take the next command's opcode or run past the
        // buffer.
        ClockBits(opcode, opcode == 0x2E ? 0 : command[2], command[1] % 8u + 1u);
    } else {
        input_.push_back(kBadCommandAnswer);
        input_.push_back(opcode);
    }
}

void MpsseEngine::ClockBytes(uint8_t opcode, const uint8_t* data, std::size_t byteCount)
{
    for (std::size_t index = 0; index < byteCount; ++index) {
        uint8_t in = 0;
        for (int bit = 0; bit < 8; ++bit) {
            // Without data the pins keep their present levels while the clock runs.
            const uint8_t value =
                data != nullptr ? WithPin(lowValue_, kDataOutPin, ((data[index] >> bit) & 1) != 0) : lowValue_;
            // Cycle must run for write-only commands too, since it makes the clock edges; its
            // result is then dropped below.
            if (Cycle(opcode, value)) {
                in |= static_cast<uint8_t>(1u << bit);
            }
        }
        if ((opcode & kReads) != 0) {
            input_.push_back(in);
        }
    }
}

void MpsseEngine::ClockBits(uint8_t opcode, uint8_t data, std::size_t bitCount)
{
    const bool onTms = (opcode & kOnTms) != 0;
    uint8_t base = lowValue_;
    if (onTms) {
        // Bit 7 of a TMS command's byte is the data-out level held meanwhile.
        base = WithPin(base, kDataOutPin, (data & 0x80) != 0);
    }
    // Fewer than eight bits end up at the top of the byte: reading 1, 0, 1 gives 0x80, 0x40, 0xA0,
    // and the host shifts down by five to get 5.
    uint8_t in = 0;
    for (std::size_t bit = 0; bit < bitCount; ++bit) {
        const bool level = ((data >> bit) & 1) != 0;
        uint8_t value = base;
        if (onTms) {
            value = WithPin(base, kTmsPin, level);
        } else if ((opcode & kWritesData) != 0) {
            value = WithPin(base, kDataOutPin, level);
        }
        // Bits read in enter at bit 7 and move down.
        in = static_cast<uint8_t>((in >> 1) | (Cycle(opcode, value) ? 0x80 : 0));
    }
    if ((opcode & kReads) != 0) {
        input_.push_back(in);
    }
}

void MpsseEngine::SetLowPins(uint8_t value)
{
    // The wire hears only of real changes, so a run of equal bits causes no repeated calls.
    if (value != lowValue_) {
        lowValue_ = value;
        if (wire_ != nullptr) {
            wire_->DrivePins(lowValue_, lowDirection_);
        }
    }
}

bool MpsseEngine::Cycle(uint8_t opcode, uint8_t lowValue)
{
    // Without a wire the levels are still kept, so LowValue() ends as it would with one.
    if (wire_ == nullptr) {
        lowValue_ = lowValue;
        return false;
    }
    const bool writesOnFalling = (opcode & kWritesOnFalling) != 0;
    // The new level is out before the rising edge, where the part samples it.
    if (writesOnFalling) {
        SetLowPins(lowValue);
    }
    const bool atRising = wire_->ClockEdge(true);
    // Here the part still sees the former level at the rising edge, and the new one only after it.
    if (!writesOnFalling) {
        SetLowPins(lowValue);
    }
    const bool atFalling = wire_->ClockEdge(false);
    // ClockEdge answers the level from just before its edge, so both are collected and the opcode
    // picks one.
    return (opcode & kReadsOnFalling) != 0 ? atFalling : atRising;
}

}  // namespace Ftd2xxSim
