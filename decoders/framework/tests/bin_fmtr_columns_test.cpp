/*
 * Tests how BinFmtrTable defines, adds and describes columns. In unit mode the definitions come
 * from the decode units behind a router; in fixed mode the CPU info and the data source choose
 * them from a catalogue. Most tests initialise a table, ask it through output parameters and
 * compare the answers, with errors turned into text by ErrorText. Definition numbers and adding
 * order are separate numberings, and several tests depend on the difference.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "bin_fmtr_table.h"
#include "decoder_router.h"
#include "decoder_testing/fake_isa_info.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/table_read.h"
#include "decoder_testing/scripted_decode_unit.h"
#include "lumenToolsError.h"

namespace {

using namespace Qx::Kel::Trace;
using DecoderTesting::FakeIsaInfo;
using DecoderTesting::ScriptedColumn;
using DecoderTesting::ScriptedDataSource;
using DecoderTesting::ScriptedDecodeUnit;
using ::testing::ElementsAreArray;

// Turns the outcome of a call into a string, so that success and failure can be compared in one
// expectation. Other exception types pass through and fail the test.
std::string ErrorText(const std::function<void()>& call)
{
    try {
        call();
    } catch (Qx::Kel::Lumen::lumenToolsError& error) {
        return error.GetErrorText();
    }
    return "no error";
}

constexpr const char* kColumnOutOfRange = "Trace Decoder: Column number out of range.";

TEST(ColumnByteSize, ValuesTakeOneTwoFourOrEightBytesThenWholeBytes)
{
    // The pairs sit on both sides of each step. Up to 64 bits the size goes to the next of 1, 2, 4
    // or 8 bytes; above that it is bits divided by 8, rounded up, so 65 bits take 9 bytes and not
    // 16.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{1, 1},   {8, 1},   {9, 2},  {16, 2},  {17, 4},
                                                             {32, 4},  {33, 8},  {64, 8}, {65, 9},  {1024, 128}};
    for (const auto& [bits, bytes] : cases) {
        EXPECT_EQ(ColumnByteSize(bits), bytes) << bits;
    }
}

// A table in unit mode over a router with one unit: columns 0 "Address"
// (32 bits), 1 "Message" (text), 2 "Receiver" (input 79) and 3 "Status"
// (input 80).
class UnitModeTable : public ::testing::Test {
protected:
    // The order matters: the units get their columns and go into the router before the table
    // collects the definitions with AddSourceColumns, and Initialize comes ahead of that because
    // it tells the table its mode.
    void SetUp() override
    {
        unit_.SetColumns({{"Address", 140, 32}, {"Message", 140, 0, true}, {"Receiver", 79, 64, true},
                          {"Status", 80, 64, true}});
        router_.SetUnits({&unit_}, &configuration_);
        cpu_.Decoder_Type = kDecoderTypeUnits;
        // Gives the raw value 3 a text, which the value-text test expects back from the "Receiver"
        // column.
        dataSource_.SetRawDataText(3, "three");
        table_.Initialize(&cpu_, &configuration_, nullptr, &dataSource_, &sampleBytes_);
        table_.AddSourceColumns(&router_);
    }

    // The unit, router, configuration, CPU info and data source are declared before the table that
    // is given their addresses, so they are destroyed after it.
    ScriptedDecodeUnit unit_{{5}};
    CDecoderRouter router_;
    DecoderConfiguration configuration_;
    CpuInfo cpu_;
    ScriptedDataSource dataSource_;
    BinFmtrTable table_;
    int sampleBytes_ = 0;
};

TEST_F(UnitModeTable, AddedColumnsGetCellsAndValidityBitsInAddingOrder)
{
    int count = 0;
    table_.GetColumnCount(&count);
    EXPECT_EQ(count, 4);

    // Column 1 is added before column 0 on purpose, so that adding order and column number differ.
    // The text cell takes 6 bytes and the 32-bit address 4 more, which makes 10.
    table_.AddColumn(1, true);
    EXPECT_EQ(table_.RowSize(), 6u);
    table_.AddColumn(0, false);
    EXPECT_EQ(table_.RowSize(), 10u);
    // Adding again changes nothing, but the unit hears of it.
    table_.AddColumn(1, false);
    EXPECT_EQ(table_.RowSize(), 10u);
    EXPECT_THAT(unit_.Calls(), ::testing::Contains("AddColumn 1 value"));

    int added[4] = {};
    table_.GetAddedColumnIndexes(&count, added);
    EXPECT_EQ(count, 2);
    EXPECT_THAT(std::vector<int>(added, added + 2), ElementsAreArray({1, 0}));

    // The column added second owns validity bit 1 and starts after the
    // 6-byte text cell.
    std::uint8_t row[10] = {};
    std::uint8_t valid = 0;
    std::string text;
    TracePosition position;
    table_.BeginRead(1, row, &position, &valid, &text);
    // A value for column 0, 0x12345678 with the least significant byte first. It belongs in row
    // bytes 6 to 9, behind the text cell.
    const std::uint8_t stream[] = {0, 0x78, 0x56, 0x34, 0x12, 0xFE};
    std::uint32_t consumed = 0, rows = 0;
    bool full = false;
    TracePosition counters;
    table_.FormatUnitOutput(sizeof(stream), &counters, stream, &consumed, &rows, &full);
    // Bit 0 belongs to the message column, which was added first and gets nothing from this
    // stream, so it stays clear.
    EXPECT_EQ(valid, 0b10);
    EXPECT_EQ(row[6], 0x78);
    EXPECT_EQ(row[9], 0x12);
}

TEST_F(UnitModeTable, ColumnNumbersBeyondTheCountRaiseError7)
{
    std::int32_t input = 0;
    std::uint32_t bits = 0;
    bool text = false;
    std::string name, shortName, description;
    // Starts as true so that the last check shows that GetColumnMask really wrote false.
    bool needsMask = true;
    std::uint64_t mask = 1;
    // Columns 0 to 3 exist, so 4 is the first number past the end; -1 checks that negative numbers
    // are caught as well.
    for (int column : {4, -1}) {
        EXPECT_EQ(ErrorText([&] { table_.AddColumn(column, false); }), kColumnOutOfRange) << column;
        EXPECT_EQ(ErrorText([&] { table_.GetColumnInfo(column, &input, &bits, &text, name, shortName, description); }),
                  kColumnOutOfRange);
        EXPECT_EQ(ErrorText([&] { table_.GetColumnMask(column, &needsMask, &mask); }), kColumnOutOfRange);
    }
    table_.GetColumnMask(0, &needsMask, &mask);
    EXPECT_FALSE(needsMask);
}

TEST_F(UnitModeTable, ValueTextsFollowTheColumnsThatAnswered79And80)
{
    const std::uint64_t three = 3;
    const std::uint64_t start = 0x4000;
    std::string text;
    // No column has been added in this test, so 2 is the column's definition number. The table
    // learns which columns answered 79 and 80 from GetColumnInfo, and until then it has no text
    // source for this one.
    table_.GetValueText(2, &three, text);
    EXPECT_EQ(text, "Column ID out of range") << "before GetColumnInfo told the table";

    std::int32_t input = 0;
    std::uint32_t bits = 0;
    bool isText = false;
    std::string name, shortName, description;
    // Asking for all four columns lets the table note the inputs 79 and 80 along the way.
    for (int column = 0; column < 4; ++column) {
        table_.GetColumnInfo(column, &input, &bits, &isText, name, shortName, description);
    }
    table_.GetValueText(2, &three, text);
    EXPECT_EQ(text, "three");
    table_.GetValueText(3, &start, text);
    EXPECT_EQ(text, "Start of trace");
    // "Address" answered neither number, so it still gets the out-of-range text, as a result and
    // not as an exception.
    table_.GetValueText(0, &start, text);
    EXPECT_EQ(text, "Column ID out of range");
}

TEST(UnitModeTableLimit, The64thColumnIsRefused)
{
    // The two counts lie on either side of the limit: 63 columns pass and 64 raise the error.
    for (const std::uint32_t columns : {63u, 64u}) {
        ScriptedDecodeUnit unit{{5}};
        unit.SetColumns(std::vector<ScriptedColumn>(columns, ScriptedColumn{"C"}));
        CDecoderRouter router;
        DecoderConfiguration configuration;
        router.SetUnits({&unit}, &configuration);
        CpuInfo cpu;
        // A different decoder type from the fixture's, which also takes its columns from the
        // router.
        cpu.Decoder_Type = kDecoderTypeSecondSource;
        BinFmtrTable table;
        table.Initialize(&cpu, &configuration, nullptr, nullptr, nullptr);
        const std::string error = ErrorText([&] { table.AddSourceColumns(&router); });
        EXPECT_EQ(error, columns == 64 ? kColumnOutOfRange : "no error") << columns;
        // Read after the failed call: the error does not undo the definitions, so the count is 64
        // and not 63.
        int count = 0;
        table.GetColumnCount(&count);
        EXPECT_EQ(count, static_cast<int>(columns)) << "the 64th definition is kept";
    }
}

// The short names of the fixed catalogue for a CPU.
std::vector<std::string> FixedColumns(const CpuInfo& cpu, ScriptedDataSource& dataSource)
{
    DecoderConfiguration configuration;
    BinFmtrTable table;
    table.Initialize(&cpu, &configuration, nullptr, &dataSource, nullptr);
    std::vector<std::string> names;
    for (const DecoderTesting::DefinedColumn& column : DecoderTesting::DefinedColumns(table)) {
        // Joins short name and width, as in "PA/32", so one vector comparison checks selection,
        // order and size together.
        names.push_back(column.shortName + "/" + std::to_string(column.bitSize));
    }
    return names;
}

TEST(FixedModeTable, CpuInfoSelectsTheCatalogueColumns)
{
    // The sizes are in bytes and the column widths in bits, so 4 here becomes PA/32 and PD/32.
    CpuInfo plain;
    plain.addressSize = 4;
    plain.dataBusSize = 4;
    // Copied from plain, so the extra columns come from the members set here. A memory value size
    // of 8 bytes gives RD/64 and WD/64.
    CpuInfo dataTrace = plain;
    dataTrace.dataTracePresent = true;
    dataTrace.memoryValueSize = 8;
    dataTrace.readWriteTypePresent = true;
    dataTrace.loadAddressTraced = true;
    CpuInfo optional = plain;
    // Each pair holds a presence flag and a width in bits: {true, 16} turns up as SCD/16.
    optional.stallCycleData = {true, 16};
    optional.memoryCacheEvent = {true, 8};
    optional.externalEvent = {true, 4};
    optional.targetState = {true, 32};
    optional.predicateInformation = {true, 1};
    optional.streamingEngineEvent = {true, 128};

    // hierarchical has three states: unset, 0 and 1. Unset and 0 give the same columns, while 1
    // adds RA and WA even without data trace. With receiverBits 0 the RCV column is left out.
    const struct {
        const char* name;
        const CpuInfo& cpu;
        std::uint32_t receiverBits;
        std::optional<std::uint32_t> hierarchical;
        std::vector<std::string> columns;
    } cases[] = {
        {"without data trace", plain, 0, std::nullopt,
         {"PA/32", "PD/32", "Cycles/64", "Trace Status/64", "TSF/1", "GTS/64"}},
        {"with receiver status", plain, 16, std::nullopt,
         {"PA/32", "PD/32", "Cycles/64", "Trace Status/64", "RCV/16", "TSF/1", "GTS/64"}},
        {"hierarchical decode", plain, 0, 1,
         {"PA/32", "PD/32", "RA/32", "WA/32", "Cycles/64", "Trace Status/64", "TSF/1", "GTS/64"}},
        {"hierarchical decode off", plain, 0, 0,
         {"PA/32", "PD/32", "Cycles/64", "Trace Status/64", "TSF/1", "GTS/64"}},
        {"data trace", dataTrace, 0, std::nullopt,
         {"PA/32", "LA/32", "PD/32", "RA/32", "RD/64", "RT/4", "RS/8", "WA/32", "WD/64", "WT/4", "WS/8",
          "Cycles/64", "Trace Status/64", "TSF/1", "GTS/64"}},
        {"optional columns", optional, 0, std::nullopt,
         {"PA/32", "PD/32", "Cycles/64", "SCD/16", "MCE/8", "EE/4", "TSD/32", "Trace Status/64",
          "Stall Event Names/1024", "Memory Event Names/1024", "PRED/1", "SEE/128", "TSF/1", "GTS/64"}},
    };
    for (const auto& row : cases) {
        // Made anew for each row, so no receiver column or hierarchical setting carries over from
        // the row before.
        ScriptedDataSource dataSource;
        dataSource.SetRawDataColumn(row.receiverBits, "Receiver state", "RCV", "What the receiver saw");
        dataSource.SetHierarchicalDecode(row.hierarchical);
        EXPECT_EQ(FixedColumns(row.cpu, dataSource), row.columns) << row.name;
    }
}

TEST(FixedModeTable, TextsMasksAndValueTextsOfCatalogueColumns)
{
    CpuInfo cpu;
    cpu.addressSize = 4;
    cpu.dataBusSize = 4;
    cpu.dataTracePresent = true;
    cpu.memoryValueSize = 4;
    cpu.readWriteTypePresent = true;
    FakeIsaInfo isa;
    // Reads and writes share the type values and differ in the key: type 2 is looked up as 0x02
    // for a read and as 0x102 for a write.
    isa.SetAccessTypeText(0x02, "byte read");
    isa.SetAccessTypeText(0x102, "byte write");
    DecoderConfiguration configuration;
    ScriptedDataSource dataSource;
    BinFmtrTable table;
    table.Initialize(&cpu, &configuration, &isa, &dataSource, nullptr);

    // Definition order: PA, PD, RA, RD, RT, RS, WA, WD, WT, WS, Cycles,
    // Trace Status, TSF, GTS.
    std::int32_t input = 0;
    std::uint32_t bits = 0;
    bool text = false;
    std::string name, shortName, description;
    // Definition 4 is RT in the order listed above. No load address is traced here, so there is no
    // LA column to shift the numbers.
    table.GetColumnInfo(4, &input, &bits, &text, name, shortName, description);
    EXPECT_EQ(input, 76);
    EXPECT_TRUE(text);
    EXPECT_EQ(name, "Read Type");
    EXPECT_EQ(description, "The attributes of the data read.");
    bool needsMask = false;
    std::uint64_t mask = 0;
    // Definition 12 is TSF, a single-bit column, hence the mask 1.
    table.GetColumnMask(12, &needsMask, &mask);
    EXPECT_TRUE(needsMask);
    EXPECT_EQ(mask, 1u);

    // Value keys are positions in the adding order.
    for (int column : {4, 8, 11, 0}) {
        table.AddColumn(column, true);
    }
    const std::uint64_t typeTwo = 2;
    const std::uint64_t typeNine = 9;
    // Combines two status bits: 0x4000 is the start of trace, as in the unit-mode test, and 0x200
    // the trace marker. The texts are joined with a comma, the lower bit first.
    const std::uint64_t status = 0x4200;
    const struct {
        int key;
        const std::uint64_t* value;
        const char* text;
        const char* description;
    } cases[] = {
        {0, &typeTwo, "byte read", ""},
        {1, &typeTwo, "byte write", ""},
        {0, &typeNine, "???", ""},
        {2, &status, "Trace marker, Start of trace",
         "Sample marks the location of a device configured trace marker point., The receiver collected no trace "
         "information before this point."},
        {3, &status, "Column ID out of range", ""},
        {4, &status, "Column ID out of range", ""},
    };
    for (const auto& row : cases) {
        // The "stale" text shows that an empty description is really written and not just left
        // alone.
        std::string value, longText = "stale";
        table.GetValueText(row.key, row.value, value);
        table.GetValueDescription(row.key, row.value, longText);
        EXPECT_EQ(value, row.text) << row.key;
        EXPECT_EQ(longText, row.description) << row.key;
    }

    BinFmtrTable withoutIsa;
    withoutIsa.Initialize(&cpu, &configuration, nullptr, &dataSource, nullptr);
    withoutIsa.AddColumn(4, true);
    std::string value = "stale";
    withoutIsa.GetValueText(0, &typeTwo, value);
    EXPECT_EQ(value, "");
}

}  // namespace
