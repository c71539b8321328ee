#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "bin_fmtr_table.h"
#include "decoder_router.h"
#include "decoder_testing/scripted_decode_unit.h"
#include "decoder_testing/trace_log_capture.h"
#include "lumenToolsError.h"
#include "decoder_testing/table_read.h"
#include "routed_records.h"

namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTests;
using DecoderTesting::TableRead;
using DecoderTesting::ScriptedColumn;
using DecoderTesting::ScriptedDecodeUnit;
using DecoderTesting::TraceLogCapture;

// A unit-mode table whose unit has twelve columns: 1 a text, 11 the 32-bit
// address column that starts a sample, the others one byte. Columns 0, 1
// and 11 are added, in that order: cells at 0 (1 byte), 1 (6-byte text
// cell) and 7 (4 bytes), validity bits 0, 1 and 2.
class UnitOutputParser : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<ScriptedColumn> columns(12, ScriptedColumn{"C", 140, 8});
        columns[1].text = true;
        columns[11].bitSize = 32;
        unit_.SetColumns(columns);
        router_.SetUnits({&unit_}, &configuration_);
        cpu_.Decoder_Type = kDecoderTypeUnits;
        table_.Initialize(&cpu_, &configuration_, nullptr, nullptr, nullptr);
        table_.AddSourceColumns(&router_);
        table_.AddColumn(0, false);
        table_.AddColumn(1, true);
        table_.AddColumn(11, false);
    }

    struct Parse {
        std::uint32_t consumed = 0;
        std::uint32_t rows = 0;
        bool full = false;
        TracePosition counters{7, 0, 3, 0};
    };

    // Parses the stream, held in a buffer of exactly its size, into the
    // read bound last, up to the bound (the whole stream when 0).
    Parse Run(const Bytes& stream, std::uint32_t bound = 0)
    {
        Parse parse;
        const Bytes exact(stream);
        table_.FormatUnitOutput(bound != 0 ? bound : static_cast<std::uint32_t>(exact.size()), &parse.counters,
                                exact.data(), &parse.consumed, &parse.rows, &parse.full);
        return parse;
    }

    std::string ErrorOf(const Bytes& stream)
    {
        try {
            Run(stream);
        } catch (Qx::Kel::Lumen::lumenToolsError& error) {
            return error.GetErrorText();
        }
        return "no error";
    }

    ScriptedDecodeUnit unit_{{5}};
    CDecoderRouter router_;
    DecoderConfiguration configuration_;
    CpuInfo cpu_;
    BinFmtrTable table_;
};

TEST_F(UnitOutputParser, StreamsBecomeRows)
{
    const Bytes address = {11, 0x10, 0x20, 0x30, 0x40};
    const struct {
        const char* name;
        std::uint32_t rows;
        Bytes stream;
        std::uint32_t consumed;
        bool full;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> positions;  // sample number, offset
        std::vector<std::uint8_t> valid;
        std::pair<std::uint32_t, std::uint32_t> counters;
    } cases[] = {
        {"column 11 starts a new sample", 4, Join({address, {0xFE}, address, {0xFE, 0xFF}}), 13, false,
         {{8, 0}, {9, 0}}, {0b100, 0b100}, {9, 1}},
        {"rows of one sample count their offsets", 4, {0, 1, 0xFE, 0, 2, 0xFE, 0xFF}, 7, false, {{7, 3}, {7, 4}},
         {0b1, 0b1}, {7, 5}},
        {"a no-row marker drops the row so far", 4, Join({{0, 1, 0xFD}, address, {0xFE, 0xFF}}), 10, false,
         {{8, 0}}, {0b100}, {8, 1}},
        {"rows ending in the no-row marker add nothing", 4, {0, 1, 0xFD, 0xFF}, 4, false, {}, {}, {7, 3}},
        {"the end marker stops the parse", 4, {0, 1, 0xFE, 0xFF, 0, 2, 0xFE}, 4, false, {{7, 3}}, {0b1}, {7, 4}},
        {"full at the requested rows", 2, {0, 1, 0xFE, 0, 2, 0xFE, 0, 3, 0xFE, 0xFF}, 6, true, {{7, 3}, {7, 4}},
         {0b1, 0b1}, {7, 5}},
        {"a column not added consumes nothing", 4, {2, 0, 9, 0xFE}, 4, false, {{7, 3}}, {0b1}, {7, 4}},
        {"a byte that is no column consumes nothing", 4, {0x80, 0, 9, 0xFE}, 4, false, {{7, 3}}, {0b1}, {7, 4}},
        {"the bound ends the parse", 4, {0, 1, 0xFE, 0, 2}, 5, false, {{7, 3}}, {0b1}, {7, 4}},
    };
    for (const auto& row : cases) {
        TableRead read(table_, row.rows);
        const Parse parse = Run(row.stream);
        EXPECT_EQ(parse.consumed, row.consumed) << row.name;
        EXPECT_EQ(parse.full, row.full) << row.name;
        ASSERT_EQ(parse.rows, row.positions.size()) << row.name;
        int count = 0;
        table_.GetSampleCount(&count);
        EXPECT_EQ(count, static_cast<int>(row.positions.size())) << row.name;
        for (std::uint32_t i = 0; i < parse.rows; ++i) {
            EXPECT_EQ(read.Position(i).sampleNumber, row.positions[i].first) << row.name << " row " << i;
            EXPECT_EQ(read.Position(i).sampleOffset, row.positions[i].second) << row.name << " row " << i;
            EXPECT_EQ(read.Valid(i), row.valid[i]) << row.name << " row " << i;
        }
        if (parse.rows == 0) {
            EXPECT_EQ(read.Valid(0), 0) << row.name;
        }
        EXPECT_EQ(parse.counters.sampleNumber, row.counters.first) << row.name;
        EXPECT_EQ(parse.counters.sampleOffset, row.counters.second) << row.name;
    }
}

