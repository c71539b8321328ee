// The flow-history sample manager over the engine stand-ins: engine choice
// and binding, seek errors, the conversion of history records into samples,
// paging, and the null inputs and repeated set-up it survives.
#include <gmock/gmock.h>

#include <optional>

#include "cortex_fixture.h"
#include "decoder_records.h"
#include "decoder_testing/byte_map_program_source.h"
#include "decoder_testing/trace_log_capture.h"
#include "platform/dynamic_library.h"

namespace ArmDecoderTesting {
namespace {

using namespace Qx::Kel::Trace;
using HostCpuId::kCortexA15;
using HostCpuId::kCortexA7;
using HostCpuId::kCortexA8;
using HostCpuId::kCortexA9;
using HostCpuId::kCortexR4;
using HostCpuId::kCortexR5;

constexpr std::uint32_t kCycleAccurate = 1u << 12;
constexpr std::uint32_t kDataTraced = (1u << 2) | (1u << 3);

// An index into kStatusWordFields, not a bit offset. Value 1 is expected on the first sample of a
// recording and 3 on the end sample.
constexpr std::size_t kStatusFieldRecordingState = 5;

// The table entry does the extraction, so the tests hold no masks or shifts of their own. The
// index isn't checked and must lie within kStatusWordFields.
std::uint32_t StatusField(const SampleRecord& sample, std::size_t field)
{
    return kStatusWordFields[field].ValueIn(sample.traceStatus);
}

// Puts the bytes together lowest first, so 11 22 33 44 reads 0x44332211. All four bytes count
// whatever programDataLength says, so an expected 0x2211 also demands that the two upper bytes are
// zero.
std::uint32_t ProgramWord(const SampleRecord& sample)
{
    return std::uint32_t(sample.programData[0]) | std::uint32_t(sample.programData[1]) << 8 |
           std::uint32_t(sample.programData[2]) << 16 | std::uint32_t(sample.programData[3]) << 24;
}

using CortexConstruction = CortexManagerSetup;

TEST_F(CortexConstruction, EachEngineRowLoadsItsLibraryAndOtherIdsRaiseError2)
{
    const struct {
        std::uint32_t cpuId;
        const char* library;
    } rows[] = {{kCortexA8, "Etmv3FlowEngineQX"}, {kCortexR4, "Etmv3FlowEngineQX"}, {kCortexR5, "Etmv3FlowEngineQX"},
                {kCortexA7, "EtmFlowEngineQX"},   {kCortexA9, "PtmFlowEngine"},     {kCortexA15, "PtmFlowEngine"}};
    // Several ids share a library, so its init record is cleared before each Start. Otherwise the
    // R4 row could pass on the record that the A8 row left behind.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cpuId);
        *Controls(row.library).lastInit = {};
        Start(HistoryStreamWriter(), 0, row.cpuId);
        // Copied by value, so the checks below look at the state right after this Start.
        const FlowEngineTesting::InitCall call = *Controls(row.library).lastInit;
        ASSERT_TRUE(call.called);
        EXPECT_STREQ(call.libraryName, row.library);
        EXPECT_EQ(call.traceSource, dataSource_.get());
        // Only non-null can be asked here: the engine is handed a manager that answers in front of
        // the host's, as the byte-order test below shows, and not necessarily the fixture's own
        // object.
        EXPECT_NE(call.configManager, nullptr);
        EXPECT_EQ(call.count, 4u);
    }
    // Error 2 comes before any load is tried.
    setenv(Platform::kUnloadableLibrariesVariable, "Etmv3FlowEngineQX,EtmFlowEngineQX,PtmFlowEngine", 1);
    // Taken with all three libraries already unloadable, so that even one attempted load would
    // raise the count and fail the comparison below.
    const int refusedBefore = Platform::RefusedLoadCount();
    cpu_.cpuId = HostCpuId::kCortexM4;
    // The delete matters only if no error is raised: the manager is then freed and the empty text
    // fails the check.
    EXPECT_EQ(RaisedText([&] { delete CreateSampleManager(&cpu_); }), ErrorText(2));
    EXPECT_EQ(Platform::RefusedLoadCount(), refusedBefore);
    // The environment belongs to the whole process, so a variable left set would make later tests
    // fail to load their engines.
    unsetenv(Platform::kUnloadableLibrariesVariable);
}

TEST_F(CortexConstruction, TheEngineAsksTheHostsManagerBehindTheImagesByteOrder)
{
    // An image byte order of 0 must reach the engine as 1, and 1 as 0. An image without one lets
    // the host's own value through.
    const struct {
        std::optional<std::uint8_t> imageByteOrder;
        std::uint32_t endianity;
    } cases[] = {{0, 1}, {1, 0}, {std::nullopt, 7}};
    // 7 is neither of the two values an image can produce, so seeing it proves that the answer
    // came from the host's manager.
    configManager_.SetTraceProperty("TargetEndianity", TracePropertyValue{TracePropertyValue::kNumber, "", 7});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endianity);
        // Start has already initialised an engine without the image. Setting the configuration
        // manager again after SetProgramData initialises a new one, and it is that second call
        // whose record is read below.
        Start(HistoryStreamWriter(), 0x1004);
        DecoderTesting::ByteMapProgramSource image;
        image.SetEndianness(c.imageByteOrder);
        Manager().SetProgramData(nullptr, &image);
        Manager().SetDeviceConfigManager(&configManager_);
        const FlowEngineTesting::InitCall call = *Engine().lastInit;
        EXPECT_EQ(call.programSource, &image);
        auto* handed = static_cast<CDeviceConfigManager*>(const_cast<void*>(call.configManager));
        TracePropertyValue value;
        ASSERT_TRUE(handed->GetProperty("TargetEndianity", value));
        EXPECT_EQ(value.number, c.endianity);
        // Properties other than the byte order pass through unchanged.
        ASSERT_TRUE(handed->GetProperty("ETMControl", value));
        EXPECT_EQ(value.number, 0x1004u);
    }
}

