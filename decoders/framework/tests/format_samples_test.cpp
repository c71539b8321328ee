#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "bin_fmtr_table.h"
#include "decoder_records.h"
#include "decoder_testing/fake_isa_info.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/table_read.h"

namespace {

using namespace Qx::Kel::Trace;
using DecoderTesting::TableRead;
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

// A fixed-mode table over a CPU with data trace, access types, stall and
// memory/cache columns, whose ISA names read type 3 "read three"; `adjust`
// changes the CPU before the table defines its columns.
struct DataTraceTable {
    template <typename Adjust>
    explicit DataTraceTable(Adjust adjust)
    {
        cpu.addressSize = 4;
        cpu.dataBusSize = 4;
        cpu.memoryValueSize = 8;
        cpu.dataTracePresent = true;
        cpu.readWriteTypePresent = true;
        cpu.stallCycleData = {true, 2};
        cpu.memoryCacheEvent = {true, 4};
        adjust(cpu);
        isa.SetAccessTypeText(3, "read three");
        table.Initialize(&cpu, &configuration, &isa, &dataSource, nullptr);
    }

    CpuInfo cpu;
    DecoderConfiguration configuration;
    ScriptedDataSource dataSource;
    DecoderTesting::FakeIsaInfo isa;
    BinFmtrTable table;
};

// Data accesses and events. Definition order: PA, PD, RA, RD, RT, RS, WA,
// WD, WT, WS, Cycles, SCD, MCE, Trace Status, Stall Event Names, Memory Event
// Names, TSF, GTS. The test adds RA, RD, RT (text), RS, WT (value), SCD, MCE
// and both name columns.
TEST(FormatSamplesData, AccessesAndEventsFillTheirCells)
{
    DataTraceTable dataTable([](CpuInfo&) {});
    BinFmtrTable& table = dataTable.table;
    for (const auto& [column, text] : {std::pair{2, false}, {3, false}, {4, true}, {5, false}, {8, false},
                                       {11, false}, {12, false}, {14, true}, {15, true}}) {
        table.AddColumn(column, text);
    }
    table.SetEventBitName(0, "Cache miss");
    table.SetEventBitName(2, "Stall");

    SampleRecord sample;
    sample.present = kSampleReadAddress | kSampleReadData | kSampleReadType | kSampleReadSize | kSampleWriteType |
                     kSampleStallCycles | kSampleMemoryCacheEvent;
    sample.readAddress = 0x1234567890ULL;
    sample.readData = 0x1122334455667788ULL;
    sample.readType = 3;
    sample.readSizeBits = 32;
    sample.writeType = 3;
    sample.stallCycles = 0b0101;
    sample.memoryCacheEvent = 0b1000;
    SampleRecord unknownType = sample;
    unknownType.readType = 4;
    unknownType.stallCycles = 0;
    const SampleRecord samples[] = {sample, unknownType};

    TableRead read(table, 2);
    std::uint32_t taken = 0;
    table.FormatSamples(2, samples, &taken);
    ASSERT_EQ(taken, 2u);
    ASSERT_EQ(table.RowSize(), 4u + 8 + 6 + 1 + 1 + 1 + 1 + 6 + 6);
    EXPECT_EQ(read.Value(0, 0, 4), 0x34567890u) << "an address in its cell's size";
    EXPECT_EQ(read.Value(0, 4, 8), 0x1122334455667788ULL);
    EXPECT_EQ(read.Text(0, 12), "read three");
    EXPECT_EQ(read.Value(0, 18, 1), 32u);
    EXPECT_EQ(read.Value(0, 19, 1), 3u) << "a type added as value is the raw byte";
    EXPECT_EQ(read.Value(0, 20, 1), 0b0101u);
    EXPECT_EQ(read.Value(0, 21, 1), 0b1000u);
    EXPECT_EQ(read.Text(0, 22), "Cache miss&Stall");
    EXPECT_EQ(read.Text(0, 28), "4") << "an unnamed bit keeps its default name";
    EXPECT_EQ(read.ValidBits(0), 0b111111111u);

    EXPECT_EQ(read.Text(1, 12), "???");
    EXPECT_EQ(read.Text(1, 22), "") << "no event bit set";
    EXPECT_EQ(read.ValidBits(1), 0b111111111u);

    std::string text;
    table.GetValueText(4, &sample.writeType, text);
    EXPECT_EQ(text, "???") << "write types are asked with 0x100 added";
}

TEST(FormatSamplesData, AValueAddedAsTextStaysInItsCell)
{
    CpuInfo cpu;
    cpu.addressSize = 4;
    cpu.dataBusSize = 4;
    DecoderConfiguration configuration;
    ScriptedDataSource dataSource;
    BinFmtrTable table;
    table.Initialize(&cpu, &configuration, nullptr, &dataSource, nullptr);
    table.AddColumn(2, true);  // Cycles, 8 bytes, as the last cell of 6
    SampleRecord sample;
    sample.present = kSampleCycles;
    sample.cycles = 0x0102030405060708ULL;
    TableRead read(table, 1);
    std::uint32_t taken = 0;
    table.FormatSamples(1, &sample, &taken);
    ASSERT_EQ(table.RowSize(), 6u);
    EXPECT_EQ(read.Value(0, 0, 6), 0x030405060708ULL);
}

// Program data and the streaming-engine event, wider than a text cell,
// added as text keep to their 6 bytes (their first ones) and leave the
// program address after them as it was: the address's cell is filled first,
// from samples and from instruction runs.
TEST(FormatSamplesData, ProgramDataAndEngineEventAddedAsTextStayInTheirCells)
{
    struct Case {
        std::uint32_t dataBusSize;
        bool engineEvent;  // else program data (PD, the second column)
    };
    for (const Case& entry : {Case{8, false}, Case{16, false}, Case{4, true}}) {
        SCOPED_TRACE(std::to_string(entry.dataBusSize) + (entry.engineEvent ? " engine event" : ""));
        CpuInfo cpu;
        cpu.addressSize = 8;
        cpu.dataBusSize = entry.dataBusSize;
        cpu.streamingEngineEvent = {true, 512};
        DecoderConfiguration configuration;
        ScriptedDataSource dataSource;
        BinFmtrTable table;
        table.Initialize(&cpu, &configuration, nullptr, &dataSource, nullptr);
        const std::vector<DecoderTesting::DefinedColumn> defined = DecoderTesting::DefinedColumns(table);
        const auto engineEvent = std::find_if(defined.begin(), defined.end(),
                                              [](const auto& column) { return column.bitSize == 512; });
        ASSERT_NE(engineEvent, defined.end());
        table.AddColumn(entry.engineEvent ? static_cast<int>(engineEvent - defined.begin()) : 1, true);
        table.AddColumn(0, false);
        SampleRecord sample;
        sample.present = kSampleProgramAddress | kSampleProgramData | kSampleEngineEvent;
        sample.programAddress = 0x1122334455667788ULL;
        for (std::uint8_t i = 0; i < kSampleProgramBytes; ++i) {
            sample.programData[i] = static_cast<std::uint8_t>(i + 1);
        }
        sample.programDataLength = 16;
        for (std::uint8_t i = 0; i < kSampleEngineEventBytes; ++i) {
            sample.engineEvent[i] = static_cast<std::uint8_t>(i + 1);
        }
        TableRead read(table, 1);
        std::uint32_t taken = 0;
        table.FormatSamples(1, &sample, &taken);
        ASSERT_EQ(table.RowSize(), 6u + 8);
        EXPECT_EQ(read.Value(0, 0, 6), 0x060504030201ULL);
        EXPECT_EQ(read.Value(0, 6, 8), 0x1122334455667788ULL);
        if (entry.engineEvent) {
            continue;
        }
        // The rows of instruction runs as well.
        const std::uint32_t opcode = 0x04030201;
        const std::uint8_t size = 4;
        InstructionRun run;
        run.address = sample.programAddress;
        run.opcodes = &opcode;
        run.sizes = &size;
        run.count = 1;
        TableRead runRead(table, 1);
        table.FormatInstructionRuns(1, &run, &taken);
        ASSERT_EQ(taken, 1u);
        EXPECT_EQ(runRead.Value(0, 0, 6), 0x04030201u);
        EXPECT_EQ(runRead.Value(0, 6, 8), 0x1122334455667788ULL);
    }
}

// A column table over a CPU of the given address size, data bus size and
// program data order, with the columns added (number, as text).
struct RunsTableCpu {
    std::uint32_t addressSize;
    std::uint32_t dataBusSize;
    bool reversed;
};
struct RunsTable {
    RunsTable(const RunsTableCpu& kind, std::initializer_list<std::pair<int, bool>> columns)
    {
        cpu.addressSize = kind.addressSize;
        cpu.dataBusSize = kind.dataBusSize;
        cpu.programDataReversed = kind.reversed;
        table.Initialize(&cpu, &configuration, nullptr, &dataSource, nullptr);
        for (const auto& [column, text] : columns) {
            table.AddColumn(column, text);
        }
    }

