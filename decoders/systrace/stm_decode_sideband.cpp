// Sideband timing of CStmDecode: the receiver's 16-bit sideband words give
// every message a time in receiver ticks; alignment markers in the trace
// stream tie the two streams together.
#include <algorithm>

#include "data_source.h"
#include "little_endian.h"
#include "stm_decode.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// The kind bits are tested from the top down, so the highest one set wins: 0x6000 is skipped as
// ignored, not read as a timestamp. A word with none of them is an idle count. kNotEarlierThan is
// no kind of its own but a flag inside a timestamp word.
constexpr std::uint16_t kBitmapWord = 0x8000;
constexpr std::uint16_t kIgnoredWord = 0x4000;
constexpr std::uint16_t kTimestampWord = 0x2000;
constexpr std::uint16_t kNotEarlierThan = 0x1000;
constexpr std::uint16_t kEventWord = 0x0800;
constexpr std::uint32_t kBitmapTicks = 15;
constexpr std::uint32_t kSidebandStream = 1;
constexpr std::uint32_t kAlignmentSteps = 256;
// A marker id this far above the sideband's id is reached by reading on in
// the sideband.
constexpr std::uint32_t kAlignmentWindow = 100;
constexpr std::uint32_t kLaterMarkerMinimumRun = 15;

// Two values pass because bit 12 is the flag kNotEarlierThan. Comparing the whole top nibble keeps
// out bitmap words, whose lower bits can hold the same pattern.
bool IsTimestampWord(std::uint16_t word)
{
    return (word >> 12) == 0x2 || (word >> 12) == 0x3;
}

std::uint64_t EventControlWord(std::uint16_t word)
{
    const std::uint32_t kind = (word >> 8) & 3;
    const std::uint32_t code = word & 0xFF;
    if (kind == 0 && code == 0) return CStmDecode::kControlClockEdge;
    if (kind == 0 && code == 1) return CStmDecode::kControlDataTransition;
    return CStmDecode::kControlFrontEndFault;
}

}  // namespace

// Refills the buffer when fewer than two bytes are left. Without a source, or when a read brings
// nothing, the result is kCodeNoTiming and both counters stay at 0, so a later call asks the
// source again.
int CStmDecode::ReadSidebandWord(std::uint16_t* word)
{
    // A lone last byte is no word: it is dropped with its buffer.
    while (sidebandBytes_ < sidebandOffset_ + 2) {
        sidebandBytes_ = 0;
        sidebandOffset_ = 0;
        if (!dataSource_) return kCodeNoTiming;
        const std::uint32_t room = static_cast<std::uint32_t>(sidebandBuffer_.size());
        dataSource_->SeekReadTraceData(DataSeekNext, 0, sidebandBuffer_.data(), room, &sidebandBytes_,
                                       kSidebandStream, 0);
        if (sidebandBytes_ > room) sidebandBytes_ = room;
        if (sidebandBytes_ == 0) return kCodeNoTiming;
    }
    *word = ReadU16(&sidebandBuffer_[sidebandOffset_]);
    sidebandOffset_ += 2;
    return 0;
}

// Joins three words of 15 bits, most significant first, into a 45-bit time; the top bit of each
// word is masked off. Words 0x0001, 0x0000 and 0x0002 give 0x40000002.
int CStmDecode::ReadSidebandTimestamp(std::uint64_t* timestamp)
{
    *timestamp = 0;
    for (int i = 0; i < 3; ++i) {
        std::uint16_t word = 0;
        const int code = ReadSidebandWord(&word);
        if (code != 0) return code;
        *timestamp = (*timestamp << 15) | (word & 0x7FFF);
    }
    return 0;
}

// Words of other kinds are skipped without counting their ticks, as receiverTime_ is set from the
// timestamp itself. The id sits in bits 4 to 11: word 0x2AB0 gives 0xAB.
int CStmDecode::FindSidebandTimestamp(std::uint32_t* id)
{
    std::uint16_t word = 0;
    do {
        const int code = ReadSidebandWord(&word);
        if (code != 0) return code;
    } while (!IsTimestampWord(word));
    *id = (word >> 4) & 0xFF;
    const int code = ReadSidebandTimestamp(&receiverTime_);
    lastSidebandTimestamp_ = receiverTime_;
    return code;
}

// A marker is a run of at least minimumRun zero nibbles, then 0xF, a two-nibble lead of 0xF0 and
// four more nibbles. The id is the upper byte of those four: 0x1234 gives 0x12. A mismatch starts
// the run again from 0.
int CStmDecode::FindAlignmentMarker(std::uint32_t minimumRun, std::uint32_t* id)
{
    std::uint32_t run = 0;
    for (;;) {
        std::uint32_t nibble = 0;
        int code = ReadSample(&nibble);
        if (code != 0) return code;
        Advance();
        if (nibble == 0) {
            ++run;
            continue;
        }
        if (nibble == 0xF && run >= minimumRun) {
            std::uint64_t lead = 0;
            code = ReadNibbles(false, 2, &lead);
            if (code != 0) return code;
            if (lead == 0xF0) {
                std::uint64_t word = 0;
                code = ReadNibbles(false, 4, &word);
                if (code != 0) return code;
                *id = static_cast<std::uint32_t>(word >> 8) & 0xFF;
                return 0;
            }
        }
        run = 0;
    }
}

