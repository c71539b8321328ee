// Reading through the decoder object: the seek kinds and their
// normalisation, returned counts and positions, progress, trace-position
// comparison and the event-bit names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "decoder_fixture.h"
#include "decoder_testing/decoder_page.h"
#include "decoder_testing/trace_log_capture.h"

namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTests;
using namespace DecoderTesting;
using DecoderTesting::TraceLogCapture;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A decoder type handed to Configure, not a number of columns. Column numbers such as the program
// address column below index the catalogue that this type selects.
constexpr int kFixedColumns = 2;
constexpr int kProgramAddressColumn = 0;

// A decoder of the fixed catalogue over a stream of `samples` samples, with
// the program address added.
class SampleRead : public DecoderFixture {
protected:
    // The two counts are separate on purpose: `samples` is how many the scripted sample manager
    // can serve, `dataSourceSamples` is the total that the progress divides by. Columns can only
    // be added once Configure has built the column table, and the journal is cleared last so that
    // set-up entries do not reach a test's checks.
    void SetUpStream(std::uint32_t samples, std::uint64_t dataSourceSamples)
    {
        Script().messageCount = samples;
        dataSource_.SetNumSamples(dataSourceSamples);
        Configure(kFixedColumns);
        AddColumns(Decoder(), {{kProgramAddressColumn, false}});
        journal_.Clear();
    }

    int Progress()
    {
        int progress = 0;
        Decoder().GetProgress(&progress);
        return progress;
    }

    // What the sample manager was asked by the last read ("" for nothing),
    // and whether a live reload came before it.
    std::pair<std::string, bool> LastRequest() const
    {
        std::string request;
        bool reloaded = false;
        for (const std::string& line : Journal()) {
            if (line.rfind("SeekRead ", 0) == 0) {
                request = line;
            }
            // A reload counts only while no request has been seen, so one that follows the read is
            // ignored. For a journal of "LoadConfigurationLive", "SeekRead 0 0 0 0 4" the result
            // is that request and true. The journal has to be cleared before the read in question,
            // or older entries are counted too.
            reloaded = reloaded || (line == "LoadConfigurationLive" && request.empty());
        }
        return {request, reloaded};
    }
};

TEST_F(SampleRead, SeekKindsAreNormalisedBeforeTheSampleManagerIsAsked)
{
    struct SeekCase {
        const char* what;
        eTraceSeek kind;
        unsigned value;
        TracePosition position;
        bool readBefore;
        // "SeekRead <kind> <value> <sample> <offset> <count>" or the error.
        std::string outcome;
        bool reloads;
    };
    const std::string unknownSeek = ErrorText(kErrorUnknownSeek);
    // Percentage 0, position (0, 0) and a next page without an earlier read are all turned into
    // kind 0, the start, and the rows that end as kind 0 are the ones that expect a live reload.
    // The 9s in the first position case sit in the second and fourth fields and show that only
    // sample number and sample offset decide. Offset 10,000,000 is the last one accepted.
    const SeekCase cases[] = {
        {"start", eTraceSeekStart, 0, {}, false, "SeekRead 0 0 0 0 4", true},
        {"percentage 0", eTraceSeekPercentage, 0, {}, false, "SeekRead 0 0 0 0 4", true},
        {"percentage 50", eTraceSeekPercentage, 50, {}, false, "SeekRead 1 50 0 0 4", false},
        {"position (0, 0)", eTraceSeekTPos, 0, {0, 9, 0, 9}, false, "SeekRead 0 0 0 0 4", true},
        {"position (5, 0)", eTraceSeekTPos, 0, {5, 0, 0, 0}, false, "SeekRead 2 0 5 0 4", false},
        {"offset 10,000,000", eTraceSeekTPos, 0, {0, 0, 10000000, 0}, false, "SeekRead 2 0 0 10000000 4", false},
        {"offset 10,000,001", eTraceSeekTPos, 0, {0, 0, 10000001, 0}, false,
         ErrorText(kErrorSeekOffset), false},
        {"next page before any read", eTraceSeekNextPage, 0, {}, false, "SeekRead 0 0 0 0 4", true},
        {"next page", eTraceSeekNextPage, 0, {}, true, "SeekRead 3 0 0 0 4", false},
        {"previous page", eTraceSeekPreviousPage, 0, {}, true, "SeekRead 4 0 0 0 4", false},
        {"end", eTraceSeekEnd, 0, {}, false, "SeekRead 5 0 0 0 4", false},
        {"time stamp", eTraceSeekTimeStamp, 0, {}, false, unknownSeek, false},
        {"kind 7", static_cast<eTraceSeek>(7), 0, {}, false, unknownSeek, false},
        {"kind -1", static_cast<eTraceSeek>(-1), 0, {}, false, unknownSeek, false},
    };
    for (const SeekCase& test : cases) {
        // A fresh decoder for each case, because a next-page seek depends on whether this decoder
        // has read before. A shared one would carry the position of the previous case into "next
        // page before any read".
        decoder_ = std::make_unique<Main>();
        SetUpStream(20, 20);
        DecoderPage page(Decoder(), {{kProgramAddressColumn, false}}, 4);
        if (test.readBefore) {
            page.Read(eTraceSeekStart);
        }
        // The preparatory read is itself a start seek and leaves a request and a reload in the
        // journal. Without this clear, "next page" would report a reload that its own read did not
        // cause.
        journal_.Clear();
        const std::string raised = RaisedText([&] { page.Read(test.kind, test.value, test.position); });
        const auto [request, reloaded] = LastRequest();
        EXPECT_EQ(raised.empty() ? request : raised, test.outcome) << test.what;
        EXPECT_EQ(reloaded, test.reloads) << test.what;
    }
}