    CpuInfo cpu;
    DecoderConfiguration configuration;
    ScriptedDataSource dataSource;
    BinFmtrTable table;
};

// The first rows of a read as bytes: each row's cells, its validity bits
// and the low byte of each field of its position.
std::vector<std::vector<std::uint8_t>> RowBytes(const BinFmtrTable& table, const TableRead& read, std::uint32_t count)
{
    std::vector<std::vector<std::uint8_t>> rows;
    for (std::uint32_t row = 0; row < count; ++row) {
        std::vector<std::uint8_t> bytes(read.Cell(row, 0), read.Cell(row, 0) + table.RowSize());
        bytes.push_back(static_cast<std::uint8_t>(read.ValidBits(row)));
        const TracePosition& position = read.Position(row);
        for (const std::uint32_t field : {position.sampleNumber, position.subPosition, position.sampleOffset}) {
            bytes.push_back(static_cast<std::uint8_t>(field));
        }
        rows.push_back(bytes);
    }
    return rows;
}

// The table writes the rows of instruction runs itself; they must be the
// rows FormatSamples writes from the samples the runs stand for, which is
// what CBinFmtr's own FormatInstructionRuns hands it. Columns: PA, PD,
// Cycles and Trace Status as text, which instruction rows leave invalid.
TEST(FormatInstructionRuns, RunsFillTheRowsTheirSamplesWould)
{
    const std::uint32_t opcodes[] = {0x11223344, 0x5566, 0x778899AA, 0xE12FFF1E, 0x0102, 0xCAFEF00D, 0x0BADC0DE,
                                     0x12345678};
    const std::uint8_t sizes[] = {4, 2, 4, 4, 2, 4, 4, 4};
    InstructionRun runs[4];
    runs[0].address = 0x1FFFFFFF8ULL;  // its third row crosses 4 GiB
    runs[0].opcodes = opcodes;
    runs[0].sizes = sizes;
    runs[0].count = 3;
    runs[0].sampleNumber = 7;
    runs[0].counted = true;
    runs[0].cycles = 100;
    runs[1].address = 0x8000;
    runs[1].opcodes = opcodes + 3;
    runs[1].sizes = sizes + 3;
    runs[1].count = 2;
    runs[1].sampleNumber = 20;
    runs[1].lastCounted = true;
    runs[1].lastCycles = 555;
    runs[2] = runs[1];
    runs[2].opcodes = opcodes + 5;
    runs[2].sizes = sizes + 5;
    runs[2].count = 1;
    runs[2].counted = true;  // the last row's count wins
    runs[3] = runs[0];
    runs[3].opcodes = opcodes + 6;
    runs[3].sizes = sizes + 6;
    runs[3].count = 2;  // the read has room for its first row only

    const RunsTableCpu cpus[] = {{4, 4, false}, {8, 4, true}, {4, 2, false}, {8, 3, true}};
    for (const auto& entry : cpus) {
        SCOPED_TRACE(std::to_string(entry.addressSize) + " " + std::to_string(entry.dataBusSize));
        RunsTable runsTable(entry, {{0, false}, {1, false}, {2, false}, {3, true}});
        BinFmtrTable& table = runsTable.table;
        constexpr std::uint32_t kRows = 7;

        const TableRead direct(table, kRows);
        std::uint32_t taken = 0;
        table.FormatInstructionRuns(4, runs, &taken);
        EXPECT_EQ(taken, kRows);
        const TableRead bySamples(table, kRows);
        std::uint32_t takenBySamples = 0;
        table.CBinFmtr::FormatInstructionRuns(4, runs, &takenBySamples);
        EXPECT_EQ(takenBySamples, kRows);
        EXPECT_EQ(RowBytes(table, direct, kRows), RowBytes(table, bySamples, kRows));
        EXPECT_EQ(direct.ValidBits(0), 0b111u);
        EXPECT_EQ(direct.ValidBits(3), 0b011u) << "no cycle count on the first row of an uncounted run";
    }
}

// Runs that give each row's address (the rows of several ranges, one after
// the other) fill the rows their samples would as well.
TEST(FormatInstructionRuns, RunsWithEachRowsAddressFillTheRowsTheirSamplesWould)
{
    const std::uint32_t opcodes[] = {0x11223344, 0x5566, 0x778899AA, 0xE12FFF1E, 0x0102, 0xCAFEF00D};
    const std::uint8_t sizes[] = {4, 2, 4, 4, 2, 4};
    const std::uint64_t addresses[] = {0x8000, 0x8004, 0x8000, 0x1FFFFFFFCULL, 0x100000000ULL, 0x40};
    InstructionRun runs[2];
    runs[0].address = addresses[0];
    runs[0].addresses = addresses;
    runs[0].opcodes = opcodes;
    runs[0].sizes = sizes;
    runs[0].count = 4;
    runs[0].sampleNumber = 3;
    runs[0].counted = true;
    runs[0].cycles = 70;
    runs[0].lastCounted = true;
    runs[0].lastCycles = 99;
    runs[1].address = addresses[4];
    runs[1].addresses = addresses + 4;
    runs[1].opcodes = opcodes + 4;
    runs[1].sizes = sizes + 4;
    runs[1].count = 2;
    runs[1].sampleNumber = 9;

    for (const RunsTableCpu& entry : {RunsTableCpu{4, 4, false}, {8, 4, true}, {8, 3, false}}) {
        SCOPED_TRACE(std::to_string(entry.addressSize) + " " + std::to_string(entry.dataBusSize));
        RunsTable runsTable(entry, {{0, false}, {1, false}, {2, false}});
        BinFmtrTable& table = runsTable.table;
        // Room for all but the last row.
        constexpr std::uint32_t kRows = 5;
        const TableRead bySamples(table, kRows);
        std::uint32_t takenBySamples = 0;
        table.CBinFmtr::FormatInstructionRuns(2, runs, &takenBySamples);
        const TableRead direct(table, kRows);
        std::uint32_t taken = 0;
        table.FormatInstructionRuns(2, runs, &taken);
        EXPECT_EQ(taken, kRows);
        EXPECT_EQ(takenBySamples, kRows);
        EXPECT_EQ(RowBytes(table, direct, kRows), RowBytes(table, bySamples, kRows));
        EXPECT_EQ(direct.Value(2, 0, 4), 0x8000u) << "the third row's own address";
    }
}

// Packed samples of every kind, their wide values beside them: each field
// with a value where its bit is set, the wide values the bits leave clear
// holding bytes that must not show.
struct PackedSamples {
    PackedSamples()
    {
        const auto add = [this](std::uint32_t present) -> PackedSampleRecord& {
            PackedSampleRecord line{};
            line.sampleNumber = 40 + static_cast<std::uint32_t>(lines.size());
            line.sampleOffset = static_cast<std::uint32_t>(lines.size()) % 3;
            line.present = present;
            SampleWideValues values;
            std::memset(&values, 0xA5, sizeof(values));
            lines.push_back(line);
            wide.push_back(values);
            return lines.back();
        };
        for (const std::uint8_t length : {0, 1, 3, 4, 8, 30}) {
            PackedSampleRecord& line = add(kSampleProgramAddress | kSampleLoadAddress | kSampleProgramData);
            line.programAddress = 0x1FFFFFFF8ULL + length;
            line.loadAddress = 0xFFFFFFFFFFFF0000ULL;
            line.programData = 0x8877665544332211ULL;
            line.programDataLength = length;
        }
        PackedSampleRecord& counted = add(kSampleProgramAddress | kSampleCycles | kSampleStallCycles);
        counted.programAddress = 0x4000;
        counted.cycles = 0xFFFFFFFF;
        counted.stallCycles = 0b0110;
        for (const std::uint64_t status : {std::uint64_t{0}, std::uint64_t{1} << 18, std::uint64_t{2} << 18,
                                           std::uint64_t{3} << 18, std::uint64_t{0x3F} << 33, ~std::uint64_t{0}}) {
            add(kSampleTraceStatus).traceStatus = status;
        }
        PackedSampleRecord& accesses =
            add(kSampleReadAddress | kSampleReadData | kSampleReadSize | kSampleReadType | kSampleWriteAddress |
                kSampleWriteData | kSampleWriteSize | kSampleWriteType | kSampleGlobalTimeStamp);
        accesses.readSizeBits = 32;
        accesses.readType = 3;
        accesses.writeSizeBits = 64;
        accesses.writeType = 1;
        wide.back() = SampleWideValues{0x0102030405060708ULL, 0x1234567890ULL, 0x1122334455667788ULL, 0xFFFFFFFF0ULL,
                                       0x99AABBCCDDEEFF00ULL, {}};
        PackedSampleRecord& reads = add(kSampleReadAddress | kSampleReadType);
        reads.readType = 4;
        wide.back().readAddress = 0x8000;
        add(kSampleEngineEvent);
        for (std::uint32_t i = 0; i < kSampleEngineEventBytes; ++i) {
            wide.back().engineEvent[i] = static_cast<std::uint8_t>(i + 1);
        }
        add(0);
    }