// Ids are compared as plain 8-bit numbers, without wrap-around.
int CStmDecode::AlignSideband()
{
    std::uint32_t sidebandId = 0;
    std::uint32_t markerId = 0;
    int code = FindSidebandTimestamp(&sidebandId);
    if (code == 0) code = FindAlignmentMarker(1, &markerId);
    while (code == 0 && markerId != sidebandId) {
        // Picks the stream that is behind. With sideband 10 and marker 12 the sideband is read on;
        // with sideband 20 and marker 18 the trace is.
        const bool readSideband = sidebandId <= markerId && markerId <= sidebandId + kAlignmentWindow;
        for (std::uint32_t steps = 1;; ++steps) {
            bool stop = false;
            if (readSideband) {
                code = FindSidebandTimestamp(&sidebandId);
                stop = markerId <= sidebandId || sidebandId < markerId + kAlignmentWindow;
            } else {
                code = FindAlignmentMarker(kLaterMarkerMinimumRun, &markerId);
                stop = markerId <= sidebandId || markerId > sidebandId + kAlignmentWindow;
            }
            if (code != 0 || stop) break;
            if (steps == kAlignmentSteps) return kCodeAlignmentLost;
        }
    }
    return code;
}

int CStmDecode::MessageTime(const StpMessage& message, std::uint64_t* ticks)
{
    // Four positions make a sample, and the one the position lies in counts as reached: positions
    // 0 to 3 reach 1 sample, 4 to 7 reach 2. A second message in the same sample is left with 0
    // new samples.
    const std::uint64_t reached = (message.position + 4) / 4;
    const std::uint64_t samples = reached > samplesAccounted_ ? reached - samplesAccounted_ : 0;
    samplesAccounted_ += samples;
    return CountSidebandTicks(samples, ticks);
}

// At least one step, even for no samples: a message always takes its share
// of the sideband.
int CStmDecode::CountSidebandTicks(std::uint64_t samples, std::uint64_t* ticks)
{
    *ticks = 0;
    std::uint64_t counted = 0;
    do {
        // An index other than 0 means that sidebandWord_ is a bitmap word used only in part. The
        // other kinds leave the index at 0, so the next step reads a new word.
        if (bitIndex_ == 0) {
            const int code = ReadSidebandWord(&sidebandWord_);
            if (code != 0) return code;
        }
        const std::uint16_t word = sidebandWord_;
        if (word & kBitmapWord) {
            // The rest of a word serves the next message.
            do {
                // Each bit is one tick, lowest first, and a set bit is a sample. For two samples,
                // word 0x8005 uses bits 0 to 2: three ticks, with bitIndex_ left at 3.
                counted += (word >> bitIndex_) & 1;
                ++*ticks;
                ++receiverTime_;
                bitIndex_ = (bitIndex_ + 1) % kBitmapTicks;
            } while (counted < samples && bitIndex_ != 0);
        } else if (word & kIgnoredWord) {
        } else if (word & kTimestampWord) {
            std::uint64_t timestamp = 0;
            const int code = ReadSidebandTimestamp(&timestamp);
            if (code != 0) return code;
            // With the flag, ticks can only grow: receiver time 100 and timestamp 130 add 30,
            // timestamp 90 adds none. Without it they can only shrink: 130 changes nothing and 90
            // takes off 10, limited to what ticks holds so that the unsigned value cannot wrap.
            if (word & kNotEarlierThan) {
                if (timestamp < receiverTime_) receiverTime_ = timestamp;
                *ticks += timestamp - receiverTime_;
            } else {
                if (receiverTime_ < timestamp) receiverTime_ = timestamp;
                *ticks -= std::min(*ticks, receiverTime_ - timestamp);
            }
            receiverTime_ = timestamp;
            lastSidebandTimestamp_ = timestamp;
            // Each timestamp word met here uses up one marker counted in unpairedMarkers_; with
            // none left the count ends.
            if (unpairedMarkers_ == 0) return kCodeBadSequence;
            --unpairedMarkers_;
        } else if (word & kEventWord) {
            SendControl(EventControlWord(word));
        } else {
            // Idle time is given in units of a full bitmap word: 0x0003 is 45 ticks without a
            // sample.
            const std::uint64_t idle = kBitmapTicks * static_cast<std::uint64_t>(word & 0x7FF);
            *ticks += idle;
            receiverTime_ += idle;
        }
    } while (counted < samples);
    return 0;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