TEST_F(UnitOutputParser, ValuesAndTextsFillTheirCells)
{
    TableRead read(table_, 2);
    const Parse parse = Run(Join({{0, 0x5A}, TextItem(1, "abc"), {11, 1, 2, 3, 4, 0xFE}, TextItem(1, "de"),
                                        {0xFE, 0xFF}}));
    ASSERT_EQ(parse.rows, 2u);
    EXPECT_EQ(*read.Cell(0, 0), 0x5A);
    EXPECT_EQ(read.Text(0, 1), "abc");
    EXPECT_EQ(read.Cell(0, 7)[3], 4);
    EXPECT_EQ(read.Valid(0), 0b111);
    EXPECT_EQ(read.Text(1, 1), "de");
    EXPECT_EQ(read.Valid(1), 0b010);
    EXPECT_EQ(read.TextBuffer(), "abcde");
}

TEST_F(UnitOutputParser, NothingBeyondTheBoundIsRead)
{
    TableRead read(table_, 4);
    const Parse parse = Run({0, 1, 0xFE, 0, 2, 0xFE}, 5);
    EXPECT_EQ(parse.rows, 1u);
    EXPECT_EQ(parse.consumed, 5u);
}

TEST_F(UnitOutputParser, ItemsRunningPastTheBoundRaiseError22)
{
    const struct {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"value cut short", {0, 1, 0xFE, 11, 1, 2}},
        {"text length cut short", {1, 3, 0}},
        {"text cut short", {1, 5, 0, 0, 0, 'a', 'b'}},
        {"text length beyond the buffer", {1, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
    };
    for (const auto& row : cases) {
        TableRead read(table_, 4);
        EXPECT_EQ(ErrorOf(row.stream), "Trace Decoder: STM router could not write to output.") << row.name;
    }
}

TEST_F(UnitOutputParser, TextLongerThanACellHoldsIsSkippedAndLogged)
{
    TableRead read(table_, 2);
    const TraceLogCapture log;
    const Parse parse = Run(Join({TextItem(1, std::string(70000, 'x')), {0, 9}, TextItem(1, "ok"),
                                        {0xFE}, TextItem(1, std::string(65536, 'y')), {0xFE}}));
    ASSERT_EQ(parse.rows, 2u);
    // The oversized text leaves no trace in the cell, not even a wrapped
    // length; a later text of the same row still counts.
    EXPECT_EQ(read.Text(0, 1), "ok");
    EXPECT_EQ(read.Valid(0), 0b011);
    EXPECT_EQ(read.Valid(1), 0b000);
    EXPECT_EQ(read.TextBuffer(), "ok");
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_THAT(log.Lines()[0], ::testing::HasSubstr("a text of 70000 bytes for column 1"));
}

TEST_F(UnitOutputParser, ParseOfAFullReadTakesNothing)
{
    TableRead read(table_, 1);
    Run({0, 1, 0xFE});
    const Parse again = Run({0, 2, 0xFE});
    EXPECT_TRUE(again.full);
    EXPECT_EQ(again.consumed, 0u);
    EXPECT_EQ(*read.Cell(0, 0), 1);
}

}  // namespace