// A record of the trace log ("M" message, "E" error) that starts with the
// text.
::testing::Matcher<std::string> Record(char kind, const std::string& text)
{
    // Both prefixes are six characters wide: a message has its letter in the first place, an error
    // in the fifth. What stands between the prefix and the bar is left unchecked, as is whatever
    // follows the text.
    const std::string prefix = kind == 'M' ? "M     " : "    E ";
    return ::testing::AllOf(::testing::StartsWith(prefix), HasSubstr("| " + text));
}

TEST_F(SampleRead, EachReadIsLoggedWithWhatItAssumedOrRefused)
{
    SetUpStream(20, 20);
    DecoderPage page(Decoder(), {{kProgramAddressColumn, false}}, 4);
    TraceLogCapture log;
    ASSERT_EQ(page.Read(eTraceSeekNextPage), 4u);
    // A next page ignores the value 7 and the position (3, 2): the rows continue at sample 4,
    // right after the four of the first read. The log still prints these inputs, which the check
    // on the joined text at the end relies on.
    ASSERT_EQ(page.Read(eTraceSeekNextPage, 7, {3, 0, 2, 0}), 4u);
    // One past the highest accepted offset; the log shows it in hexadecimal, 10,000,001 being
    // 0x989681. RaisedText takes the exception so that the test can go on to the next refused
    // read.
    RaisedText([&] { page.Read(eTraceSeekTPos, 0, {0, 0, 10000001, 0}); });
    RaisedText([&] { page.Read(eTraceSeekTimeStamp); });

    // The records' first lines; a read's input continues on lines of its own.
    std::vector<std::string> records;
    std::string text;
    for (const std::string& line : log.Lines()) {
        if (line.find(" | ") != std::string::npos) {
            records.push_back(line);
        }
        // Everything up to and including the first "| " is cut off, while a line without a bar is
        // kept whole. Joined again, a record and its continuation lines form one string in which a
        // block of several lines can be searched.
        text += line.substr(line.find("| ") == std::string::npos ? 0 : line.find("| ") + 2) + "\n";
    }
    const std::string read = "Trace Decoder: Seek Read";
    // The order and number of records are both checked. A read that succeeds logs its input and
    // its result, with the assumed start in between for the first one; a refused read logs its
    // input, the reason and the error thrown.
    EXPECT_THAT(records,
                ElementsAre(Record('M', read),
                            Record('M', "Trace Decoder: SeekRead of eTraceSeekNextPage when no position is set- "
                                        "assume seek to start of data."),
                            Record('M', "Trace Decoder: Seek Read. Returned samples: # 4 (0x4), First Tpos = 0  0"),
                            Record('M', read),
                            Record('M', "Trace Decoder: Seek Read. Returned samples: # 4 (0x4), First Tpos = 4  0"),
                            Record('M', read),
                            Record('E', "Trace Decoder: SeekReads of tpos SampleOffset of 0x989681 is out of legal "
                                        "range."),
                            Record('E', "Trace Decoder: throwing error: " + ErrorText(kErrorSeekOffset)),
                            Record('M', read),
                            Record('E', "Trace Decoder: User Input Error: SeekRead- unknown eSeekTrace type."),
                            Record('E', "Trace Decoder: throwing error: " + ErrorText(kErrorUnknownSeek))));
    EXPECT_THAT(text, HasSubstr(read + "\n\t\t\t\t\t Input: Type=3\n\t\t\t\t\t Tpos sample=3\n\t\t\t\t\t Tpos "
                                       "offset=2\n\t\t\t\t\t SeekValue=7\n\t\t\t\t\t Requested samples=4 (0x4)\n"));
}

