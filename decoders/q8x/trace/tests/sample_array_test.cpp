// Samples built from the cycle records of one execute packet: the fields
// taken from the first record, the data accesses of every record, the
// status recoding and the array's room.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decoder_records.h"
#include "sample_array.h"

namespace {

using namespace q8x;
using namespace Qx::Kel::Trace;

// The value of one field of a sample's trace status word.
std::uint32_t Field(std::uint64_t status, std::size_t field)
{
    // The field is an index into the status word's field table, so a case checks one field and
    // ignores what the same status sets in others.
    return kStatusWordFields[field].ValueIn(status);
}

// Positions in kStatusWordFields, which have to follow the order of that table. The numbers left
// out are fields these cases do not look at.
constexpr std::size_t kSecure = 0, kPc = 1, kStall = 2, kGap = 4, kReceiver = 5, kPredication = 7, kCpuEvent = 8,
                      kProblem = 12;

// The problem code starts at bit 31, so codes from 2 up reach past 32 bits and need the 64-bit
// type: Problem(14) is 0x700000000.
constexpr std::uint64_t Problem(std::uint64_t code)
{
    return code << 31;
}

TEST(StatusRecoding, EachLineOfTheTableAndTheFirstMatchOfAField)
{
    struct Case {
        std::uint64_t status;
        std::size_t field;
        std::uint32_t value;
    };
    // The same input bits can feed several fields: 0x100 alone is CPU event 11, and together with
    // 0x8000 it also gives secure value 3. Rows that expect 0 hold combinations no line of the
    // table covers, such as 0x60000 with both program counter bits set. Problem codes 14 to 16 are
    // gaps, and code 14 is checked to leave the problem field empty.
    const Case cases[] = {
        {0x8100, kSecure, 3},
        {0x8080, kSecure, 2},
        {0x8000, kSecure, 1},
        {0x10000, kSecure, 4},
        {0x8180, kSecure, 3},  // interrupt and branch to secure code: the first line wins
        {0x18000, kSecure, 0},
        {0x40000, kPc, 1},
        {0x20000, kPc, 2},
        {0x60000, kPc, 0},
        {0x100000, kStall, 2},
        {0x200000, kStall, 3},
        {0x300000, kStall, 7},
        {0x400000, kStall, 1},
        {0x500000, kStall, 1},
        {0x600000, kStall, 0},
        {Problem(14), kGap, 1},
        {Problem(15), kGap, 3},
        {Problem(16), kGap, 2},
        {0x8000000, kReceiver, 1},
        {0x10000000, kReceiver, 3},
        {0x18000000, kReceiver, 2},
        {0x20000000, kPredication, 1},
        {0x40000000, kPredication, 2},
        {0x60000000, kPredication, 0},
        {0x2000, kCpuEvent, 1},
        {0x6000, kCpuEvent, 8},
        {0x800, kCpuEvent, 2},
        {0x1000, kCpuEvent, 3},
        {0x100, kCpuEvent, 11},
        {0x200, kCpuEvent, 10},
        {0x2100, kCpuEvent, 1},  // halt and interrupt: the halt line comes first
        {0x1100, kCpuEvent, 3},  // reset end and interrupt
        {Problem(1), kProblem, 1},
        {Problem(21), kProblem, 1},
        {Problem(2), kProblem, 7},
        {Problem(3), kProblem, 8},
        {Problem(24), kProblem, 8},
        {Problem(4), kProblem, 19},
        {Problem(5), kProblem, 9},
        {Problem(6), kProblem, 9},
        {Problem(7), kProblem, 25},
        {Problem(11), kProblem, 25},
        {Problem(12), kProblem, 25},
        {Problem(13), kProblem, 25},
        {Problem(8), kProblem, 20},
        {Problem(10), kProblem, 20},
        {Problem(20), kProblem, 20},
        {Problem(9), kProblem, 21},
        {Problem(19), kProblem, 21},
        {Problem(18), kProblem, 28},
        {Problem(22), kProblem, 28},
        {Problem(23), kProblem, 27},
        {Problem(14), kProblem, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Field(RecodeStatus(c.status), c.field), c.value) << std::hex << c.status << " field " << c.field;
    }
    // Fields of several lines at once, and nothing else.
    const std::uint64_t all = 0x8000 | 0x40000 | 0x400000 | 0x10000000 | 0x20000000 | 0x800 | Problem(2);
    const std::uint64_t recoded = RecodeStatus(all);
    // Each term is one input bit's result at its field's place: 0x8000 gives 1 at bit 0, 0x40000
    // gives 1 at bit 3, 0x400000 gives 1 at bit 6, 0x10000000 gives 3 at bit 14, 0x20000000 gives
    // 1 at bit 18, 0x800 gives 2 at bit 20 and problem 2 gives 7 at bit 33. Comparing the whole
    // word would also reveal a stray bit in any other field.
    EXPECT_EQ(recoded, std::uint64_t{1} | 1u << 3 | 1u << 6 | 3u << 14 | 1u << 18 | 2u << 20 | std::uint64_t{7} << 33);
    EXPECT_EQ(RecodeStatus(0), 0u);
}

// Values differ from field to field, so that a mix-up shows. There is no flag for the load
// address: the test expects it to be present along with the program address.
CycleRecord_t FirstRecord()
{
    CycleRecord_t record;
    record.flags = kCycleProgramAddress | kCycleProgramData | kCycleCycleCount | kCycleGlobalTimeStamp |
                   kCycleStall | kCycleStatus;
    record.programAddress = 0x1000;
    record.loadAddress = 0x41000;
    record.programData = 0x00000D4D;
    record.programDataLength = 4;
    record.cycleCount = 3;
    record.globalTimeStamp = 0x123456789;
    record.stallCount = 9;
    // The sample's stall cycles come from this field and not from stallCount, which is why the two
    // differ: 2 is expected, not 9.
    record.stallData = 2;
    record.status = 0x40000;
    // Wider than 32 bits on purpose. Only 0x203 remains in the sample number, and bit offset 0x1F,
    // which is 31, adds 31 / 8 = 3 bytes to give 0x206.
    record.pagePosition = 0x100000203;
    record.bitOffset = 0x1F;
    record.sampleOffset = 7;
    return record;
}

// Sets the read and the write flags whatever the kind is, so the code that builds the sample has
// to choose the side by elementKind alone.
CycleRecord_t Access(std::uint8_t kind, std::uint64_t address, std::uint64_t data, std::uint32_t extraFlags = 0)
{
    CycleRecord_t record;
    record.flags = kCycleElementKind | kCycleDataAddress | kCycleReadData | kCycleWriteData | kCycleAccessSize |
                   kCycleAccessType | extraFlags;
    record.elementKind = kind;
    record.dataAddress = address;
    record.readData = data;
    // The complement makes the two data values differ, so a store that took the read data would be
    // noticed.
    record.writeData = ~data;
    record.accessSize = 2;
    record.accessType = 1;
    return record;
}

TEST(SampleArray, FirstRecordGivesThePacketsFields)
{
    SampleArray_t samples;
    const CycleRecord_t first = FirstRecord();
    ASSERT_TRUE(samples.Append(&first, 1));
    ASSERT_EQ(samples.Count(), 1u);
    const Sample_t& sample = samples.At(0);
    // Position: the page's low 32 bits plus the byte of the sync page's start.
    EXPECT_EQ(sample.position.sampleNumber, 0x203u + 3u);
    EXPECT_EQ(sample.position.subPosition, 0u);
    EXPECT_EQ(sample.position.sampleOffset, 7u);
    EXPECT_EQ(sample.present, kSampleProgramAddress | kSampleLoadAddress | kSampleProgramData | kSampleCycles |
                                  kSampleGlobalTimeStamp | kSampleStallCycles | kSampleTraceStatus);
    EXPECT_EQ(sample.programAddress, 0x1000u);
    EXPECT_EQ(sample.loadAddress, 0x41000u);
    // The word is stored lowest byte first: 0x00000D4D becomes 4D 0D 00 00. The fifth byte lies
    // beyond the length of 4 and must stay 0.
    EXPECT_EQ(std::vector<std::uint8_t>(sample.programData, sample.programData + 5),
              (std::vector<std::uint8_t>{0x4D, 0x0D, 0, 0, 0}));
    EXPECT_EQ(sample.programDataLength, 4u);
    EXPECT_EQ(sample.cycles, 3u);
    EXPECT_EQ(sample.globalTimeStamp, 0x123456789u);
    EXPECT_EQ(sample.stallCycles, 2u);
    EXPECT_EQ(sample.traceStatus, RecodeStatus(0x40000));
}

TEST(SampleArray, DataAccessesOfEveryRecordTheLaterOverwriting)
{
    SampleArray_t samples;
    // Two loads and one store: the read side must end with the second load, 0x8100 and 0x44, while
    // the store between them keeps the write side. The load-store at 0xA000 must not appear on
    // either.
    CycleRecord_t records[] = {FirstRecord(), Access(kElementLoad, 0x8000, 0x11), Access(kElementStore, 0x9000, 0x22),
                               Access(kElementLoadStore, 0xA000, 0x33), Access(kElementLoad, 0x8100, 0x44)};
    // The status value stays in the record, only its flag goes. The sample must then show neither
    // the status nor its presence bit.
    records[0].flags &= ~kCycleStatus;
    ASSERT_TRUE(samples.Append(records, 5));
    const Sample_t& sample = samples.At(0);
    EXPECT_EQ(sample.readAddress, 0x8100u);
    EXPECT_EQ(sample.readData, 0x44u);
    EXPECT_EQ(sample.readSizeBits, 8u);
    EXPECT_EQ(sample.readType, 1u);
    EXPECT_EQ(sample.writeAddress, 0x9000u);
    EXPECT_EQ(sample.writeData, ~std::uint64_t{0x22});
    EXPECT_EQ(sample.writeSizeBits, 8u);
    const std::uint32_t accesses = kSampleReadAddress | kSampleReadData | kSampleReadSize | kSampleReadType |
                                   kSampleWriteAddress | kSampleWriteData | kSampleWriteSize | kSampleWriteType;
    // Masked to the access bits, as the first record sets other presence bits in the same sample.
    EXPECT_EQ(sample.present & accesses, accesses);
    EXPECT_EQ(sample.present & kSampleTraceStatus, 0u);
    EXPECT_EQ(sample.traceStatus, 0u);

    // A load-store fills neither side; a read without its data flag leaves
    // the read data absent.
    CycleRecord_t loadStore = Access(kElementLoadStore, 0xA000, 0x33);
    CycleRecord_t bareLoad = Access(kElementLoad, 0xB000, 0x55);
    bareLoad.flags &= ~kCycleReadData;
    const CycleRecord_t pair[] = {loadStore, bareLoad};
    ASSERT_TRUE(samples.Append(pair, 2));
    // Compared without a mask: the load-store, although it is the first record, adds nothing, and
    // the bare load adds address, size and type but no data.
    EXPECT_EQ(samples.At(1).present, kSampleReadAddress | kSampleReadSize | kSampleReadType);
    EXPECT_EQ(samples.At(1).readAddress, 0xB000u);
}

TEST(SampleArray, StreamingEngineBlockOnlyWithItsFlag)
{
    SampleArray_t samples;
    CycleRecord_t open;
    open.elementKind = kElementEngineOpen;
    open.flags = kCycleElementKind | kCycleEngineBlock;
    // Byte i holds i + 1, so that index 63 is expected to be 64 and a shifted copy would show.
    for (std::uint32_t i = 0; i < kEngineBlockBytes; ++i) open.engineBlock[i] = static_cast<std::uint8_t>(i + 1);
    // The copy keeps the block's bytes and loses only the flag, so it is the flag and not the
    // content that must decide. The sample is still appended, with nothing present.
    CycleRecord_t restoreWithoutBlock = open;
    restoreWithoutBlock.elementKind = kElementEngineRestore;
    restoreWithoutBlock.flags = kCycleElementKind;
    ASSERT_TRUE(samples.Append(&open, 1));
    ASSERT_TRUE(samples.Append(&restoreWithoutBlock, 1));
    EXPECT_EQ(samples.At(0).present, kSampleEngineEvent);
    EXPECT_EQ(samples.At(0).engineEvent[63], 64u);
    EXPECT_EQ(samples.At(1).present, 0u);
}

TEST(SampleArray, MarksCarryOnlyTheirStatusAtPositionZero)
{
    SampleArray_t samples;
    // Marks take the status before recoding: these two values are the receiver bits of the
    // recoding table and come out as the start and end of trace.
    ASSERT_TRUE(samples.AppendMark(0x8000000));
    ASSERT_TRUE(samples.AppendMark(0x10000000));
    EXPECT_EQ(samples.At(0).present, kSampleTraceStatus);
    EXPECT_EQ(samples.At(0).traceStatus, kStatusStartOfTrace);
    EXPECT_EQ(samples.At(1).traceStatus, kStatusEndOfTrace);
    EXPECT_EQ(samples.At(1).position.sampleNumber, 0u);
    EXPECT_EQ(samples.At(1).position.sampleOffset, 0u);
}

// The number serves as the program address, which lets the tests below recognise a sample wherever
// the array has put it.
CycleRecord_t Numbered(std::uint32_t n)
{
    CycleRecord_t record;
    record.flags = kCycleProgramAddress;
    record.programAddress = n;
    record.pagePosition = n;
    return record;
}

TEST(SampleArray, HandedOutSamplesGiveTheirRoomBeforeTheArrayGrows)
{
    SampleArray_t samples;
    // The loop fills the first allocation to the last slot, so that the next append has to find
    // room somewhere.
    const std::uint64_t step = SampleArray_t::kCapacityStep;
    for (std::uint32_t n = 0; n < step; ++n) {
        const CycleRecord_t record = Numbered(n);
        ASSERT_TRUE(samples.Append(&record, 1));
    }
    // Taken while nothing has been handed out, when index 0 is still the first slot of the
    // storage.
    const PackedSample_t* const arrayStart = &samples.Packed(0);
    // Half read: the next sample takes the room of the first one, and the
    // unread half stays where it is, from index 0 on.
    samples.Advance(step / 2);
    const CycleRecord_t next = Numbered(static_cast<std::uint32_t>(step));
    ASSERT_TRUE(samples.Append(&next, 1));
    EXPECT_EQ(samples.Capacity(), step);
    // The samples handed out are gone and the indexes start again at the first unread one: number
    // step / 2 is now index 0, and the new sample is index step / 2.
    EXPECT_EQ(samples.ReadIndex(), 0u);
    EXPECT_EQ(samples.Count(), step / 2 + 1);
    EXPECT_EQ(samples.At(0).programAddress, step / 2);
    EXPECT_EQ(samples.At(step / 2).programAddress, step);
    EXPECT_EQ(&samples.Packed(0), arrayStart + step / 2);
    EXPECT_EQ(&samples.Packed(step / 2), arrayStart);
    // A run ends where the storage ends. The unread half fills it up to there, and the new sample,
    // in the first slot, is a run of its own.
    EXPECT_EQ(samples.InOneRun(0, step / 2 + 1), step / 2);
    EXPECT_EQ(samples.InOneRun(step / 2, 1), 1u);
}

TEST(SampleArray, RoomIsFilledInPlaceAndCountsOnlyWhatIsCommitted)
{
    SampleArray_t samples;
    const CycleRecord_t first = Numbered(1);
    ASSERT_TRUE(samples.Append(&first, 1));
    // Asking for room does not change the count; the samples exist only after Commit.
    q8x::SampleRoom_t room = samples.Room(3);
    ASSERT_NE(room.samples, nullptr);
    EXPECT_EQ(samples.Count(), 1u);
    for (std::uint32_t n = 0; n < 2; ++n) {
        const CycleRecord_t record = Numbered(10 + n);
        // Both parts of the room use the same index: samples[n] and extras[n] together hold one
        // sample.
        q8x::BuildSample(&record, 1, room.samples[n], room.extras[n]);
    }
    // Fewer than the three asked for may be committed, and the third slot simply stays free.
    samples.Commit(2);
    ASSERT_EQ(samples.Count(), 3u);
    EXPECT_EQ(samples.At(1).programAddress, 10u);
    EXPECT_EQ(samples.At(2).programAddress, 11u);

    // Room at the full end lets the samples handed out go first, as an
    // append does; it stops at the array's end, and the room after it is at
    // the array's start.
    const std::uint64_t step = SampleArray_t::kCapacityStep;
    // Adds step - 4 samples to the three already there, which leaves exactly one free slot at the
    // end of the storage.
    for (std::uint32_t n = 3; n < step - 1; ++n) {
        const CycleRecord_t record = Numbered(n);
        ASSERT_TRUE(samples.Append(&record, 1));
    }
    const PackedSample_t* const arrayStart = &samples.Packed(0);
    samples.Advance(step - 3);
    // Two samples are unread and one slot is left at the end. Room drops those handed out and
    // offers that single slot instead of the four asked for, so callers have to look at count
    // before they fill.
    room = samples.Room(4);
    ASSERT_NE(room.samples, nullptr);
    EXPECT_EQ(samples.Capacity(), step);
    EXPECT_EQ(samples.ReadIndex(), 0u);
    EXPECT_EQ(samples.Count(), 2u);
    EXPECT_EQ(room.samples, &samples.Packed(0) + 2);
    EXPECT_EQ(room.count, 1u);
    const CycleRecord_t last = Numbered(100);
    q8x::BuildSample(&last, 1, room.samples[0], room.extras[0]);
    samples.Commit(1);
    // Asked for again after the commit, since the earlier room is used up. The end of the storage
    // is now full, and the freed slots at its start can give all four.
    room = samples.Room(4);
    EXPECT_EQ(room.samples, arrayStart);
    ASSERT_EQ(room.count, 4u);
    const CycleRecord_t wrapped = Numbered(101);
    q8x::BuildSample(&wrapped, 1, room.samples[0], room.extras[0]);
    samples.Commit(1);
    ASSERT_EQ(samples.Count(), 4u);
    // The two unread samples and number 100 end at the storage's last slot; number 101 stands in
    // the first one and needs a second run.
    EXPECT_EQ(samples.InOneRun(0, 4), 3u);
    EXPECT_EQ(samples.At(2).programAddress, 100u);
    EXPECT_EQ(samples.At(3).programAddress, 101u);
}

TEST(SampleArray, RoomInPlaceIsRoomThatMovesNoSample)
{
    SampleArray_t samples;
    const std::uint64_t step = SampleArray_t::kCapacityStep;
    for (std::uint32_t n = 0; n < step - 4; ++n) {
        const CycleRecord_t record = Numbered(n);
        ASSERT_TRUE(samples.Append(&record, 1));
    }
    samples.Advance(2);
    // Four slots are free at the end, so three fit without touching the samples handed out: the
    // read index stays at 2.
    ASSERT_TRUE(samples.HasRoomInPlace(3));
    const q8x::PackedSample_t* const first = &samples.Packed(0);
    EXPECT_EQ(samples.Room(3).samples, first + (step - 4));
    EXPECT_EQ(samples.ReadIndex(), 2u);
    // Room up to the array's end lets the samples handed out go: index 0
    // is the first unread sample now, which stays where it was.
    ASSERT_FALSE(samples.HasRoomInPlace(4));
    EXPECT_EQ(samples.Room(4).samples, first + (step - 4));
    EXPECT_EQ(samples.ReadIndex(), 0u);
    // Only the numbering has moved, by the two samples handed out; the samples themselves have not
    // been copied.
    EXPECT_EQ(&samples.Packed(0), first + 2);
}

TEST(SampleArray, MoreUnreadSamplesThanRoomGrowTheArrayInOrder)
{
    SampleArray_t samples;
    const std::uint64_t step = SampleArray_t::kCapacityStep;
    // One sample more than the first allocation holds, with none handed out, so there is nothing
    // to reuse and growing is the only way.
    for (std::uint32_t n = 0; n <= step; ++n) {
        const CycleRecord_t record = Numbered(n);
        ASSERT_TRUE(samples.Append(&record, 1));
    }
    EXPECT_EQ(samples.Capacity(), 2 * step);
    ASSERT_EQ(samples.Count(), step + 1);
    for (std::uint64_t n = 0; n <= step; ++n) {
        ASSERT_EQ(samples.At(n).programAddress, n);
    }
}

// Samples that go on at the array's start keep their order when it grows,
// their wide fields with them.
TEST(SampleArray, AnArrayWhoseSamplesGoOnAtItsStartGrowsInOrder)
{
    SampleArray_t samples;
    const std::uint64_t step = SampleArray_t::kCapacityStep;
    const auto append = [&samples](std::uint64_t n) {
        CycleRecord_t record = Numbered(static_cast<std::uint32_t>(n));
        // Only some samples get a time stamp, so the growth has to keep each wide field with its
        // own sample instead of moving just the narrow part.
        if (n % 1000 == 0) {
            record.flags |= kCycleGlobalTimeStamp;
            record.globalTimeStamp = n + 7;
        }
        return samples.Append(&record, 1);
    };
    for (std::uint64_t n = 0; n < step; ++n) {
        ASSERT_TRUE(append(n));
    }
    samples.Advance(10);
    // Ten samples at the array's start, then one more than there is room.
    for (std::uint64_t n = step; n <= step + 10; ++n) {
        // Eleven samples: ten take the slots freed by Advance and the last one forces the growth
        // while the samples are split over both ends. That leaves step - 10 + 11 = step + 1
        // unread.
        ASSERT_TRUE(append(n));
    }
    EXPECT_EQ(samples.Capacity(), 2 * step);
    ASSERT_EQ(samples.Count(), step + 1);
    // Growing also puts the two parts back together, so the whole content is one run again.
    EXPECT_EQ(samples.InOneRun(0, step + 1), step + 1);
    for (std::uint64_t index = 0; index <= step; ++index) {
        const Sample_t sample = samples.At(index);
        ASSERT_EQ(sample.programAddress, index + 10);
        if ((index + 10) % 1000 == 0) {
            // Index 990 holds number 1000, as the first ten were handed out; its time stamp is
            // 1000 + 7 = 1007, which is the index plus 17.
            ASSERT_EQ(sample.globalTimeStamp, index + 17);
        }
    }
}

}  // namespace
