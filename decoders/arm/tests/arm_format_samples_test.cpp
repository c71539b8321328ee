// Rows of the Arm CPU rows' columns, filled from sample records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arm_decoder_tables.h"
#include "bin_fmtr_table.h"
#include "decoder_testing/fake_isa_info.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/table_read.h"
#include "host_cpu_ids.h"
#include "sample_record.h"

namespace {

using namespace Qx::Kel::Trace;
using DecoderTesting::TableRead;

class ArmRows : public ::testing::Test {
protected:
    // The columns to add: defined index and whether as text.
    // A new table for the row of the CPU, with these columns added.
    BinFmtrTable& MakeTable(ArmCpuTable kind, std::uint32_t cpuId, std::vector<std::pair<int, bool>> added)
    {
        cpu_ = CpuInfo();
        FillArmCpuRow(cpu_, CpuInfo::GetFamilyId(cpuId), 0, kind);
        isa_.SetAccessTypeText(1, "Stack read");
        isa_.SetAccessTypeText(0x101, "Stack write");
        table_ = std::make_unique<BinFmtrTable>();
        table_->Initialize(&cpu_, &configuration_, cpu_.isaLibraryPresent ? &isa_ : nullptr, &dataSource_, nullptr);
        for (const auto& [column, text] : added) {
            table_->AddColumn(column, text);
        }
        return *table_;
    }

    // Formats the records into the read, bound to the table beforehand.
    void Format(std::vector<DataTraceSampleRecord> samples)
    {
        std::uint32_t taken = 0;
        table_->FormatSamples(static_cast<std::uint32_t>(samples.size()), samples.data(), &taken);
        EXPECT_EQ(taken, samples.size());
    }

