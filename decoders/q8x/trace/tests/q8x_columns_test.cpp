// The vector-DSP CPU's columns in the framework's fixed-mode column table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bin_fmtr_table.h"
#include "cpu_descriptor.h"
#include "decoder_library_hooks.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/table_read.h"
#include "host_cpu_ids.h"
#include "lumenToolsError.h"
#include "pipeline_records.h"

namespace {

using namespace Qx::Kel::Trace;
using DecoderTesting::ScriptedDataSource;
using DecoderTesting::TableRead;

// Describes a CPU by its id alone; the other descriptor members keep their defaults, so the
// columns expected below follow from the id, the data source and the configuration.
CpuInfo CpuOf(std::uint32_t cpuId)
{
    CpuDescriptor cpu;
    cpu.cpuId = cpuId;
    CpuInfo info;
    FillCpuInfo(cpu, info);
    return info;
}

class VectorDspColumns : public ::testing::Test {
protected:
    // The receiver column is set on the data source before the table is initialized from it. With
    // 0 receiverBits the table leaves the Receiver column out, and the columns after it move down
    // by one. The table is given the addresses of the other members, which is why it is declared
    // last and destroyed first.
    void Initialize(std::uint32_t cpuId, std::uint32_t receiverBits)
    {
        cpu_ = CpuOf(cpuId);
        dataSource_.SetRawDataColumn(receiverBits, "Receiver", "RCV", "The receiver's status");
        table_.Initialize(&cpu_, &configuration_, nullptr, &dataSource_, nullptr);
    }

    // Reads the names back through the table's own interface, in column order. The output
    // variables are made anew for each column, so a name that was not filled in would show as
    // empty instead of repeating the one before.
    std::vector<std::string> ColumnNames()
    {
        int count = 0;
        table_.GetColumnCount(&count);
        std::vector<std::string> names;
        for (int column = 0; column < count; ++column) {
            std::int32_t input = 0;
            std::uint32_t bits = 0;
            bool text = false;
            std::string name, shortName, description;
            table_.GetColumnInfo(column, &input, &bits, &text, name, shortName, description);
            names.push_back(name);
        }
        return names;
    }

    CpuInfo cpu_;
    DecoderConfiguration configuration_;
    ScriptedDataSource dataSource_;
    BinFmtrTable table_;
};

// The position in this list is the column number used throughout: 13 is the trace status, 14 the
// receiver, 17 the predicate, 19 the flag and 20 the time stamp. The cells of VectorDspRows are
// listed in the same order and must change together with it.
const std::vector<std::string> kVectorDspColumns = {
    "Program Address", "Program Data", "Read Address", "Read Data", "Read Size (In Bits)", "Write Address",
    "Write Data", "Write Size (In Bits)", "Cycles", "Stall Cycle Data", "Memory/Cache Event", "External Event",
    "Target State Data", "Trace Status", "Receiver", "Stall Event Names", "Memory Event Names",
    "Predicate Information", "Streaming Engine Event", "Trace Status Flag", "Global Time Stamp",
};

TEST_F(VectorDspColumns, AllButLoadAddressAndAccessTypesInDefinitionOrder)
{
    Initialize(HostCpuId::kQ8xFamily, 8);
    EXPECT_EQ(ColumnNames(), kVectorDspColumns);

    std::vector<std::string> withoutReceiver = kVectorDspColumns;
    withoutReceiver.erase(withoutReceiver.begin() + 14);
    // A second table for the same CPU, but with a data source that has no receiver column: 21
    // columns less one leaves 20.
    BinFmtrTable noReceiver;
    ScriptedDataSource silent;
    noReceiver.Initialize(&cpu_, &configuration_, nullptr, &silent, nullptr);
    int count = 0;
    noReceiver.GetColumnCount(&count);
    EXPECT_EQ(count, 20);

    // Receiver status takes the data source's texts; the flag needs mask 1.
    std::int32_t input = 0;
    std::uint32_t bits = 0;
    bool text = false;
    std::string name, shortName, description;
    table_.GetColumnInfo(14, &input, &bits, &text, name, shortName, description);
    EXPECT_EQ(std::make_tuple(input, bits, text, shortName, description),
              std::make_tuple(79, 8u, true, std::string("RCV"), std::string("The receiver's status")));
    bool needsMask = false;
    std::uint64_t mask = 0;
    table_.GetColumnMask(19, &needsMask, &mask);
    EXPECT_TRUE(needsMask);
    EXPECT_EQ(mask, 1u);
}

TEST_F(VectorDspColumns, HierarchicalDecodeAddsAddressesWithoutDataTrace)
{
    // Set before Initialize, which reads the data source to decide on the columns.
    dataSource_.SetHierarchicalDecode(1);
    Initialize(HostCpuId::kCortexM4, 0);
    EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"Program Address", "Program Data", "Read Address",
                                                        "Write Address", "Cycles", "Trace Status",
                                                        "Trace Status Flag", "Global Time Stamp"}));
    // The same CPU without hierarchical decode: Read Address and Write Address go, and 6 of the 8
    // columns stay.
    BinFmtrTable flat;
    ScriptedDataSource plain;
    flat.Initialize(&cpu_, &configuration_, nullptr, &plain, nullptr);
    int count = 0;
    flat.GetColumnCount(&count);
    EXPECT_EQ(count, 6);
}