TEST_F(CortexConstruction, AnUnloadableEngineRaisesError17)
{
    setenv("QX_TEST_UNLOADABLE_LIBRARIES", "PtmFlowEngine", 1);
    // The id is set by hand because Start isn't used: the load fails while the manager is being
    // made, before there is anything to call Init on.
    cpu_.cpuId = kCortexA9;
    // The capture has to be in place before the failing call, since the line is logged during it.
    const DecoderTesting::TraceLogCapture log;
    EXPECT_EQ(RaisedText([&] { delete CreateSampleManager(&cpu_); }), ErrorText(17));
    unsetenv("QX_TEST_UNLOADABLE_LIBRARIES");
    EXPECT_THAT(log.Lines(), ::testing::Contains(::testing::HasSubstr("ARM Decode: Could not load ETM decode engine")));
}

using CortexSeek = CortexManagerSetup;

TEST_F(CortexSeek, SeekErrors)
{
    // Set before Start because the engine is initialised there. Start itself goes through, and the
    // missing engine shows only at the first read, as error 17.
    Engine().switches->initReturnsNull = true;
    Start(HistoryStreamWriter().Instruction(1, 0x100, 4, 0));
    EXPECT_EQ(RaisedText([&] { Read(eTraceSeekStart, 10); }), ErrorText(17));

    Engine().switches->initReturnsNull = false;
    // Passing the same manager again initialises the engine anew, now with a usable handle, so the
    // later steps get past error 17.
    Manager().SetDeviceConfigManager(&configManager_);
    // With a working engine the seek kind is what gets refused: a percentage seek raises error 4.
    EXPECT_EQ(RaisedText([&] { Read(eTraceSeekPercentage, 10); }), ErrorText(4));

    Engine().switches->histInfoFails = true;
    EXPECT_EQ(RaisedText([&] { Read(eTraceSeekStart, 10); }), ErrorText(19));

    // Cleared first, or error 19 would end the read before the engine is entered.
    Engine().switches->histInfoFails = false;
    Engine().switches->histEnterFails = true;
    const DecoderTesting::TraceLogCapture log;
    // A failed enter is only logged. The read carries on and gives the instruction and the end
    // sample.
    EXPECT_EQ(Read(eTraceSeekStart, 10).size(), 2u);
    EXPECT_THAT(log.Lines(), ::testing::Contains(::testing::HasSubstr(
                                 "ARM Decode: ETM engine returned error in entering history info.")));
}

TEST_F(CortexSeek, TheEngineEntersWithHistoryValueAAndValueBAsEnterCount)
{
    // Two different values, so that swapped arguments would be noticed.
    Engine().switches->historyValueA = 7;
    Engine().switches->historyValueB = 9;
    Start(HistoryStreamWriter().Instruction(1, 0x100, 4, 0));
    Read(eTraceSeekStart, 10);
    std::uint32_t valueA = 0;
    std::uint32_t enterCount = 0;
    Engine().lastEnter(&valueA, &enterCount);
    EXPECT_EQ(valueA, 7u);
    EXPECT_EQ(enterCount, 9u);
}