    CpuInfo cpu_;
    DecoderConfiguration configuration_;
    DecoderTesting::ScriptedDataSource dataSource_;
    DecoderTesting::FakeIsaInfo isa_;
    std::unique_ptr<BinFmtrTable> table_;
};

constexpr std::uint64_t kHighAddress = 0x1'2345'6780ULL;

TEST_F(ArmRows, AddressesKeepTheRowsWidth)
{
    // Program, read and write address of each row (defined indexes 0, 2, 5).
    const struct {
        std::uint32_t cpuId;
        std::uint32_t cellBytes;
        std::uint64_t stored;
    } cases[] = {
        {HostCpuId::kCortexA15, 4, 0x2345'6780u},
        {HostCpuId::kCortexA53, 8, kHighAddress},
    };
    for (const auto& test : cases) {
        BinFmtrTable& table = MakeTable(ArmCpuTable::Coresight, test.cpuId, {{0, false}, {2, false}, {5, false}});
        ASSERT_EQ(table.RowSize(), 3 * test.cellBytes);
        TableRead read(table, 1);
        DataTraceSampleRecord sample;
        sample.present = kSampleProgramAddress | kSampleReadAddress | kSampleWriteAddress;
        sample.programAddress = sample.readAddress = sample.writeAddress = kHighAddress;
        Format({sample});
        for (std::uint32_t cell = 0; cell < 3; ++cell) {
            EXPECT_EQ(read.Value(0, cell * test.cellBytes, test.cellBytes), test.stored) << test.cpuId;
        }
        EXPECT_EQ(read.Valid(0), 0x7);
    }
}

TEST_F(ArmRows, ProgramDataInOrderOrReversedAndZeroFilled)
{
    const std::uint8_t program[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
    const struct {
        std::uint32_t cpuId;
        std::uint32_t length;
        std::vector<std::uint8_t> cell;
    } cases[] = {
        // The Arm rows: four bytes in order, the rest of the cell zero.
        {HostCpuId::kCortexA9, 3, {0x11, 0x22, 0x33, 0}},
        {HostCpuId::kCortexA9, 9, {0x11, 0x22, 0x33, 0x44}},
        // The low-power DSP: seven bytes, reversed, in a cell of eight.
        {HostCpuId::kLowPowerDspFamily, 3, {0x33, 0x22, 0x11, 0, 0, 0, 0, 0}},
        {HostCpuId::kLowPowerDspFamily, 9, {0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0}},
    };
    for (const auto& test : cases) {
        // The low-power DSP row has a load address column before it.
        const int programDataColumn = test.cpuId == HostCpuId::kLowPowerDspFamily ? 2 : 1;
        BinFmtrTable& table = MakeTable(ArmCpuTable::Cortex, test.cpuId, {{programDataColumn, false}});
        ASSERT_EQ(table.RowSize(), test.cell.size());
        TableRead read(table, 1);
        DataTraceSampleRecord sample;
        sample.present = kSampleProgramData;
        std::copy(std::begin(program), std::end(program), sample.programData);
        sample.programDataLength = test.length;
        Format({sample});
        EXPECT_EQ(std::vector<std::uint8_t>(read.Cell(0, 0), read.Cell(0, 0) + test.cell.size()), test.cell)
            << test.cpuId << " length " << test.length;
    }
}

// The extended low-power DSP row: program address (0), read type (5) and
// write type (9) as texts, read data (4), trace status as text (14), the
// flag (17). Cells: 4, 6, 6, 4, 6, 1 bytes.
TEST_F(ArmRows, AccessTypesStatusTextsAndPresenceBits)
{
    BinFmtrTable& table = MakeTable(ArmCpuTable::Cortex, HostCpuId::kLowPowerDspExtendedFamily,
                                    {{0, false}, {5, true}, {9, true}, {4, false}, {14, true}, {17, false}});
    ASSERT_EQ(table.RowSize(), 27u);
    TableRead read(table, 3);

    DataTraceSampleRecord first;
    first.position = {7, 1, 2, 0};
    first.present = kSampleProgramAddress | kSampleReadType | kSampleWriteType | kSampleReadData | kSampleTraceStatus;
    first.programAddress = 0x123456;
    first.readType = 1;
    first.writeType = 1;
    first.readData = 0xAABBCCDD;
    first.traceStatus = std::uint64_t{7} << 38;  // error 7 sets the flag
    DataTraceSampleRecord second;
    second.present = kSampleReadType | kSampleTraceStatus;
    second.readType = 9;  // not a code the library knows
    second.traceStatus = (std::uint64_t{7} << 24) | 0x1;  // flow event 7 is not valid
    DataTraceSampleRecord third;
    third.present = kSampleTraceStatus;
    third.traceStatus = 0x4000;
    Format({first, second, third});

    EXPECT_EQ(read.Value(0, 0, 4), 0x123456u);
    EXPECT_EQ(read.Text(0, 4), "Stack read");
    EXPECT_EQ(read.Text(0, 10), "Stack write");
    EXPECT_EQ(read.Value(0, 16, 4), 0xAABBCCDDu);
    EXPECT_EQ(read.Text(0, 20), "Trace Decoder: Column number out of range.");
    EXPECT_EQ(read.Value(0, 26, 1), 1u);
    EXPECT_EQ(read.Valid(0), 0x3F);
    EXPECT_EQ(read.Position(0).sampleNumber, 7u);
    EXPECT_EQ(read.Position(0).sampleOffset, 2u);

    // An unknown access code reads "???"; an invalid field gives the cell
    // "Data not valid" and the call goes on with the next record.
    EXPECT_EQ(read.Text(1, 4), "???");
    EXPECT_EQ(read.Text(1, 20), "Data not valid");
    EXPECT_EQ(read.Value(1, 26, 1), 0u);
    EXPECT_EQ(read.Valid(1), 0x02 | 0x10 | 0x20);
    EXPECT_EQ(read.Text(2, 20), "Start of trace");
    EXPECT_EQ(read.Valid(2), 0x10 | 0x20);

    // The texts lie one after another in the read's text buffer, a row's
    // write type before its read type.
    const std::string all =
        "Stack writeStack readTrace Decoder: Column number out of range.???Data not validStart of trace";
    EXPECT_EQ(read.TextBuffer(), all);
    const std::uint8_t* cell = read.Cell(2, 20);
    EXPECT_EQ(cell[0] | cell[1] << 8 | cell[2] << 16 | cell[3] << 24, static_cast<int>(all.size() - 14));
    EXPECT_EQ(cell[4] | cell[5] << 8, 14);
}

}  // namespace