TEST_F(SampleRead, ZeroRowsReadNothing)
{
    SetUpStream(20, 20);
    TraceLogCapture log;
    unsigned returned = 99;
    std::string text = "kept";
    // With zero rows the null buffers are acceptable because nothing is decoded. The returned
    // count must still be written, hence the start value 99, while the text stays as it was. The
    // empty journal shows that neither a reload nor a request took place.
    Decoder().SeekRead(eTraceSeekStart, 0, nullptr, 0, &returned, nullptr, nullptr, nullptr, text);
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(Journal().empty());
    EXPECT_THAT(log.Lines(), Contains(HasSubstr("Trace Decoder: Zero samples requested- no decoding performed")));
}

TEST_F(SampleRead, CountsAndLastPositionsForwardAndBackward)
{
    SetUpStream(25, 25);
    DecoderPage page(Decoder(), {{kProgramAddressColumn, false}}, 10);
    struct Step {
        eTraceSeek kind;
        unsigned returned;
        // Row and sample of the first row returned.
        unsigned firstRow;
        std::uint32_t firstSample;
        // The sample the progress counts.
        std::uint32_t lastPosition;
    };
    // Going forward, 25 samples in pages of 10 give 0-9, 10-19, 20-24 and then an empty page that
    // leaves the last position at 24. Going backward the position is the earliest sample returned:
    // the end gives 15-24 and counts 15. The final backward page has only samples 0-4 left and
    // puts them in rows 5-9, so a short page is filled towards its end.
    const Step steps[] = {
        {eTraceSeekStart, 10, 0, 0, 9},          {eTraceSeekNextPage, 10, 0, 10, 19},
        {eTraceSeekNextPage, 5, 0, 20, 24},      {eTraceSeekNextPage, 0, 0, 0, 24},
        {eTraceSeekEnd, 10, 0, 15, 15},          {eTraceSeekPreviousPage, 10, 0, 5, 5},
        {eTraceSeekPreviousPage, 5, 5, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.kind);
        ASSERT_EQ(page.Read(step.kind), step.returned);
        for (unsigned i = 0; i < step.returned; ++i) {
            const std::uint32_t sample = step.firstSample + i;
            EXPECT_EQ(page.Position(step.firstRow + i).sampleNumber, sample);
            EXPECT_EQ(page.Value(step.firstRow + i, 0), 0x1000 + 4 * sample);
            EXPECT_EQ(page.Valid(step.firstRow + i), 1);
        }
        // The product needs 64 bits, and the quotient goes through 32 unsigned bits before it
        // becomes an int. Position 9 of 25 gives 1546188226; position 24 gives 4123168603, which
        // reads as -171798693. A negative progress therefore means more than half way, not a
        // failure.
        const auto expected = static_cast<int>(static_cast<std::uint32_t>(
            std::uint64_t{step.lastPosition} * 0xFFFFFFFFu / 25));
        EXPECT_EQ(Progress(), expected);
    }
    Decoder().DataSourceReset();
    EXPECT_EQ(Progress(), 0);
}

TEST_F(SampleRead, ProgressIsTheLastPositionOverTheSamplesIn64Bits)
{
    struct ProgressCase {
        const char* what;
        std::uint64_t dataSourceSamples;
        std::optional<std::uint32_t> readAt;
        int progress;
    };
    // Here -1 is 0xFFFFFFFF, the full scale, expected when the total is 0 or the position has
    // reached it. Half way is 2147483647, the largest positive int. In the last case the product
    // still fits 64 bits and the division by 2^40 leaves 16777214; a product cut to 32 bits would
    // give another result.
    const ProgressCase cases[] = {
        {"no samples known", 0, 0, -1},
        {"nothing read", 10, std::nullopt, 0},
        {"half way", 10, 5, static_cast<int>(5ull * 0xFFFFFFFF / 10)},
        {"at the last sample", 10, 9, static_cast<int>(9ull * 0xFFFFFFFF / 10)},
        {"at the total", 5, 5, -1},
        {"past the total", 5, 7, -1},
        {"a position past 32-bit products", 1ull << 40, 0xFFFFFF00u,
         static_cast<int>(static_cast<std::uint32_t>(0xFFFFFF00ull * 0xFFFFFFFF / (1ull << 40)))},
    };
    for (const ProgressCase& test : cases) {
        decoder_ = std::make_unique<Main>();
        SetUpStream(0xFFFFFFFF, test.dataSourceSamples);
        DecoderPage page(Decoder(), {{kProgramAddressColumn, false}}, 1);
        if (test.readAt) {
            // Offset 1 keeps the read at sample 0 a position seek, since (0, 0) would be turned
            // into a start seek. With a page of one row the last position is exactly the sample
            // asked for.
            ASSERT_EQ(page.Read(eTraceSeekTPos, 0, {*test.readAt, 0, 1, 0}), 1u) << test.what;
        }
        EXPECT_EQ(Progress(), test.progress) << test.what;
    }
}

