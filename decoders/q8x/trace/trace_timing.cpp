// The timing stream of the trace decode: the per-packet timing of each
// protocol mode, the timing carried from the end of one page into the next,
// and the standby timing of packets decoded without the PC stream.
#include <algorithm>
#include <cstddef>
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

uint32_t ReadDataBit(SyncPage_t& page)
{
    const uint32_t bit = page.CurrentDataBit();
    page.ConsumeDataBit();
    return bit;
}

// A bit f, and a bit s only when f is 1: f + 2s, so 0, 1 or 3.
uint32_t ReadDataCode(SyncPage_t& page)
{
    if (ReadDataBit(page) == 0) {
        return 0;
    }
    return 1 + 2 * ReadDataBit(page);
}

// When the y or z bit of a code x + 2y + 4z is read.
enum BitRead { kAlways, kNever, kAfterXIs0, kAfterXIs1, kAfterXYAre0 };

uint32_t ReadCode(SyncPage_t& page, BitRead yRead, BitRead zRead)
{
    const auto reads = [](BitRead when, uint32_t x, uint32_t y) {
        switch (when) {
        case kAlways:
            return true;
        case kAfterXIs0:
            return x == 0;
        case kAfterXIs1:
            return x == 1;
        case kAfterXYAre0:
            return x == 0 && y == 0;
        default:
            return false;
        }
    };
    const uint32_t x = ReadDataBit(page);
    const uint32_t y = reads(yRead, x, 0) ? ReadDataBit(page) : 0;
    const uint32_t z = reads(zRead, x, y) ? ReadDataBit(page) : 0;
    return x + 2 * y + 4 * z;
}

// The generator set a code stands for in one of the event tables; 0 marks a
// code without meaning.
template <std::size_t N>
uint8_t GeneratorsOf(const uint8_t (&table)[N], uint32_t code)
{
    const uint8_t generators = code < N ? table[code] : 0;
    if (generators == 0) {
        throw decode_error_t::BadEventData;
    }
    return generators;
}

// Data codes of ReadDataCode: 0, 1 and 3 name the first, second and third
// entry.
constexpr uint8_t kCodeOrder[4] = {0, 1, 0, 2};

// The set of a data code (0, 1 or 3) in a table of three.
uint8_t GeneratorsOfCode(const uint8_t (&table)[3], uint32_t code)
{
    return table[kCodeOrder[code]];
}

// The event sets of three and four generators by event count and protocol
// mode (6: the count says how many generators, the data bits which; 7: the
// other encoding); the tables of three by data code, the others by the code
// x + 2y + 4z of the data bits read.
constexpr uint8_t kThreeOneMode6[3] = {1, 2, 4};
constexpr uint8_t kThreeTwoMode6[3] = {3, 5, 6};
constexpr uint8_t kThreeTwoMode7[3] = {2, 3, 4};
constexpr uint8_t kFourOneMode6[4] = {1, 2, 8, 4};
constexpr uint8_t kFourTwoMode6[8] = {9, 3, 6, 5, 10, 0, 12, 0};
constexpr uint8_t kFourThreeMode6[4] = {11, 7, 14, 13};
constexpr uint8_t kFourTwoMode7[4] = {2, 8, 0, 4};
constexpr uint8_t kFourFourMode7[5] = {13, 11, 7, 14, 15};

}  // namespace

// ---- Stalls (protocol modes 4 and 5) ------------------------------------------------

TraceDecode_t::Stall TraceDecode_t::DecodeStall()
{
    Stall stall;
    if (eventGenerators_ < 1 || eventGenerators_ > 4) {
        return stall;
    }
    const RunLength run = ReadRunLength(*page_);
    stall.count = run.complete ? run.count - 1 : run.count;
    if (stall.count == 0) {
        return stall;
    }
    // Three and four generators report a stall only when its run ended in
    // the page; the data bits are read all the same.
    stall.reported = eventGenerators_ <= 2 || run.complete;
    switch (eventGenerators_) {
    case 1:
        stall.data = 1;
        break;
    case 2:
        stall.data = ReadDataBit(*page_) == 0 ? 1 : 2;
        break;
    case 3:
        stall.data = static_cast<uint8_t>(1u << kCodeOrder[ReadDataCode(*page_)]);
        break;
    default:
        stall.data = protocolMode_ == 5 ? UnaryStallData() : TwoBitStallData();
        break;
    }
    return stall;
}

uint8_t TraceDecode_t::TwoBitStallData()
{
    const uint32_t a = ReadDataBit(*page_);
    const uint32_t b = ReadDataBit(*page_);
    return static_cast<uint8_t>(1u << (a + 2 * b));
}

// Mode 5 names the generator by the number of bits up to the first 0.
uint8_t TraceDecode_t::UnaryStallData()
{
    constexpr uint32_t kMostBits = 5;
    uint32_t read = 0;
    try {
        while (read < kMostBits) {
            ++read;
            if (ReadDataBit(*page_) != 1) {
                break;
            }
        }
    } catch (decode_error_t) {
        --read;  // the read that raised read nothing
    }
    if (read < 1 || read > 4) {
        throw decode_error_t::BadEventData;
    }
    return static_cast<uint8_t>(1u << (read - 1));
}

void TraceDecode_t::DecodeStallTiming()
{
    CycleRecord_t& first = records_[0];
    if (carriedStall_ != 0) {
        first.stallCount = static_cast<uint8_t>(carriedStall_);
        first.stallData = carriedStallData_;
        first.flags |= kCycleStall;
        first.cycleCount = AddCycles(first.cycleCount, carriedStall_);
        carriedStall_ = 0;
        return;
    }
    Stall stall;
    try {
        stall = DecodeStall();
    } catch (decode_error_t error) {
        RecordError(error);
        return;
    }
    if (stall.reported) {
        first.flags |= kCycleStall;
        first.stallData = stall.data;
        first.stallCount = static_cast<uint8_t>(stall.count);
        first.cycleCount = AddCycles(first.cycleCount, stall.count);
    }
}

