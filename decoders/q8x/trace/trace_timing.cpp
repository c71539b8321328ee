// The timing stream of the trace decode: the per-packet timing of each
// protocol mode, the timing carried from the end of one page into the next,
// and the standby timing of packets decoded without the PC stream.
#include <algorithm>
#include <limits>

#include "trace_decode.h"

namespace q8x {

namespace {

// Timing bits read up to and including the first 0. A run that the bits end
// before its 0 is incomplete and keeps the error that ended it.
struct RunLength {
    uint64_t count = 0;
    bool complete = false;
    decode_error_t end = decode_error_t::None;
};

RunLength ReadRunLength(SyncPage_t& page)
{
    RunLength run;
    for (;;) {
        uint32_t bit = 0;
        try {
            bit = page.CurrentTimingBit();
        } catch (decode_error_t error) {
            run.end = error;
            return run;
        }
        page.ConsumeTimingBit();
        ++run.count;
        if (bit == 0) {
            run.complete = true;
            return run;
        }
    }
}

// The 1 bits that end the page's timing bits; 0 when a 0 follows them (the
// 0 stays unread).
uint64_t ReadTrailingStall(SyncPage_t& page)
{
    uint64_t count = 0;
    for (;;) {
        try {
            if (page.CurrentTimingBit() == 0) {
                return 0;
            }
        } catch (decode_error_t) {
            return count;
        }
        page.ConsumeTimingBit();
        ++count;
    }
}

// A cycle count with cycles added, held at the largest count rather than
// wrapping (IDLE's count already is the largest).
uint32_t AddCycles(uint64_t cycles, uint64_t added)
{
    constexpr uint64_t kMost = std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(std::min(kMost, std::min(kMost, cycles) + std::min(kMost, added)));
}

}  // namespace

void TraceDecode_t::DecodePacketTiming()
{
    switch (protocolMode_) {
    case 0:
        DecodeCycleTiming();
        break;
    case 2:  // condition decisions
    case 4:  // stalls
    case 5:
        break;
    case 6:
    case 7:
        DecodeGeneratorEvents();
        break;
    default:
        throw decode_error_t::BadInternalEvent;
    }
}

void TraceDecode_t::DecodeCycleTiming()
{
    for (MemRefEvent_t* reference = page_->CurrentMemRefEvent();
         reference != nullptr && reference->HasEventOffset(packetCount_); reference = page_->CurrentMemRefEvent()) {
        AttachMemRef(*reference);
        page_->AdvanceMemRef();
    }
    if ((streamFlags_ & SyncPage_t::kTimingStreamOn) == 0) {
        return;
    }
    const RunLength run = ReadRunLength(*page_);
    if (!run.complete) {
        throw run.end;
    }
    records_[0].cycleCount = AddCycles(run.count, carriedStall_);
    records_[0].flags |= kCycleCycleCount;
    carriedStall_ = 0;
}

void TraceDecode_t::DecodeGeneratorEvents()
{
    uint8_t events = 0;
    bool reported = false;
    try {
        switch (eventGenerators_) {
        case 1:
            reported = DecodeEvents1(&events);
            break;
        case 2:
            reported = DecodeEvents2(&events);
            break;
        case 3:
            reported = DecodeEvents3(&events);
            break;
        case 4:
            reported = DecodeEvents4(&events);
            break;
        default:
            break;
        }
    } catch (decode_error_t error) {
        RecordError(error);
        return;
    }
    if (reported) {
        records_[0].eventBits = events;
    }
}

bool TraceDecode_t::DecodeEvents4(uint8_t*)
{
    return false;
}

bool TraceDecode_t::DecodeEvents3(uint8_t*)
{
    return false;
}

bool TraceDecode_t::DecodeEvents2(uint8_t*)
{
    return false;
}

bool TraceDecode_t::DecodeEvents1(uint8_t*)
{
    return false;
}

void TraceDecode_t::CarryEndOfPageTiming()
{
    if (protocolMode_ == 4 || protocolMode_ == 5) {
        return;  // their stalls carry as stall decoding leaves them
    }
    carriedStall_ += ReadTrailingStall(*page_);
}

void TraceDecode_t::CheckStandbyTiming()
{
    CycleRecord_t& first = records_[0];
    first.status = kStatusTimingTrace.With(first.status, kTimingOnWithoutPcTrace);
    if (page_ == nullptr) {
        throw decode_error_t::MissingTimingBits;
    }
    if (page_->CurrentTimingBit() == 0) {
        throw decode_error_t::InvalidStandbyTiming;
    }
    page_->ConsumeTimingBit();
}

}  // namespace q8x
