// The SW-DP's side of the serial wire, bit by bit: it samples the data line
// at rising edges and drives it after them. A request's bits count only
// while the host drives the line; one with a bad start, stop, park or
// parity bit gets no answer. A read is answered with the ack on the next
// three edges, 32 data bits and their parity, then the line is released; a
// write with the ack, a turnaround, then the host's 32 data bits and parity
// from the 14th rising edge of the transfer, which the part takes when its
// ack was OK and the parity good. 50 high cycles reset the line.
#pragma once

#include <cstdint>

#include "SimTarget.h"

namespace Ftd2xxSim {

class SwdLink {
public:
    explicit SwdLink(SimTarget* target) : target_(target) {}

    // As after the switch to SWD: deaf until a line reset.
    void Reset();
    // One rising edge: the line as sampled and whether the host drove it.
    void Rising(bool line, bool hostDriving);
    // The part's drive after the last edge.
    bool Driving() const { return driving_; }
    bool Level() const { return level_; }

private:
    enum class Phase { kLockedOut, kInLineReset, kIdle, kRequest, kReadAnswer, kWriteAnswer };

    void Drive(bool level)
    {
        driving_ = true;
        level_ = level;
    }
    void Release() { driving_ = false; }
    void TakeRequestBit(bool line);
    void AnswerRead();
    void AnswerWrite(bool line);

    SimTarget* const target_;
    Phase phase_ = Phase::kLockedOut;
    uint32_t highCycles_ = 0;
    uint8_t request_ = 0;
    // Request bits taken, then the edges of the answer.
    uint32_t count_ = 0;
    uint32_t ack_ = 0;
    uint32_t data_ = 0;
    bool driving_ = false;
    bool level_ = true;
};

}  // namespace Ftd2xxSim