// ---- Condition decisions (protocol mode 2) ----------------------------------------

void TraceDecode_t::DecodePredicates()
{
    CycleRecord_t& first = records_[0];
    const uint32_t mask = first.predicateMask;
    uint32_t bits = 0;
    try {
        // One bit for every position from the highest set bit of the mask
        // down to 1; bit 0 never reads.
        for (uint32_t n = 5; n >= 1; --n) {
            if ((mask >> n) != 0 && ReadDataBit(*page_) == 1) {
                bits |= 1u << n;
            }
        }
    } catch (decode_error_t error) {
        RecordError(error);
    }
    first.predicateMask = mask;
    first.predicateBits = bits;
}

void TraceDecode_t::DecodePacketTiming()
{
    switch (protocolMode_) {
    case 0:
        DecodeCycleTiming();
        break;
    case 2:
        DecodePredicates();
        break;
    case 4:
    case 5:
        DecodeStallTiming();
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
    records_[0].cycleCount = ReadCycleCount();
    records_[0].flags |= kCycleCycleCount;
}

uint32_t TraceDecode_t::ReadCycleCount()
{
    const RunLength run = ReadRunLength(*page_);
    if (!run.complete) {
        throw run.end;
    }
    const uint32_t cycles = AddCycles(run.count, carriedStall_);
    carriedStall_ = 0;
    return cycles;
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

// Ones up to a 0, then the events: as many 1 bits as generators report,
// up to the 0 that starts the next packet's bits.
uint32_t TraceDecode_t::ReadEventCount()
{
    if ((streamFlags_ & SyncPage_t::kTimingStreamOn) == 0) {
        return 0;
    }
    try {
        while (page_->CurrentTimingBit() == 1) {
            page_->ConsumeTimingBit();
        }
        page_->ConsumeTimingBit();
        uint32_t count = 0;
        while (page_->CurrentTimingBit() == 1) {
            page_->ConsumeTimingBit();
            ++count;
        }
        return count;
    } catch (decode_error_t error) {
        throw error == decode_error_t::MissingTimingBits ? decode_error_t::BadEventTiming : error;
    }
}

bool TraceDecode_t::DecodeEvents4(uint8_t* events)
{
    const uint32_t count = ReadEventCount();
    const bool mode6 = protocolMode_ == 6;
    switch (count) {
    case 0:
        return false;
    case 1:
        *events = mode6 ? GeneratorsOf(kFourOneMode6, ReadCode(*page_, kAlways, kNever)) : 1;
        return true;
    case 2:
        *events = mode6 ? GeneratorsOf(kFourTwoMode6, ReadCode(*page_, kAlways, kAfterXIs0))
                        : GeneratorsOf(kFourTwoMode7, ReadCode(*page_, kAfterXIs1, kNever));
        return true;
    case 3:
        *events = mode6 ? GeneratorsOf(kFourThreeMode6, ReadCode(*page_, kAlways, kNever))
                        : GeneratorsOf(kFourTwoMode6, ReadCode(*page_, kAlways, kAfterXIs0));
        return true;
    case 4:
        *events = mode6 ? 15 : GeneratorsOf(kFourFourMode7, ReadCode(*page_, kAlways, kAfterXYAre0));
        return true;
    default:
        throw decode_error_t::MissingEventTiming;
    }
}

bool TraceDecode_t::DecodeEvents3(uint8_t* events)
{
    const uint32_t count = ReadEventCount();
    const bool mode6 = protocolMode_ == 6;
    switch (count) {
    case 0:
        return false;
    case 1:
        *events = mode6 ? GeneratorsOfCode(kThreeOneMode6, ReadDataCode(*page_)) : 1;
        return true;
    case 2:
        *events = GeneratorsOfCode(mode6 ? kThreeTwoMode6 : kThreeTwoMode7, ReadDataCode(*page_));
        return true;
    case 3:
        *events = mode6 ? 7 : (ReadDataBit(*page_) == 0 ? 6 : 5);
        return true;
    case 4:
        if (mode6) {
            throw decode_error_t::BadEventData;  // three generators cannot report four events
        }
        *events = 7;
        return true;
    default:
        throw decode_error_t::MissingEventTiming;
    }
}

bool TraceDecode_t::DecodeEvents2(uint8_t* events)
{
    return CountedEvents(events, 3);
}

bool TraceDecode_t::DecodeEvents1(uint8_t* events)
{
    return CountedEvents(events, 1);
}

// One or two generators: the event count is the set itself.
bool TraceDecode_t::CountedEvents(uint8_t* events, uint32_t largestSet)
{
    const uint32_t count = ReadEventCount();
    if (count == 0) {
        return false;
    }
    if (count > largestSet) {
        throw decode_error_t::MissingEventTiming;
    }
    *events = static_cast<uint8_t>(count);
    return true;
}

void TraceDecode_t::CarryEndOfPageTiming()
{
    if (protocolMode_ != 4 && protocolMode_ != 5) {
        carriedStall_ += ReadTrailingStall(*page_);
        return;
    }
    // The run at the end of the page's timing bits, usually cut short by
    // the page's end, goes on into the next page's first packet.
    try {
        const Stall stall = DecodeStall();
        carriedStall_ = stall.count;
        carriedStallData_ = stall.data;
    } catch (decode_error_t) {
        carriedStall_ = 0;
        carriedStallData_ = 0;
    }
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
