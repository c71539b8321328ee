// SysStreamDecoder through its exports, as a host drives it, with the real
// lumen, StmDefaultUnit and ChipIdLookup libraries: a generated STP version 2
// capture of two masters paged out as rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decoder_testing/decoder_page.h"
#include "decoder_testing/stp1_nibble_writer.h"
#include "decoder_testing/stp_nibble_writer.h"
#include "decoder_testing/stp_record_writer.h"
#include "decoder_testing/stream_decoder_library.h"
#include "decoder_unit.h"
#include "lumenToolsError.h"

namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTesting;
using Form = StpNibbleWriter::DataForm;

TracePropertyValue Number(std::uint32_t value)
{
    return TracePropertyValue{2, "", value};
}

class SysStreamDecoderTest : public ::testing::Test {
protected:
    SysStreamDecoderTest()
    {
        library.configManager_.SetTraceProperty("STM_STP_Version", Number(2));
        library.configManager_.SetTraceProperty("STM_Buffer_Wrapped", Number(0));
        library.configManager_.SetTraceProperty("Needs_Preprocess", Number(0));
        library.unitLibrary_.Control().columns = {{"DSP Value"}};
        library.unitLibrary_.Control().output = {StreamDecoderLibrary::kUnitColumn, 0xEF, 0xBE, 0xAD, 0xDE, 0xFE};
        // Master 0x10 (the test unit) and master 0x21 (the default unit),
        // one message each.
        const std::vector<std::uint8_t> capture = StpNibbleWriter()
                                                      .Sync()
                                                      .Version(3)
                                                      .Master8(0x10)
                                                      .Data(1, 0x01, Form::kTimestamp)
                                                      .Timestamp(2, 0x10)
                                                      .Master8(0x21)
                                                      .Data(2, 0xBEEF, Form::kTimestamp)
                                                      .Timestamp(2, 0x20)
                                                      .nibbles();
        library.dataSource_.AddBuffer(0, StpRecordWriter().Data(capture).End().buffer());
    }

    StreamDecoderLibrary library{"SysStreamDecoder", std::string(QX_SYSTRACE_TEST_DATA) + "/sys_stream_device.txt"};
};

TEST_F(SysStreamDecoderTest, ACaptureGivesAStartRowARowPerMessageAndAnEndRow)
{
    CFmtrInInit& decoder = library.Decoder();
    const std::vector<AddedColumn> added{{StreamDecoderLibrary::kMasterColumn, false},
                                         {StreamDecoderLibrary::kTraceStatusColumn, false},
                                         {StreamDecoderLibrary::kUnitColumn, false}};
    AddColumns(decoder, added);
    DecoderPage page(decoder, added, 10);
    ASSERT_EQ(page.Read(eTraceSeekStart), 4u);
    EXPECT_EQ(page.Valid(0), 0b010);  // the start of the trace: its status alone
    EXPECT_EQ(page.Valid(1), 0b100);  // the test unit's value
    EXPECT_EQ(page.Value(1, 2), 0xDEADBEEFu);
    EXPECT_EQ(page.Valid(2), 0b001);  // the default unit's master
    EXPECT_EQ(page.Value(2, 0), 0x21u);
    EXPECT_EQ(page.Valid(3), 0b010);  // the end of the trace
    EXPECT_EQ(page.Read(eTraceSeekNextPage), 0u);
}

TEST_F(SysStreamDecoderTest, AUnitOutOfRoomGetsItsMessageAgain)
{
    CFmtrInInit& decoder = library.Decoder();
    const std::vector<AddedColumn> added{{StreamDecoderLibrary::kMasterColumn, false},
                                         {StreamDecoderLibrary::kTraceStatusColumn, false},
                                         {StreamDecoderLibrary::kUnitColumn, false}};
    AddColumns(decoder, added);
    library.unitLibrary_.Unit(0).QueueError(DecodeError{kDecodeErrorNoRoom, 16});
    DecoderPage page(decoder, added, 10);
    ASSERT_EQ(page.Read(eTraceSeekStart), 4u);
    EXPECT_EQ(page.Value(1, 2), 0xDEADBEEFu);
    const std::vector<std::string>& calls = library.unitLibrary_.Unit(0).Calls();
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.rfind("Decode", 0) == 0; }),
        2);
}