using CortexConversion = CortexManagerSetup;

TEST_F(CortexConversion, InstructionRecordsGiveAddressBytesAndCycles)
{
    // The value 0x44332211 is the bytes 11 22 33 44. In halfword order with size 4 the halves
    // change places, giving 33 44 11 22, which ProgramWord reads as 0x22114433. Size 2 keeps just
    // the low half, 0x2211. Size 3 gives no bytes at all.
    const struct {
        const char* name;
        std::uint32_t mode;
        std::uint32_t size;
        std::uint32_t flags;
        std::uint32_t expected;
    } cases[] = {
        {"mode 1, little-endian", 1, 4, 0, 0x44332211},
        {"mode 5, halfword order, size 2", 5, 2, 0x100, 0x2211},
        {"mode 5, halfword order, size 4", 5, 4, 0x100, 0x22114433},
        {"mode 5, halfword order, size 3", 5, 3, 0x100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryRecordFields fields;
        fields.mode = c.mode;
        fields.stamp = 5;
        fields.address = 0x8000;
        fields.size = c.size;
        fields.value = 0x44332211;
        fields.instructionFlags = c.flags;
        Start(HistoryStreamWriter().Record(fields));
        // Read returns a reference; plain auto copies the vector, so the samples stay as they are
        // whatever later reads do.
        const auto samples = Read(eTraceSeekStart, 10);
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_EQ(samples[0].programAddress, 0x8000u);
        EXPECT_EQ(ProgramWord(samples[0]), c.expected);
        // The length is the record's size even where no bytes were produced: the size 3 case still
        // reports 3 and still has its program data flag set.
        EXPECT_EQ(samples[0].programDataLength, c.size);
        EXPECT_EQ(samples[0].present & (kSampleProgramAddress | kSampleProgramData | kSampleCycles),
                  kSampleProgramAddress | kSampleProgramData | kSampleCycles);
        EXPECT_EQ(StatusField(samples[0], kStatusFieldRecordingState), 1u);
        EXPECT_EQ(StatusField(samples[1], kStatusFieldRecordingState), 3u);
    }
}

TEST_F(CortexConversion, AnUnsupportedModeRaisesError18)
{
    HistoryRecordFields fields;
    fields.mode = 7;
    fields.stamp = 1;
    // Start accepts the record, as modes are looked at when a read converts them.
    Start(HistoryStreamWriter().Record(fields));
    EXPECT_EQ(RaisedText([&] { Read(eTraceSeekStart, 10); }), ErrorText(18));
}

TEST_F(CortexConversion, EventCodesSetTheStatusOfTheNextSample)
{
    // Codes 19 and 20 lead to the same gap value. The last row sets bit 18 on code 33, which has
    // no effect alone (see the next test), so here the bit by itself makes the marker.
    const struct {
        std::uint32_t code;
        std::size_t field;
        std::uint32_t value;
    } cases[] = {
        {74, kStatusFieldTraceMarker, 1}, {19, kStatusFieldCollectionGap, 10}, {20, kStatusFieldCollectionGap, 10},
        {77, kStatusFieldCpuEvent, 1},    {86, kStatusFieldCpuEvent, 2},       {88, kStatusFieldCpuEvent, 4},
        {87, kStatusFieldCpuEvent, 5},    {78, kStatusFieldCpuEvent, 8},       {79, kStatusFieldCpuEvent, 9},
        {80, kStatusFieldCpuEvent, 10},   {81, kStatusFieldCpuEvent, 11},      {82, kStatusFieldCpuEvent, 12},
        {85, kStatusFieldCpuEvent, 13},   {83, kStatusFieldCpuEvent, 14},      {84, kStatusFieldCpuEvent, 15},
        {60, kStatusFieldExecutionState, 1}, {61, kStatusFieldExecutionState, 2},
        {62, kStatusFieldExecutionState, 3}, {90, kStatusFieldExecutionState, 4},
        {0x40000 | 33, kStatusFieldTraceMarker, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Start(HistoryStreamWriter().Instruction(1, 0x100, 4, 0).Event(2, c.code).Instruction(3, 0x104, 4, 0));
        const auto samples = Read(eTraceSeekStart, 10);
        // Two instructions and the end sample: the event adds none of its own, and its status
        // waits for the instruction at 0x104.
        ASSERT_EQ(samples.size(), 3u);
        EXPECT_EQ(StatusField(samples[1], c.field), c.value);
        EXPECT_TRUE(samples[1].present & kSampleTraceStatus);
        EXPECT_EQ(samples[1].programAddress, 0x104u);
    }
}

TEST_F(CortexConversion, UnknownEventsMakeNoSampleAndFlagsZeroMakesOne)
{
    Start(HistoryStreamWriter().Event(1, 33).Instruction(2, 0x100, 4, 0).Event(3, 0).Instruction(4, 0x104, 4, 0));
    const auto samples = Read(eTraceSeekStart, 10);
    // The instruction, the sample of event 0, the second instruction and the end sample. Event 33
    // leaves none.
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].programAddress, 0x100u);
    EXPECT_FALSE(samples[1].present & kSampleProgramAddress);  // the event's own sample
    EXPECT_EQ(samples[2].programAddress, 0x104u);
    // The unknown event's sample was prepared again with a new position.
    EXPECT_EQ(samples[0].position.sampleNumber, 1u);
}

