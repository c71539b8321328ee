#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bin_fmtr_table.h"
#include "decoder_records.h"
#include "decoder_testing/scripted_data_source.h"
#include "table_rows.h"

namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTests;
using DecoderTesting::ScriptedDataSource;

// A fixed-mode table whose CPU has predicate information and whose data
// source reports a 64-bit receiver status. Definition order: PA, PD, Cycles,
// Trace Status, Receiver Status, PRED, TSF, GTS. The test adds PA, PD,
// Trace Status (text), Receiver Status (text), PRED and TSF: cells at 0,
// 4/8 (PD, 4 bytes), then 6-byte text cells, then one byte each.
class FormatSamples : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override
    {
        cpu_.addressSize = GetParam();
        cpu_.dataBusSize = 4;
        cpu_.programDataReversed = true;
        cpu_.predicateInformation = {true, 1};
        dataSource_.SetRawDataColumn(64, "Receiver", "RS", "Receiver status");
        dataSource_.SetRawDataText(3, "receiver three");
        table_.Initialize(&cpu_, &configuration_, nullptr, &dataSource_, nullptr);
        for (const auto& [column, text] : {std::pair{0, false}, {1, false}, {3, true}, {4, true}, {5, false},
                                           {6, false}}) {
            table_.AddColumn(column, text);
        }
    }

    std::uint32_t AddressBytes() const { return GetParam() < 5 ? 4 : 8; }

    CpuInfo cpu_;
    DecoderConfiguration configuration_;
    ScriptedDataSource dataSource_;
    BinFmtrTable table_;
};

TEST_P(FormatSamples, SamplesFillTheAddedCells)
{
    SampleRecord first;
    first.position = {12, 1, 2, 99};
    first.present = kSampleProgramAddress | kSampleProgramData | kSampleReceiverStatus | kSampleTraceStatus;
    first.programAddress = 0x123456789ULL;
    const std::uint8_t program[] = {1, 2, 3, 4, 5};
    std::copy(std::begin(program), std::end(program), first.programData);
    first.programDataLength = 5;
    first.receiverStatus = 3;
    // Stall timing 1, PC collection 1, a gap in timing collection,
    // predicated false.
    first.traceStatus = 0x40 | 0x8 | (1u << 10) | (2u << 18);

    SampleRecord second;
    second.position = {13, 0, 0, 0};
    second.present = kSampleTraceStatus;
    second.traceStatus = 0x10000 | (1u << 18);  // recording state 4 is not valid

    const SampleRecord samples[] = {first, second, second};
    TableRead read(table_, 2);
    std::uint32_t taken = 0;
    table_.FormatSamples(3, samples, &taken);
    ASSERT_EQ(taken, 2u) << "at most the rows still free";

    const std::uint32_t address = AddressBytes();
    const std::uint32_t data = address;
    const std::uint32_t status = data + 4;
    const std::uint32_t receiver = status + 6;
    const std::uint32_t predicate = receiver + 6;
    const std::uint32_t flag = predicate + 1;
    ASSERT_EQ(table_.RowSize(), flag + 1);

    std::uint64_t pa = 0;
    std::memcpy(&pa, read.Cell(0, 0), address);
    EXPECT_EQ(pa, address == 4 ? 0x23456789ULL : 0x123456789ULL);
    EXPECT_EQ(std::vector<std::uint8_t>(read.Cell(0, data), read.Cell(0, data) + 4),
              (std::vector<std::uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(read.Text(0, status),
              "Stall timing collection on, cycle columns show stall timing and pipeline advances, PC collection on, "
              "Gap in timing collection, Predicated false");
    EXPECT_EQ(read.Text(0, receiver), "receiver three");
    EXPECT_EQ(*read.Cell(0, predicate), 0);
    EXPECT_EQ(*read.Cell(0, flag), 1);
    EXPECT_EQ(read.Valid(0), 0b111111);
    EXPECT_EQ(read.Position(0).sampleNumber, 12u);
    EXPECT_EQ(read.Position(0).subPosition, 1u);
    EXPECT_EQ(read.Position(0).sampleOffset, 2u);

    // Only the invalid word's own cell reads "Data not valid"; predicated
    // true is written as 1.
    EXPECT_EQ(read.Text(1, status), "Data not valid");
    EXPECT_EQ(*read.Cell(1, predicate), 1);
    EXPECT_EQ(*read.Cell(1, flag), 0);
    EXPECT_EQ(read.Valid(1), 0b110100);

    TracePosition firstRow, lastRow;
    table_.GetPositionRange(&firstRow, &lastRow);
    EXPECT_EQ(firstRow.sampleNumber, 12u);
    EXPECT_EQ(lastRow.sampleNumber, 13u);
}

TEST_P(FormatSamples, BackwardReadFillsTheEndOfTheRows)
{
    SampleRecord sample;
    sample.position = {40, 0, 1, 0};
    sample.present = kSampleTraceStatus;
    TableRead read(table_, 4);
    std::uint32_t taken = 0;
    table_.FormatSamplesBackward(3, 2, &sample, &taken);
    EXPECT_EQ(taken, 1u);
    int count = 0;
    table_.GetSampleCount(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(read.Position(3).sampleNumber, 40u);
}

INSTANTIATE_TEST_SUITE_P(AddressSizes, FormatSamples, ::testing::Values(4u, 8u));

}  // namespace
