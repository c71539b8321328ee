// What the trace decode reads from events: their codes and families, their
// bits, the trimming of padding, and their event offsets and program
// counters.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "decode_error.h"
#include "trace_events.h"

namespace {

using namespace q8x;

// Zero-filled template for the StrOpen and StrRstr events; no check here looks at its content.
constexpr std::array<uint8_t, kEngineTemplateBytes> kNoTemplate{};

// The value CurrentBit throws, or None.
template <typename Event>
decode_error_t CurrentBitError(const Event& event)
{
    // Asking does not use up a bit, as the event is const here. Only decode_error_t is caught, so
    // an exception of another type fails the test.
    try {
        event.CurrentBit();
    } catch (decode_error_t error) {
        return error;
    }
    return decode_error_t::None;
}

// Reads bits until CurrentBit throws (at most 200).
template <typename Event>
std::vector<uint32_t> ReadAllBits(Event& event)
{
    std::vector<uint32_t> bits;
    // The error check comes before every read, so the CurrentBit below does not throw. The cap of
    // 200 ends the loop even if an event never runs out.
    while (bits.size() < 200 && CurrentBitError(event) == decode_error_t::None) {
        bits.push_back(event.CurrentBit());
        event.NextBit();
    }
    return bits;
}

MemRefEventCommand_t Command(uint8_t pcKind, uint64_t pc, uint32_t size = 0, uint64_t data = 0)
{
    MemRefEventCommand_t command(1, 2, 3, 1, 0, 0, kPortD1, pcKind, pc, kAddressAbsolute, 0x100, size, 0, 0);
    // The constructor takes no data, because a command's data is joined to it later, so the helper
    // sets the field itself.
    command.data = data;
    return command;
}

MemRefEventDelivery_t Delivery(uint8_t pcKind, uint64_t pc, uint32_t size = 0, uint64_t data = 0)
{
    // Unlike a command, a delivery takes its data in the constructor.
    return MemRefEventDelivery_t(1, 2, 3, 0, 0, kPortD2, pcKind, pc, kAddressAbsolute, 0x100, size, data, 0, 0);
}

TEST(TraceEvents, EveryClassHasItsCodeAndFamily)
{
    enum Family { kBranch, kPc, kMemRef, kTiming, kMarker };
    // The code alone does not tell the class: 6 is shared by the PC and branch gaps, and 10 by the
    // PC and memory reference ASIC events. The casts find the family, and an event that is in none
    // of the four counts as a marker.
    const auto familyOf = [](const TraceEvent_t& event) {
        if (dynamic_cast<const BranchEvent_t*>(&event) != nullptr) return kBranch;
        if (dynamic_cast<const PcEvent_t*>(&event) != nullptr) return kPc;
        if (dynamic_cast<const MemRefEvent_t*>(&event) != nullptr) return kMemRef;
        if (dynamic_cast<const TimingEvent_t*>(&event) != nullptr) return kTiming;
        return kMarker;
    };
    const struct {
        std::shared_ptr<TraceEvent_t> event;
        uint8_t type;
        Family family;
    } cases[] = {
        {std::make_shared<TimingEventSync_t>(1, 2, 3, 0), 0, kTiming},
        {std::make_shared<PcEventSync_t>(1, 2, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0), 1, kPc},
        {std::make_shared<MemRefEventSync_t>(1, 2, 3, 0), 2, kMemRef},
        {std::make_shared<TimingEventGap_t>(1, 2, 3, 0), 3, kTiming},
        {std::make_shared<TimingEventCompressed_t>(1, 2, 3, 1, 1, 2, 1), 4, kTiming},
        {std::make_shared<TimingEventBits_t>(1, 2, 3, 0), 5, kTiming},
        {std::make_shared<PcEventGap_t>(1, 2, 3, 0), 6, kPc},
        {std::make_shared<BranchEventGap_t>(1, 2, 3, 0), 6, kBranch},
        {std::make_shared<PcEventException_t>(1, 2, 3, 0, 0, 0), 7, kPc},
        {std::make_shared<BranchEventBits_t>(1, 2, 3, 0), 8, kBranch},
        {std::make_shared<PcEventBranchAddr_t>(1, 2, 3, 0), 9, kPc},
        {std::make_shared<PcEventCpuAsic_t>(1, 2, 3, 0, 0, 0, 0, 0, 0, 0), 10, kPc},
        {std::make_shared<MemRefEventAsic_t>(1, 2, 3, 0, 0, 0, 0, 0, 0, 0), 10, kMemRef},
        {std::make_shared<MemRefEventPeriodicSync_t>(1, 2, 3), 11, kMemRef},
        {std::make_shared<MemRefEventStrOpen_t>(1, 2, 3, 0, 0, 0, kNoTemplate), 12, kMemRef},
        {std::make_shared<MemRefEventStrRstr_t>(1, 2, 3, 0, 0, 0, kNoTemplate), 13, kMemRef},
        {std::make_shared<MemRefEventGap_t>(1, 2, 3, 0, 0, 0), 14, kMemRef},
        {std::make_shared<MemRefEventDelivery_t>(Delivery(0, 0)), 15, kMemRef},
        {std::make_shared<MemRefEventData_t>(1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0), 16, kMemRef},
        {std::make_shared<MemRefEventCommand_t>(Command(0, 0)), 17, kMemRef},
        {std::make_shared<DataErrorEvent_t>(1, 2, 3), 128, kMarker},
        {std::make_shared<DataLossEvent_t>(1, 2, 3), 129, kMarker},
        {std::make_shared<PageEvent_t>(1, 2, 3), 130, kMarker},
        {std::make_shared<EndEvent_t>(1, 2, 3), 131, kMarker},
        {std::make_shared<StartEvent_t>(1, 2, 3), 132, kMarker},
    };
    for (const auto& c : cases) {
        // typeid of the dereferenced pointer names the event's actual class, not TraceEvent_t.
        SCOPED_TRACE(typeid(*c.event).name());
        EXPECT_EQ(c.event->type, c.type);
        EXPECT_EQ(familyOf(*c.event), c.family);
        EXPECT_EQ(c.event->opcodeIndex, 1u);
        EXPECT_EQ(c.event->pagePosition, 2u);
        EXPECT_EQ(c.event->bitOffset, 3u);
    }
    // An End event can also be made without base values, which are then 0.
    const EndEvent_t end;
    EXPECT_EQ(end.opcodeIndex + end.pagePosition + end.bitOffset, 0u);
}

TEST(TraceEvents, CountersAndJoinedFieldsStartAtTheirInitialValues)
{
    // The count starts at 8 whatever the bits are; only TrimPadding lowers it.
    const BranchEventBits_t branch(0, 0, 0, 0x5A);
    EXPECT_EQ(branch.count, 8u);
    EXPECT_EQ(branch.index, 0u);
    const TimingEventBits_t timing(0, 0, 0, 0x5A);
    EXPECT_EQ(timing.count, 8u);
    EXPECT_EQ(timing.BitsUsed(), 0u);
    // A size of 8 does not mean that data is present: dataAttached stays 0 until data is joined to
    // the command.
    const MemRefEventCommand_t command = Command(1, 0x40, 8, 0);
    EXPECT_EQ(command.dataAttached, 0);
    EXPECT_EQ(command.memoryLevel, kNoMemoryLevel);
    EXPECT_EQ(command.dataError + command.dataCount + command.data + command.bitIndex, 0u);
}

TEST(TraceEvents, CopyAssignmentCopiesTheFieldsOfItsClass)
{
    MemRefEventCommand_t target = Command(1, 0x40);
    MemRefEventCommand_t source = Command(2, 7, 16, 0xAB);
    // The read position is part of the copy, so a copied command goes on at the bit its source had
    // reached.
    source.bitIndex = 3;
    target = source;
    EXPECT_EQ(target.pcKind, 2);
    EXPECT_EQ(target.data, 0xABu);
    EXPECT_EQ(target.bitIndex, 3u);

    // Through the base, only the type and the three base values.
    StartEvent_t start(10, 20, 30);
    // The cast selects the base class's assignment. The object is still a StartEvent_t afterwards
    // but carries the page end code, so type and class can disagree.
    static_cast<TraceEvent_t&>(start) = PageEvent_t(4, 5, 6);
    EXPECT_EQ(start.type, kEventPageEnd);
    EXPECT_EQ(start.opcodeIndex, 4u);
    EXPECT_EQ(start.pagePosition, 5u);
    EXPECT_EQ(start.bitOffset, 6u);
}

TEST(TraceEvents, BitsAreReadUntilTheEventRunsOut)
{
    // The last four arguments are the first level, the length of its run, the period and the
    // number of periods. Here 3 ones and 2 zeros make a period of 5, and two periods give 10 bits.
    TimingEventCompressed_t compressed(0, 0, 0, 1, 3, 5, 2);
    EXPECT_EQ(compressed.BitsLeft(), 10u);
    EXPECT_EQ(ReadAllBits(compressed), (std::vector<uint32_t>{1, 1, 1, 0, 0, 1, 1, 1, 0, 0}));
    EXPECT_EQ(CurrentBitError(compressed), decode_error_t::MissingTimingBits);
    // ZeroCount covers the whole event, not what is left: all bits have been read, yet it gives
    // the 2 zeros of both periods.
    EXPECT_EQ(compressed.ZeroCount(), 4u);
    EXPECT_EQ(compressed.BitsUsed(), 10u);
    EXPECT_EQ(compressed.BitsLeft(), 0u);

    // With a first level of 0 the run length counts zeros: 2 zeros and then a one fill the period
    // of 3.
    TimingEventCompressed_t startingLow(0, 0, 0, 0, 2, 3, 1);
    EXPECT_EQ(ReadAllBits(startingLow), (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(startingLow.ZeroCount(), 2u);
    // Four periods of length 0 hold no bits, so the event has run out from the start and must
    // report that without dividing by the period.
    const TimingEventCompressed_t noPeriod(0, 0, 0, 1, 0, 0, 4);
    EXPECT_EQ(CurrentBitError(noPeriod), decode_error_t::MissingTimingBits);
    // 2^32 bits: more than a count holds.
    const TimingEventCompressed_t huge(0, 0, 0, 1, 1, 0x10000, 0x10000);
    // 0x10000 times 0x10000 would wrap to 0 in 32 bits and make the event look empty; the count
    // stops at the largest value instead.
    EXPECT_EQ(huge.BitsLeft(), UINT32_MAX);
    EXPECT_EQ(CurrentBitError(huge), decode_error_t::None);

    TimingEventBits_t timing(0, 0, 0, 0xA5);
    EXPECT_EQ(timing.ZeroCount(), 4u);
    // Bits come lowest first. 0xA5 is 10100101 in binary, which happens to read the same from both
    // ends; the branch byte 0x03 below shows the direction.
    EXPECT_EQ(ReadAllBits(timing), (std::vector<uint32_t>{1, 0, 1, 0, 0, 1, 0, 1}));
    EXPECT_EQ(CurrentBitError(timing), decode_error_t::MissingTimingBits);
    EXPECT_EQ(timing.BitsLeft(), 0u);
    timing.NextBit();  // past the end: counts on, never throws
    EXPECT_EQ(timing.BitsUsed(), 9u);
    // Nine used out of eight must give 0 left, not wrap round to a huge unsigned number.
    EXPECT_EQ(timing.BitsLeft(), 0u);

    BranchEventBits_t branch(0, 0, 0, 0x03);
    EXPECT_EQ(ReadAllBits(branch), (std::vector<uint32_t>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(CurrentBitError(branch), decode_error_t::MissingBranchBits);
    branch.NextBit();
    EXPECT_EQ(branch.BitsLeft(), 0u);
}

TEST(TraceEvents, CommandAndDeliveryGiveTheirDataBitsUpToTheirSize)
{
    MemRefEventCommand_t command = Command(1, 0, 4, 0b1010);
    // BitsLeft counts from the 64 bits of the data field, not from the size. After four reads it
    // still says 60 although CurrentBit already throws, so it does not tell whether a command has
    // a bit to give.
    EXPECT_EQ(command.BitsLeft(), 64u);
    EXPECT_EQ(ReadAllBits(command), (std::vector<uint32_t>{0, 1, 0, 1}));
    EXPECT_EQ(CurrentBitError(command), decode_error_t::MissingEventData);
    EXPECT_EQ(command.BitsLeft(), 60u);

    MemRefEventDelivery_t delivery = Delivery(1, 0, 2, 0b01);
    EXPECT_EQ(ReadAllBits(delivery), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(CurrentBitError(delivery), decode_error_t::MissingEventData);

    // The data holds 64 bits, whatever the size says.
    MemRefEventCommand_t wide = Command(1, 0, 128, ~uint64_t{0});
    EXPECT_EQ(ReadAllBits(wide).size(), 64u);
    EXPECT_EQ(CurrentBitError(wide), decode_error_t::MissingEventData);
    wide.NextBit();
    EXPECT_EQ(wide.BitsLeft(), 0u);
}

TEST(TraceEvents, FamilyDefaultsHaveNoBits)
{
    BranchEventGap_t branchGap(0, 0, 0, kGapDataLoss);
    // BadInternalEvent marks an event that has no bits by its kind, as opposed to the Missing
    // errors of one that has run out.
    EXPECT_EQ(CurrentBitError(branchGap), decode_error_t::BadInternalEvent);
    // NextBit and TrimPadding can still be called on such an event and change nothing.
    branchGap.NextBit();
    branchGap.TrimPadding(1);
    EXPECT_EQ(branchGap.BitsLeft(), 0u);

    MemRefEventSync_t memRefSync(0, 0, 0, 1);
    EXPECT_EQ(CurrentBitError(memRefSync), decode_error_t::BadInternalEvent);
    EXPECT_EQ(memRefSync.BitsLeft(), 0u);
    // All 64 data bits are set here, yet a data event gives none of them through CurrentBit.
    const MemRefEventData_t data(0, 0, 0, 0, 1, 0, kPortD1, 0, 8, 8, 5, ~uint64_t{0});
    EXPECT_EQ(CurrentBitError(data), decode_error_t::BadInternalEvent);

    TimingEventSync_t timingSync(0, 0, 0, 1);
    EXPECT_EQ(CurrentBitError(timingSync), decode_error_t::BadInternalEvent);
    timingSync.NextBit();
    EXPECT_EQ(timingSync.BitsLeft(), 0u);
    EXPECT_EQ(timingSync.ZeroCount(), 0u);
    EXPECT_EQ(timingSync.BitsUsed(), 0u);
    EXPECT_FALSE(timingSync.IsGap());
    EXPECT_EQ(timingSync.GapReason(), kGapNone);

    const TimingEventGap_t timingGap(0, 0, 0, kGapDataError);
    EXPECT_TRUE(timingGap.IsGap());
    EXPECT_EQ(timingGap.GapReason(), kGapDataError);
    // A timing byte of all zeros is still content, not a gap.
    EXPECT_FALSE(TimingEventBits_t(0, 0, 0, 0).IsGap());
    EXPECT_EQ(TimingEventCompressed_t(0, 0, 0, 1, 1, 1, 1).GapReason(), kGapNone);
}

TEST(TraceEvents, TrimPaddingDropsTheBitsAboveTheLastDecision)
{
    // The value is the level that marks the last real bit; bits of the other level above it are
    // padding. 0x1A is 00011010, whose highest 1 is bit 4, so 5 bits stay. With value 0, 0xF0
    // keeps the 4 bits below its ones. A byte without the value keeps none.
    const struct {
        uint8_t bits;
        uint32_t value;
        uint32_t count;
    } cases[] = {
        {0x80, 1, 8}, {0x1A, 1, 5}, {0x00, 1, 0}, {0x01, 1, 1}, {0x7F, 0, 8}, {0xF0, 0, 4}, {0xFF, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << int{c.bits} << " value " << c.value);
        BranchEventBits_t branch(0, 0, 0, c.bits);
        branch.TrimPadding(c.value);
        EXPECT_EQ(branch.count, c.count);
        // Reading must stop at the trimmed count, not at eight.
        EXPECT_EQ(ReadAllBits(branch).size(), c.count);
        TimingEventBits_t timing(0, 0, 0, c.bits);
        timing.TrimPadding(c.value);
        EXPECT_EQ(timing.count, c.count);
    }
    TimingEventCompressed_t compressed(0, 0, 0, 1, 3, 5, 2);
    compressed.TrimPadding(0);
    EXPECT_EQ(compressed.BitsLeft(), 10u);
}

TEST(TraceEvents, PcEventsTakeEffectAtTheirEventOffset)
{
    const PcEventException_t exception(0, 0, 0, 7, 1, 0x2000);
    EXPECT_TRUE(exception.AtEventOffset(7));
    EXPECT_FALSE(exception.AtEventOffset(8));
    const PcEventCpuAsic_t asic(0, 0, 0, 9, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(asic.AtEventOffset(9));
    EXPECT_FALSE(asic.AtEventOffset(0));
    // The 9 is a branch address here, so it must not be taken for an event offset.
    EXPECT_FALSE(PcEventBranchAddr_t(0, 0, 0, 9).AtEventOffset(9));
    EXPECT_FALSE(PcEventGap_t(0, 0, 0, 0).AtEventOffset(0));
    // A sync does not answer to an offset even when its address kind is kAddressEventOffset and
    // the number matches.
    EXPECT_FALSE(PcEventSync_t(0, 0, 0, 1, 0, 0, 0, kAddressEventOffset, 9, 0, 0, 0, 0).AtEventOffset(9));
}

TEST(TraceEvents, MemoryReferencesAnswerByTheKindOfTheirProgramCounter)
{
    // The factories give the four classes one signature, so that the same checks run over all of
    // them.
    const struct {
        std::string name;
        std::function<std::unique_ptr<MemRefEvent_t>(uint8_t pcKind, uint64_t pc)> make;
    } classes[] = {
        {"command", [](uint8_t kind, uint64_t pc) { return std::make_unique<MemRefEventCommand_t>(Command(kind, pc)); }},
        {"delivery",
         [](uint8_t kind, uint64_t pc) { return std::make_unique<MemRefEventDelivery_t>(Delivery(kind, pc)); }},
        {"open",
         [](uint8_t kind, uint64_t pc) {
             return std::make_unique<MemRefEventStrOpen_t>(0, 0, 0, 0x3000, kind, pc, kNoTemplate);
         }},
        {"restore",
         [](uint8_t kind, uint64_t pc) {
             return std::make_unique<MemRefEventStrRstr_t>(0, 0, 0, 0x3000, kind, pc, kNoTemplate);
         }},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        // One field holds either a program counter or an event offset, and the kind decides which.
        // A question about the other must get no, even with the matching number.
        const auto absolute = c.make(kAddressAbsolute, 0x1000);
        EXPECT_TRUE(absolute->HasProgramCounter(0x1000));
        EXPECT_FALSE(absolute->HasProgramCounter(0x1004));
        EXPECT_FALSE(absolute->HasEventOffset(0x1000));
        EXPECT_EQ(absolute->ProgramCounter(), 0x1000u);
        EXPECT_EQ(absolute->EventOffset(), kNoEventOffset);

        const auto offset = c.make(kAddressEventOffset, 5);
        EXPECT_TRUE(offset->HasEventOffset(5));
        EXPECT_FALSE(offset->HasProgramCounter(5));
        EXPECT_EQ(offset->EventOffset(), 5u);
        EXPECT_EQ(offset->ProgramCounter(), kNoProgramCounter);

        // With no address kind the stored 5 is ignored, and both getters return their "none"
        // values.
        const auto none = c.make(kAddressNone, 5);
        EXPECT_FALSE(none->HasEventOffset(5));
        EXPECT_FALSE(none->HasProgramCounter(5));
        EXPECT_EQ(none->EventOffset(), kNoEventOffset);
        EXPECT_EQ(none->ProgramCounter(), kNoProgramCounter);
    }

    // A CPU-and-ASIC packet of this stream carries an absolute PC, but only
    // answers whether it is at one.
    const MemRefEventAsic_t asic(0, 0, 0, 0x2000, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(asic.HasProgramCounter(0x2000));
    EXPECT_FALSE(asic.HasEventOffset(0x2000));
    EXPECT_EQ(asic.ProgramCounter(), kNoProgramCounter);
    EXPECT_EQ(asic.EventOffset(), kNoEventOffset);

    const MemRefEventSync_t sync(0, 0, 0, 1);
    // Asked with the "none" values themselves: an event without a program counter must not match a
    // search that has none either.
    EXPECT_FALSE(sync.HasProgramCounter(kNoProgramCounter));
    EXPECT_FALSE(sync.HasEventOffset(kNoEventOffset));
    EXPECT_EQ(sync.ProgramCounter(), kNoProgramCounter);
    EXPECT_EQ(sync.EventOffset(), kNoEventOffset);
}

}  // namespace