TEST_F(CortexConversion, CycleRunsAddEventCyclesAndUpdateThePreviousSample)
{
    // Event 59 opens the run with 5 cycles and event 75 adds 7, so the total goes 5, then 5 + 7 =
    // 12. Each new total is also written back into the sample before it, which is why the first
    // sample shows 5 and the second 12.
    Start(HistoryStreamWriter()
              .Instruction(1, 0x100, 4, 0)
              .Event(2, 59, 5)
              .Instruction(3, 0x104, 4, 0)
              .Event(4, 75, 7)
              .Instruction(5, 0x108, 4, 0),
          kCycleAccurate);
    const auto samples = Read(eTraceSeekStart, 10);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].cycles, 5u);   // taken from the run's next sample
    EXPECT_EQ(samples[1].cycles, 12u);  // likewise
    EXPECT_EQ(samples[2].cycles, 12u);
}

TEST_F(CortexConversion, CycleEventsAreDroppedWhileRecordingStartsOrAfterException1)
{
    // The 5 is dropped because recording is just starting, the 9 because it follows event 77. Only
    // the 3 counts, so the last instruction shows 3; keeping the others would give 8, 12 or 17. No
    // event 59 opens a run here, and the second sample keeps its 0.
    Start(HistoryStreamWriter()
              .Event(1, 75, 5)  // pending RecordingState 1: cycles restart
              .Instruction(2, 0x100, 4, 0)
              .Event(3, 77)  // ArmException 1
              .Event(4, 75, 9)
              .Instruction(5, 0x104, 4, 0)
              .Event(6, 75, 3)
              .Instruction(7, 0x108, 4, 0),
          kCycleAccurate);
    const auto samples = Read(eTraceSeekStart, 10);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].cycles, 0u);
    EXPECT_EQ(samples[1].cycles, 0u);
    EXPECT_EQ(samples[2].cycles, 3u);
}

TEST_F(CortexConversion, DataAccessesFillReadOrWriteFieldsValidByEtmControl)
{
    // The same accesses are read with and without data tracing. The fields are filled both times,
    // and only the present flags follow the control value.
    for (const std::uint32_t control : {kDataTraced, 0u}) {
        SCOPED_TRACE(control);
        Start(HistoryStreamWriter()
                  .Access(1, 1, 0x2000, 0x1122334455667788)
                  .Access(2, 2, 0x3000, 0x99, 10)
                  .Access(3, 0, 0x4000, 0x1),
              control);
        const auto samples = Read(eTraceSeekStart, 10);
        // Three accesses and the end sample. An access of kind 0 still makes a sample, but neither
        // of its addresses is marked present.
        ASSERT_EQ(samples.size(), 4u);
        EXPECT_EQ(samples[0].readAddress, 0x2000u);
        EXPECT_EQ(samples[0].readData, 0x1122334455667788u);
        EXPECT_EQ(samples[0].readSizeBits, 32u);
        EXPECT_EQ(samples[1].writeAddress, 0x3000u);
        EXPECT_EQ(samples[1].writeData, 0x99u);
        // The size flags are left out on purpose: the masks below include them, so the checks also
        // prove that a size is never marked present, although readSizeBits holds 32.
        const std::uint32_t readValid = control != 0 ? kSampleReadAddress | kSampleReadData : 0;
        const std::uint32_t writeValid = control != 0 ? kSampleWriteAddress | kSampleWriteData : 0;
        EXPECT_EQ(samples[0].present & (kSampleReadAddress | kSampleReadData | kSampleReadSize), readValid);
        EXPECT_EQ(samples[1].present & (kSampleWriteAddress | kSampleWriteData | kSampleWriteSize), writeValid);
        EXPECT_EQ(StatusField(samples[1], kStatusFieldExecutionState), 5u);  // value 10 at offset 8
        EXPECT_EQ(samples[2].present & (kSampleReadAddress | kSampleWriteAddress), 0u);
    }
}