TEST_F(VectorDspColumns, ColumnsBeyondTheDefinedOnesAreRefused)
{
    // Without a receiver column there are 20 columns, 0 to 19, so 20 is the first number past the
    // end. With a receiver it would be a valid column.
    Initialize(HostCpuId::kQ8xFamily, 0);
    // True for a lumenToolsError with exactly this text; false when nothing is thrown or the text
    // differs. Other exception types pass through and fail the test.
    const auto raisesColumnError = [](auto&& call) {
        try {
            call();
        } catch (Qx::Kel::Lumen::lumenToolsError& error) {
            return std::string(error.GetErrorText()) == "Trace Decoder: Column number out of range.";
        }
        return false;
    };
    std::int32_t input = 0;
    std::uint32_t bits = 0;
    bool text = false, needsMask = false;
    std::uint64_t mask = 0;
    std::string name, shortName, description;
    EXPECT_TRUE(raisesColumnError([&] { table_.GetColumnInfo(20, &input, &bits, &text, name, shortName, description); }));
    EXPECT_TRUE(raisesColumnError([&] { table_.GetColumnMask(20, &needsMask, &mask); }));
    EXPECT_TRUE(raisesColumnError([&] { table_.AddColumn(-1, false); }));
}

// Every column added, the status, receiver and name columns as texts: the
// cells in adding order, each its byte size (texts 6 bytes).
class VectorDspRows : public VectorDspColumns {
protected:
    void SetUp() override
    {
        Initialize(HostCpuId::kQ8xFamily, 8);
        dataSource_.SetRawDataText(1, "Start");
        // The cells lie one after another without padding, so a column's offset is the sum of the
        // sizes before it: column 1 is at 8, column 2 at 12, the trace status at 61, and the row
        // ends at 159. The comparison with RowSize() after the loop confirms the sum.
        std::uint32_t offset = 0;
        for (std::size_t column = 0; column < kCells.size(); ++column) {
            table_.AddColumn(static_cast<int>(column), kCells[column].second);
            offsets_.push_back(offset);
            offset += kCells[column].first;
        }
        EXPECT_EQ(table_.RowSize(), offset);
        // Bits 0 and 2 get names, bits 1 and 3 do not. The samples below set both kinds, to show a
        // joined list of names and the text used for a bit without one.
        table_.SetEventBitName(0, "Cache miss");
        table_.SetEventBitName(2, "Stall");
    }

    // Byte size and text flag of each column of kVectorDspColumns.
    const std::vector<std::pair<std::uint32_t, bool>> kCells = {
        {8, false}, {4, false}, {8, false}, {8, false}, {1, false}, {8, false}, {8, false},
        {1, false}, {8, false}, {1, false}, {1, false}, {1, false}, {4, false}, {6, true},
        {6, true},  {6, true},  {6, true},  {1, false}, {64, false}, {1, false}, {8, false},
    };
    std::vector<std::uint32_t> offsets_;
};