TEST_F(DecoderFixture, UnitOutputBecomesRowsPageByPage)
{
    Script().messageCount = 5;
    Script().masters = {0x20};
    Configure(kDecoderTypeUnits);
    // The default unit's Master ID (value) and Data Message (text).
    AddColumns(Decoder(), {{0, false}, {4, true}});
    DecoderPage page(Decoder(), {{0, false}, {4, true}}, 3);
    ASSERT_EQ(page.Read(eTraceSeekStart), 3u);
    for (unsigned row = 0; row < 3; ++row) {
        EXPECT_EQ(page.Position(row).sampleNumber, row);
        EXPECT_EQ(page.Position(row).sampleOffset, 0u);
        EXPECT_EQ(page.Valid(row), 0b11);
        EXPECT_EQ(page.Value(row, 0), 0x20u);
    }
    // Each data message carries its sample number as four bytes, lowest first, so sample 2 reads
    // "02000000". The text buffer checked further down holds the texts of the latest page only,
    // joined without a separator.
    EXPECT_EQ(page.Text(2, 1), "02000000");
    ASSERT_EQ(page.Read(eTraceSeekNextPage), 2u);
    EXPECT_EQ(page.Position(1).sampleNumber, 4u);
    EXPECT_EQ(page.Text(1, 1), "04000000");
    EXPECT_EQ(page.TextBuffer(), "0300000004000000");
    EXPECT_EQ(page.Read(eTraceSeekNextPage), 0u);
    // Kinds this sample manager does not serve: its error passes through.
    EXPECT_EQ(RaisedText([&] { page.Read(eTraceSeekEnd); }), ErrorText(kErrorUnsupportedSeek));
}

TEST(TposCompare, OrdersBySampleNumberThenSampleOffset)
{
    struct CompareCase {
        TracePosition a;
        TracePosition b;
        int result;
    };
    // The sample number outranks the offset, so (2, 0) comes after (1, 9), and differences in the
    // second and fourth fields still compare as equal. The last case needs an unsigned comparison:
    // taken as signed, 0xFFFFFFFF would be -1 and sort before 0.
    const CompareCase cases[] = {
        {{1, 0, 0, 0}, {2, 0, 0, 0}, -1},  {{2, 0, 0, 0}, {1, 0, 9, 0}, 1},  {{3, 0, 1, 0}, {3, 0, 2, 0}, -1},
        {{3, 0, 2, 0}, {3, 0, 1, 0}, 1},   {{3, 7, 2, 5}, {3, 8, 2, 6}, 0},  {{0xFFFFFFFF, 0, 0, 0}, {0, 0, 0, 0}, 1},
    };
    Main decoder;
    for (const CompareCase& test : cases) {
        int result = 99;
        decoder.TposCompare(&test.a, &test.b, &result);
        EXPECT_EQ(result, test.result) << test.a.sampleNumber << "/" << test.a.sampleOffset << " against "
                                       << test.b.sampleNumber << "/" << test.b.sampleOffset;
    }
}

TEST_F(DecoderFixture, EventBitNamesAreTheManagersTextsSeparatedBySemicolons)
{
    std::string names = "stale";
    Decoder().GetEventBitNames(names);
    EXPECT_EQ(names, "");

    Script().decoderType = kFixedColumns;
    Initialize();
    Decoder().InitDeviceConfigManager(&configManager_);
    Decoder().GetEventBitNames(names);
    EXPECT_EQ(names, ";;;");
    configManager_.SetText("Event Bit0", "Cache miss");
    configManager_.SetText("Event Bit2", "Stall");
    // The texts were changed after the manager was handed over, and no new configuration follows,
    // so the names are fetched at the time of the call. Four names have three separators, and an
    // empty name keeps its place.
    Decoder().GetEventBitNames(names);
    EXPECT_EQ(names, "Cache miss;;Stall;");
}

}  // namespace