TEST_F(CortexConversion, Mode0RecordsAreDataAndEventRecords)
{
    HistoryRecordFields read;
    read.stamp = 1;
    read.kind = 1;
    read.address = 0x2000;
    // In these records the size field carries the data value, which comes out as readData.
    read.size = 0x55;
    read.eventFlags = 1;
    HistoryRecordFields marker;
    marker.stamp = 2;
    marker.kind = FlowEngine::kEventRecordKind;
    marker.eventFlags = 74;
    Start(HistoryStreamWriter().Record(read).Record(marker).Instruction(3, 0x100, 4, 0), kDataTraced);
    const auto samples = Read(eTraceSeekStart, 10);
    // The read, the instruction and the end sample. The marker record makes no sample and marks
    // the instruction after it, as an event does.
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].readAddress, 0x2000u);
    EXPECT_EQ(samples[0].readData, 0x55u);
    EXPECT_EQ(StatusField(samples[1], kStatusFieldTraceMarker), 1u);
}

TEST_F(CortexConversion, InstructionsWithoutBytesMarkFlowEventsOutsideCycleRuns)
{
    // Outside a run the first instruction without bytes is marked 2, the one after it 0, and the
    // first with bytes again 3. After event 59 the same change from bytes to none and back leaves
    // both samples at 0.
    Start(HistoryStreamWriter()
              .Instruction(1, 0x100, 0, 0)
              .Instruction(2, 0x104, 0, 0)
              .Instruction(3, 0x108, 4, 0)
              .Event(4, 59)
              .Instruction(5, 0x10C, 0, 0)
              .Instruction(6, 0x110, 4, 0));
    const auto samples = Read(eTraceSeekStart, 10);
    ASSERT_EQ(samples.size(), 6u);
    EXPECT_EQ(StatusField(samples[0], kStatusFieldExecutionState), 2u);
    EXPECT_EQ(StatusField(samples[1], kStatusFieldExecutionState), 0u);
    EXPECT_EQ(StatusField(samples[2], kStatusFieldExecutionState), 3u);
    EXPECT_EQ(StatusField(samples[3], kStatusFieldExecutionState), 0u);  // in the run
    EXPECT_EQ(StatusField(samples[4], kStatusFieldExecutionState), 0u);
}

using CortexPaging = CortexManagerSetup;

// Stamps start at 1 because a stamp of 0 reads as no record yet. Instruction i lies at 0x1000 + 4
// * i, which lets the tests tell samples apart by address.
HistoryStreamWriter Instructions(std::uint32_t count)
{
    HistoryStreamWriter stream;
    for (std::uint32_t i = 0; i < count; ++i) stream.Instruction(i + 1, 0x1000 + 4 * i, 4, i);
    return stream;
}

TEST_F(CortexPaging, CyclesCountOnAcrossPagesAndTheEndEndsDecoding)
{
    Start(Instructions(7));
    std::vector<std::uint64_t> cycles;
    // Each page is used up before the next Read, so looping over the returned reference is fine.
    for (const auto& sample : Read(eTraceSeekStart, 3)) cycles.push_back(sample.cycles);
    for (const auto& sample : Read(eTraceSeekNextPage, 3)) cycles.push_back(sample.cycles);
    EXPECT_EQ(cycles, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
    const auto last = Read(eTraceSeekNextPage, 3);
    // Seven instructions in pages of three: 3, 3, then the last one with the end sample. After
    // that next-page reads are empty until a seek to the start begins again.
    ASSERT_EQ(last.size(), 2u);  // the seventh and the end sample
    EXPECT_EQ(StatusField(last[1], kStatusFieldRecordingState), 3u);
    EXPECT_TRUE(Read(eTraceSeekNextPage, 3).empty());
    EXPECT_EQ(Read(eTraceSeekStart, 3).size(), 3u);
}

TEST_F(CortexPaging, PendingSamplesGoOutBeforeTheNextPage)
{
    Start(Instructions(6));
    // Read would give the table and the seek the same room, so both calls are made by hand to let
    // them differ: four samples are asked for and two fit.
    columns_.NewRead(2);
    Manager().SeekRead(eTraceSeekStart, 0, {}, 4);  // the table has room for 2 of 4
    std::vector<std::uint64_t> addresses;
    for (const auto& sample : columns_.samples) addresses.push_back(sample.programAddress);
    // The two samples held back, 0x1008 and 0x100C, come first, and the remaining room is filled
    // with 0x1010 and 0x1014. None is lost or repeated.
    for (const auto& sample : Read(eTraceSeekNextPage, 4)) addresses.push_back(sample.programAddress);
    EXPECT_EQ(addresses, (std::vector<std::uint64_t>{0x1000, 0x1004, 0x1008, 0x100C, 0x1010, 0x1014}));
}

TEST_F(CortexPaging, ATracePositionSeekSkipsIntoLaterPages)
{
    Start(Instructions(10));
    TracePosition position;
    position.sampleNumber = 0;
    // Offset 5 is the sixth instruction, 0x1000 + 4 * 5 = 0x1014. With pages of three it lies in
    // the second page, so the seek has to skip past the first.
    position.sampleOffset = 5;
    const auto samples = Read(eTraceSeekTPos, 3, position);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].programAddress, 0x1014u);
}