// A sample with each field present and its own recognizable value, so that a cell filled from the
// wrong field is noticed. Some values need the full width of their cell: the cycle count takes 33
// bits and would be cut by a 32-bit cell.
q8x::Sample_t FullSample()
{
    q8x::Sample_t sample;
    sample.position = {7, 0, 3, 0};
    sample.present = ~0u;
    sample.programAddress = 0x0012345678ABCDEFULL;
    // Six bytes, A0 to A5, are two more than the program data cell holds. The cell shows the first
    // four with the lowest byte first, 0xA3A2A1A0.
    for (std::uint8_t i = 0; i < 6; ++i) {
        sample.programData[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    sample.programDataLength = 6;
    sample.readAddress = 0x1000;
    sample.readData = 0x1122334455667788ULL;
    sample.readSizeBits = 32;
    sample.writeAddress = 0x00FF000000002000ULL;
    sample.writeData = 0x99;
    sample.writeSizeBits = 8;
    sample.cycles = 0x1FFFFFFFFULL;
    sample.stallCycles = 0b0101;
    sample.memoryCacheEvent = 0b1000;
    sample.externalEvent = 0x81;
    sample.targetState = 0xDEADBEEF;
    // The first and the last of the 64 bytes, to show that the whole array is copied.
    sample.engineEvent[0] = 0x5A;
    sample.engineEvent[63] = 0xA5;
    sample.receiverStatus = 1;
    sample.traceStatus = 0x1 | 0x4000;  // entering secure code, start of trace
    sample.globalTimeStamp = 0x123456789ULL;
    return sample;
}

TEST_F(VectorDspRows, EveryFieldFillsItsCell)
{
    q8x::Sample_t flagged = FullSample();
    flagged.traceStatus = (1u << 10) | (2u << 18);  // a gap in timing collection, predicated false
    // No field is marked as present. The row is still written and keeps its position, but none of
    // its valid bits is set.
    q8x::Sample_t none;
    none.position = {8, 0, 0, 0};
    const q8x::Sample_t samples[] = {FullSample(), flagged, none};
    TableRead read(table_, 3);
    std::uint32_t taken = 0;
    table_.FormatSamples(3, samples, &taken);
    ASSERT_EQ(taken, 3u);

    const auto value = [&](std::uint32_t row, std::size_t column) {
        return read.Value(row, offsets_[column], kCells[column].first);
    };
    const auto text = [&](std::uint32_t row, std::size_t column) { return read.Text(row, offsets_[column]); };
    EXPECT_EQ(value(0, 0), 0x0012345678ABCDEFULL) << "7 address bytes: 64 bits";
    EXPECT_EQ(value(0, 1), 0xA3A2A1A0u) << "the instruction width of the program bytes";
    EXPECT_EQ(value(0, 2), 0x1000u);
    EXPECT_EQ(value(0, 3), 0x1122334455667788ULL);
    EXPECT_EQ(value(0, 4), 32u);
    EXPECT_EQ(value(0, 5), 0x00FF000000002000ULL);
    EXPECT_EQ(value(0, 6), 0x99u);
    EXPECT_EQ(value(0, 7), 8u);
    EXPECT_EQ(value(0, 8), 0x1FFFFFFFFULL);
    EXPECT_EQ(value(0, 9), 0b0101u);
    EXPECT_EQ(value(0, 10), 0b1000u);
    EXPECT_EQ(value(0, 11), 0x81u);
    EXPECT_EQ(value(0, 12), 0xDEADBEEFu);
    EXPECT_EQ(text(0, 13), "Trace collection disabled, entering secure code, Start of trace");
    EXPECT_EQ(text(0, 14), "Start");
    EXPECT_EQ(text(0, 15), "Cache miss&Stall");
    EXPECT_EQ(text(0, 16), "4");
    EXPECT_EQ(read.Cell(0, offsets_[18])[0], 0x5A);
    EXPECT_EQ(read.Cell(0, offsets_[18])[63], 0xA5);
    EXPECT_EQ(value(0, 19), 0u);
    EXPECT_EQ(value(0, 20), 0x123456789ULL);
    // One bit per column, 21 in all. The status of this row has no predication, so bit 17 is
    // missing. In the next row the predicate is false: its cell also reads 0, but the bit is set,
    // and this bit alone tells the two apart.
    EXPECT_EQ(read.ValidBits(0), 0x1FFFFFu & ~(1u << 17)) << "no predication, no predicate cell";
    EXPECT_EQ(read.Position(0).sampleNumber, 7u);
    EXPECT_EQ(read.Position(0).sampleOffset, 3u);

    EXPECT_EQ(text(1, 13), "Gap in timing collection, Predicated false");
    EXPECT_EQ(value(1, 17), 0u);
    EXPECT_EQ(value(1, 19), 1u);
    EXPECT_EQ(read.ValidBits(1), 0x1FFFFFu);

    EXPECT_EQ(read.ValidBits(2), 0u);
    EXPECT_EQ(read.Position(2).sampleNumber, 8u);
}

// FormatSamples reports through taken how many samples it has stored. Of nine samples offered to a
// page of four rows it takes 3, 1 and 0; the caller has to offer the rest again with another page.
TEST_F(VectorDspRows, APageTakesOnlyTheRowsItHasLeft)
{
    const q8x::Sample_t samples[] = {FullSample(), FullSample(), FullSample()};
    TableRead read(table_, 4);
    std::uint32_t taken = 0;
    table_.FormatSamples(3, samples, &taken);
    EXPECT_EQ(taken, 3u);
    table_.FormatSamples(3, samples, &taken);
    EXPECT_EQ(taken, 1u);
    table_.FormatSamples(3, samples, &taken);
    EXPECT_EQ(taken, 0u);
    int filled = 0;
    table_.GetSampleCount(&filled);
    EXPECT_EQ(filled, 4);
}

TEST_F(VectorDspRows, StatusTextsAndDescriptions)
{
    constexpr int kTraceStatusKey = 13;
    // Puts a field's value at its place in the status word. The argument is 64 bits wide because
    // the error code sits at bit 38, where shifting a 32-bit value would be undefined.
    const auto word = [](std::uint64_t field, std::uint32_t shift) { return field << shift; };
    struct Case {
        const char* what;
        std::uint64_t status;
        const char* cell;
        const char* valueText;
    };
    // The cell and GetValueText order their parts differently: for 1 at bit 3 and 1 at bit 6 the
    // cell starts with the stall timing, the value text with the PC collection. Secure value 5 has
    // no text and gives "Data not valid" for the whole word, although the receiver field beside it
    // is valid. An error code past the known ones, 65, still gets a text.
    const Case cases[] = {
        {"secure 1, receiver 1", word(1, 0) | word(1, 14),
         "Trace collection disabled, entering secure code, Start of trace",
         "Trace collection disabled, entering secure code, Start of trace"},
        {"secure 5", word(5, 0) | word(1, 14), "Data not valid", "Data not valid"},
        {"PC collection 1, stall timing 1", word(1, 3) | word(1, 6),
         "Stall timing collection on, cycle columns show stall timing and pipeline advances, PC collection on",
         "PC collection on, Stall timing collection on, cycle columns show stall timing and pipeline advances"},
        {"error code 9", word(9, 38), "Trace Decoder: Decoder has not been initialized.",
         "Trace Decoder: Decoder has not been initialized."},
        {"error code 65", word(65, 38), "Trace Decoder: Error code out of range.",
         "Trace Decoder: Error code out of range."},
        {"decode problem 30", word(30, 33), "Data not valid", "Data not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q8x::Sample_t sample;
        // With the trace status alone marked as present, the other fields of the sample need no
        // values.
        sample.present = kSampleTraceStatus;
        sample.traceStatus = c.status;
        TableRead read(table_, 1);
        std::uint32_t taken = 0;
        table_.FormatSamples(1, &sample, &taken);
        EXPECT_EQ(read.Text(0, offsets_[13]), c.cell);
        std::string text;
        table_.GetValueText(kTraceStatusKey, &c.status, text);
        EXPECT_EQ(text, c.valueText);
    }

    const std::uint64_t status = word(1, 0) | word(1, 14);
    std::string description;
    table_.GetValueDescription(kTraceStatusKey, &status, description);
    // The descriptions are whole sentences joined by ", ", hence the full stop followed by a
    // comma.
    EXPECT_EQ(description,
              "All trace collection was disabled as the PC reached a segment of secure code where trace is not "
              "allowed., The receiver collected no trace information before this point.");
    // 2 at bit 3 and 3 at bit 6 make 0xD0. The string still holds the description from before, and
    // the comparison shows that the call replaces it.
    const std::uint64_t pcAndTiming = word(2, 3) | word(3, 6);
    table_.GetValueDescription(kTraceStatusKey, &pcAndTiming, description);
    EXPECT_EQ(description,
              "A trigger disabled tracing the program counter at this point., Some timing trace information at the "
              "start of the buffer was missing in such a manner that the first frame of timing trace information "
              "could not be correlated to the first PC trace frame.");

    std::string text;
    const std::uint64_t address = 0x100;
    // Column 0 has no value texts. GetValueText answers with a message, while GetValueDescription
    // empties the string it is given.
    table_.GetValueText(0, &address, text);
    EXPECT_EQ(text, "Column ID out of range");
    table_.GetValueDescription(0, &address, description);
    EXPECT_EQ(description, "");
    const std::uint64_t receiver = 1;
    // The receiver's text comes from the data source, where SetUp gave the value 1 the text
    // "Start".
    table_.GetValueText(14, &receiver, text);
    EXPECT_EQ(text, "Start");
}

}  // namespace
