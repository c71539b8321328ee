/*
 * Plays the part's side of SWD as a state machine stepped once per rising clock edge. A line reset
 * is looked for first and cuts short any phase; otherwise the edge goes to the current phase.
 * Eight request bits are gathered, the target gives an ack, and the answer is then played out edge
 * by edge. The same counter numbers request bits and answer edges, so it starts anew for each.
 */
#include "swd_link.h"

namespace Ftd2xxSim {

namespace {

constexpr uint32_t kLineResetCycles = 50;
// The edges of an answer, counted from the one after the park bit.
constexpr uint32_t kAckEdges = 3;
// Read data takes edges 4 to 35 and parity edge 36; write data takes edges 6 to 37 and parity edge
// 38.
constexpr uint32_t kReadParityEdge = kAckEdges + 32 + 1;
constexpr uint32_t kWriteFirstDataEdge = kAckEdges + 3;
constexpr uint32_t kWriteParityEdge = kWriteFirstDataEdge + 32;

bool Parity(uint32_t value)
{
    return (__builtin_popcount(value) & 1) != 0;
}

// Start 1, parity over APnDP, RnW and A[3:2], stop 0, park 1.
bool GoodRequest(uint8_t request)
{
    // For example 0xA5 passes: start and park are 1, stop is 0, and bits 4:1 hold one 1, which
    // matches the parity bit 5.
    return (request & 0x01) != 0 && (request & 0x40) == 0 && (request & 0x80) != 0 &&
           Parity((request >> 1) & 0xF) == ((request & 0x20) != 0);
}

}  // namespace

void SwdLink::Reset()
{
    phase_ = Phase::kLockedOut;
    highCycles_ = 0;
    Release();
}

void SwdLink::Rising(bool line, bool hostDriving)
{
    // Counted in every phase, so 50 high cycles also bring the link out of its locked state.
    highCycles_ = line ? highCycles_ + 1 : 0;
    if (highCycles_ >= kLineResetCycles) {
        phase_ = Phase::kInLineReset;
        Release();
        return;
    }
    switch (phase_) {
    case Phase::kLockedOut:
        return;
    case Phase::kInLineReset:
        if (!line) {
            phase_ = Phase::kIdle;
        }
        return;
    case Phase::kIdle:
        if (hostDriving && line) {
            phase_ = Phase::kRequest;
            // The high bit that ends idle is itself the start bit, so it is stored as bit 0 and
            // counted.
            request_ = 1;
            count_ = 1;
        }
        return;
    case Phase::kRequest:
        if (!hostDriving) {
            phase_ = Phase::kIdle;
            return;
        }
        TakeRequestBit(line);
        return;
    case Phase::kReadAnswer:
        AnswerRead();
        return;
    case Phase::kWriteAnswer:
        AnswerWrite(line);
        return;
    }
}

void SwdLink::TakeRequestBit(bool line)
{
    request_ = static_cast<uint8_t>(request_ | (line ? 1u << count_ : 0u));
    if (++count_ < 8) {
        return;
    }
    // Set before the checks, so a request that gets no answer leaves the link waiting for a new
    // start bit.
    phase_ = Phase::kIdle;
    if (!GoodRequest(request_)) {
        return;
    }
    data_ = 0;
    ack_ = SimTarget_SwdRequest(target_, request_, &data_);
    if (ack_ == 0) {
        return;
    }
    phase_ = (request_ & 0x04) != 0 ? Phase::kReadAnswer : Phase::kWriteAnswer;
    // AnswerWrite ORs the host's bits in, so it must begin from zero.
    if (phase_ == Phase::kWriteAnswer) {
        data_ = 0;
    }
    count_ = 0;
}

void SwdLink::AnswerRead()
{
    ++count_;
    if (count_ <= kAckEdges) {
        // Least significant bit first: an ack of 1 goes out as 1, 0, 0.
        Drive(((ack_ >> (count_ - 1)) & 1) != 0);
    } else if (ack_ != SIM_TARGET_ACK_OK || count_ > kReadParityEdge) {
        // A refused read lets go at edge 4, with no data phase; a good one at edge 37, after the
        // parity.
        Release();
        phase_ = Phase::kIdle;
    } else if (count_ < kReadParityEdge) {
        Drive(((data_ >> (count_ - kAckEdges - 1)) & 1) != 0);
    } else {
        Drive(Parity(data_));
    }
}

void SwdLink::AnswerWrite(bool line)
{
    ++count_;
    if (count_ <= kAckEdges) {
        Drive(((ack_ >> (count_ - 1)) & 1) != 0);
    } else if (count_ == kAckEdges + 1) {
        // The host needs the line for its data, so the part lets go right after the ack.
        Release();
    } else if (count_ >= kWriteFirstDataEdge && count_ < kWriteParityEdge) {
        data_ |= (line ? 1u : 0u) << (count_ - kWriteFirstDataEdge);
    } else if (count_ == kWriteParityEdge) {
        // A write refused, or whose parity is bad, still takes its data
        // phase, and drops it.
        if (ack_ == SIM_TARGET_ACK_OK && line == Parity(data_)) {
            SimTarget_SwdWriteData(target_, data_);
        }
        phase_ = Phase::kIdle;
    }
}

}  // namespace Ftd2xxSim