TEST_F(CortexPaging, AResetStartsOverAfterTheEnd)
{
    Start(Instructions(1));
    EXPECT_EQ(Read(eTraceSeekStart, 5).size(), 2u);
    EXPECT_TRUE(Read(eTraceSeekNextPage, 5).empty());
    // Reset has to clear the finished state, so the read after it gives the instruction and the
    // end sample once more.
    Manager().Reset();
    EXPECT_EQ(Read(eTraceSeekStart, 5).size(), 2u);
}

TEST_F(CortexPaging, APageOfExactlyTwoSamplesMovesTheLastStampOn)
{
    // The last stamp read is all ones: moved on by one it reads "no record
    // yet", and the next page starts recording afresh.
    HistoryStreamWriter stream;
    // All records share the stamp 0xFFFFFFFF, which wraps to 0 when one is added.
    for (int i = 0; i < 6; ++i) stream.Instruction(0xFFFFFFFF, 0x1000 + 4 * i, 4, 0);
    for (const std::uint32_t room : {2u, 3u}) {
        SCOPED_TRACE(room);
        Start(stream);
        Read(eTraceSeekStart, room);
        const auto next = Read(eTraceSeekNextPage, room);
        ASSERT_FALSE(next.empty());
        // After a page of two the stamp was moved on and wrapped, so recording starts again with
        // 1. After a page of three it was left alone and the field stays 0.
        EXPECT_EQ(StatusField(next[0], kStatusFieldRecordingState), room == 2 ? 1u : 0u);
    }
}

using CortexFaults = CortexManagerSetup;

TEST_F(CortexFaults, NullInputsRaiseError25WithTheirLogLines)
{
    Start(HistoryStreamWriter());
    const DecoderTesting::TraceLogCapture log;
    // First the data source is null and the CPU info given, then the other way round.
    EXPECT_EQ(RaisedText([&] { Manager().Init(nullptr, nullptr, nullptr, &columns_, nullptr, &cpuInfo_, 0); }),
              ErrorText(25));
    EXPECT_EQ(RaisedText([&] { Manager().Init(nullptr, nullptr, dataSource_.get(), &columns_, nullptr, nullptr, 0); }),
              ErrorText(25));
    EXPECT_EQ(RaisedText([&] { Manager().SetDeviceConfigManager(nullptr); }), ErrorText(25));
    // All three calls raise the same error, so the log lines are what tells which input was
    // refused.
    for (const char* line : {"ARM Decode: Null trace data source", "ARM Decode: Null Cpu Config",
                             "ARM Decode: Null Device Config Manager"})
        EXPECT_THAT(log.Lines(), ::testing::Contains(::testing::HasSubstr(line)));
}

TEST_F(CortexFaults, ASecondSetUpDestroysTheFirstEngine)
{
    // The count covers the engine's live handles from anywhere, so the checks are made relative to
    // it.
    const int before = Engine().liveHandles();
    Start(HistoryStreamWriter());
    Manager().SetDeviceConfigManager(&configManager_);
    // One more than before, not two: the second set-up released the first handle before or while
    // taking its own.
    EXPECT_EQ(Engine().liveHandles(), before + 1);
    manager_.reset();
    EXPECT_EQ(Engine().liveHandles(), before);
}

}  // namespace
}  // namespace ArmDecoderTesting
