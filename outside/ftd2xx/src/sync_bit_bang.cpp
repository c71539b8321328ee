#include "sync_bit_bang.h"

#include "byte_queue.h"

namespace Ftd2xxSim {

namespace {

constexpr uint8_t kClockPin = 0x01;   // ADBUS0
constexpr uint8_t kDataInPin = 0x04;  // ADBUS2

}  // namespace

void SyncBitBang::Write(const uint8_t* bytes, std::size_t count)
{
    for (std::size_t index = 0; index < count; ++index) {
        // The pins as the byte finds them: the outputs' levels, ADBUS2 from
        // the wire when it is an input, other inputs 0.
        const bool dataIn = (direction_ & kDataInPin) == 0 && wire_ != nullptr && wire_->DataIn();
        if (input_.size() < kInputRoom) {
            input_.push_back(static_cast<uint8_t>((value_ & direction_) | (dataIn ? kDataInPin : 0)));
        }
        const uint8_t value = bytes[index];
        const bool clockChanges = ((value ^ value_) & kClockPin) != 0 && (direction_ & kClockPin) != 0;
        value_ = value;
        if (wire_ != nullptr) {
            wire_->DrivePins(value_, direction_);
            if (clockChanges) {
                wire_->ClockEdge((value_ & kClockPin) != 0);
            }
        }
    }
    if (wire_ != nullptr) {
        wire_->WriteDone();
    }
}

std::size_t SyncBitBang::Read(uint8_t* buffer, std::size_t count)
{
    return TakeBytes(input_, buffer, count);
}

}  // namespace Ftd2xxSim