TEST_F(SysStreamDecoderTest, UnsupportedSeeksThrowTheDecodersErrorClass)
{
    CFmtrInInit& decoder = library.Decoder();
    const std::vector<AddedColumn> added{{0, false}};
    AddColumns(decoder, added);
    DecoderPage page(decoder, added, 10);
    try {
        page.Read(eTraceSeekEnd);
        FAIL() << "no error";
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        EXPECT_STREQ(error.GetErrorText(), "Trace Decoder: Data seek method is not supported by this decoder.");
    }
}

}  // namespace

namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTesting;

// A sideband capture of STP version 1: masters 0x10 (the test unit) and 0x21
// (the default unit), timed in receiver ticks by the sideband's bitmaps, with
// a front-end event between the first two messages.
TEST(SysStreamDecoderSideband, RowsAreTimedInReceiverTicksWithTheEventRowInPlace)
{
    StreamDecoderLibrary library{"SysStreamDecoder", std::string(QX_SYSTRACE_TEST_DATA) + "/sys_stream_device.txt"};
    for (const char* key : {"STM_RIVO_target_clock_hz", "STM_RIVO_fprocess_clock_hz", "STM_RIVO_target_pins"})
        library.configManager_.SetTraceProperty(key, TracePropertyValue{2, "", 1});
    library.configManager_.SetTraceProperty("STM_Buffer_Wrapped", TracePropertyValue{2, "", 0});
    library.configManager_.SetTraceProperty("Needs_Preprocess", TracePropertyValue{2, "", 0});
    library.dataSource_.SetProperty("STM_has_sideband", TracePropertyValue{2, "", 1});
    library.unitLibrary_.Control().columns = {{"DSP Value"}};
    library.unitLibrary_.Control().output = {StreamDecoderLibrary::kUnitColumn, 0xEF, 0xBE, 0xAD, 0xDE, 0xFE};
    // Messages at nibbles 0, 8 and 16: samples 1, 3 and 5.
    const Stp1NibbleWriter stream = Stp1NibbleWriter()
                                        .AlignmentMarker(21, 0x12, 0)
                                        .Master8(0x10).DataMts(1, 1, 0)
                                        .Master8(0x21).DataMts(1, 2, 0)
                                        .Master8(0x10).DataMts(1, 3, 0);
    library.dataSource_.AddBuffer(0, StpRecordWriter().Samples(0, stream.Words()).End().buffer());
    // Samples at ticks 0 and 2, an event, then samples at ticks 0, 3 and 4.
    library.dataSource_.AddBuffer(
        1, SidebandWriter().Timestamp(0x12, 1000, true).Bitmap(0b101).Event(0, 0).Bitmap(0b11001).Bitmap(0).bytes());

    CFmtrInInit& decoder = library.Decoder();
    const std::vector<AddedColumn> added{{StreamDecoderLibrary::kMasterColumn, false},
                                         {StreamDecoderLibrary::kTraceStatusColumn, false},
                                         {StreamDecoderLibrary::kUnitColumn, false}};
    AddColumns(decoder, added);
    DecoderPage page(decoder, added, 10);
    ASSERT_EQ(page.Read(eTraceSeekStart), 6u);
    EXPECT_EQ(page.Valid(0), 0b010);  // the start
    EXPECT_EQ(page.Value(1, 2), 0xDEADBEEFu);  // master 0x10
    EXPECT_EQ(page.Valid(2), 0b010);  // the front-end event
    EXPECT_EQ(page.Value(3, 0), 0x21u);  // the default unit's master
    EXPECT_EQ(page.Value(4, 2), 0xDEADBEEFu);
    EXPECT_EQ(page.Valid(5), 0b010);  // the end
    // One tick to the first sample; 13 + 1 to the third; 4 to the fifth.
    std::vector<std::string> times;
    for (const std::string& call : library.unitLibrary_.Unit(0).Calls())
        if (call.rfind("SetMessageTimestamp", 0) == 0) times.push_back(call);
    EXPECT_EQ(times, (std::vector<std::string>{"SetMessageTimestamp 1", "SetMessageTimestamp 4"}));
}

}  // namespace