    std::vector<PackedSampleRecord> lines;
    std::vector<SampleWideValues> wide;
};

// The table writes the rows of packed samples straight from their lines;
// they must be the rows FormatSamples writes from the samples whole, which
// is what CBinFmtr's own FormatPackedSamples hands it, over CPUs of narrow
// and wide addresses, program data in order and reversed, and data buses of
// 2 to 16 bytes.
TEST(FormatPackedSamples, PackedSamplesFillTheRowsTheirWholeSamplesWould)
{
    const PackedSamples samples;
    const auto count = static_cast<std::uint32_t>(samples.lines.size());
    struct Kind {
        std::uint32_t addressSize;
        std::uint32_t dataBusSize;
        bool reversed;
    };
    for (const Kind& kind : {Kind{4, 4, false}, Kind{8, 8, false}, Kind{8, 4, true}, Kind{4, 2, false},
                             Kind{8, 16, false}}) {
        // Every column as value, every column as text, and the first six
        // (one byte of validity bits) as value.
        for (const auto& [asText, few] : {std::pair{false, false}, {true, false}, {false, true}}) {
            SCOPED_TRACE(std::to_string(kind.addressSize) + " " + std::to_string(kind.dataBusSize) +
                         (kind.reversed ? " reversed" : "") + (asText ? " as text" : "") + (few ? " six" : ""));
            DataTraceTable dataTable([&kind](CpuInfo& cpu) {
                cpu.addressSize = kind.addressSize;
                cpu.dataBusSize = kind.dataBusSize;
                cpu.programDataReversed = kind.reversed;
                cpu.loadAddressTraced = true;
                cpu.predicateInformation = {true, 1};
                cpu.streamingEngineEvent = {true, 512};
            });
            BinFmtrTable& table = dataTable.table;
            int columns = 0;
            table.GetColumnCount(&columns);
            for (int column = 0; column < (few ? 6 : columns); ++column) {
                table.AddColumn(column, asText);
            }
            // Room for all but the last sample.
            const std::uint32_t rows = count - 1;
            const TableRead direct(table, rows);
            std::uint32_t taken = 0;
            table.FormatPackedSamples(count, samples.lines.data(), samples.wide.data(), &taken);
            const TableRead whole(table, rows);
            std::uint32_t takenWhole = 0;
            table.CBinFmtr::FormatPackedSamples(count, samples.lines.data(), samples.wide.data(), &takenWhole);
            EXPECT_EQ(taken, rows);
            EXPECT_EQ(takenWhole, rows);
            for (std::uint32_t row = 0; row < rows; ++row) {
                SCOPED_TRACE("row " + std::to_string(row));
                EXPECT_EQ(std::vector<std::uint8_t>(direct.Cell(row, 0), direct.Cell(row, 0) + table.RowSize()),
                          std::vector<std::uint8_t>(whole.Cell(row, 0), whole.Cell(row, 0) + table.RowSize()));
                EXPECT_EQ(direct.ValidBits(row), whole.ValidBits(row));
                EXPECT_EQ(std::memcmp(&direct.Position(row), &whole.Position(row), sizeof(TracePosition)), 0);
            }
            EXPECT_EQ(direct.TextBuffer(), whole.TextBuffer());
            EXPECT_NE(direct.ValidBits(0), 0u);
        }
    }
}

// A table planned for fixed-mode rows and then set up again for decode
// units has no packed cells: packed samples fill their rows' positions and
// nothing else, as whole samples do.
TEST(FormatPackedSamples, ATableSetUpAgainForUnitsFillsOnlyThePositions)
{
    RunsTable runsTable({8, 4, false}, {{0, false}, {1, false}});
    BinFmtrTable& table = runsTable.table;
    const PackedSamples samples;
    {
        const TableRead fixed(table, 1);
        std::uint32_t taken = 0;
        table.FormatPackedSamples(1, samples.lines.data(), samples.wide.data(), &taken);
        ASSERT_EQ(taken, 1u);
        EXPECT_EQ(fixed.ValidBits(0), 0b11u);
    }
    runsTable.cpu.Decoder_Type = kDecoderTypeUnits;
    table.Initialize(&runsTable.cpu, &runsTable.configuration, nullptr, &runsTable.dataSource, nullptr);
    const TableRead units(table, 2);
    std::uint32_t taken = 0;
    table.FormatPackedSamples(2, samples.lines.data(), samples.wide.data(), &taken);
    ASSERT_EQ(taken, 2u);
    EXPECT_EQ(units.Position(1).sampleNumber, samples.lines[1].sampleNumber);
    EXPECT_EQ(units.Position(1).sampleOffset, samples.lines[1].sampleOffset);
}

}  // namespace
