// The Arm status texts and error table, against their checked-in lists and
// through the column table's value-text operations.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "arm_decoder_tables.h"
#include "bin_fmtr_table.h"
#include "decoder_errors.h"
#include "decoder_testing/scripted_data_source.h"
#include "host_cpu_ids.h"

namespace {

using namespace Qx::Kel::Trace;

// Splits a list file into one vector of cells per line, so a test can check the cell count before
// it indexes them. An empty line still gives an entry, one with no cells, which the callers' size
// checks then report. A file that can't be opened fails the expectation here and gives no lines.
std::vector<std::vector<std::string>> TabLines(const std::string& file)
{
    std::ifstream in(std::string(ARM_DECODER_TEST_DATA) + "/" + file);
    EXPECT_TRUE(in) << file;
    std::vector<std::vector<std::string>> lines;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream cellsIn(line);
        std::string cell;
        while (std::getline(cellsIn, cell, '\t')) {
            cells.push_back(cell);
        }
        // std::getline ends at a final tab without giving the empty cell behind it. The line "a,
        // tab, b, tab" would yield two cells, and this adds the third, so an entry whose last text
        // is empty keeps its full count.
        if (!line.empty() && line.back() == '\t') {
            cells.emplace_back();
        }
        lines.push_back(cells);
    }
    return lines;
}

// The fields by the names the list gives them, in kStatusWordFields order.
const char* const kFieldNames[] = {
    "SecureNotice", "PcCollection", "StallTiming", "TraceTrigger", "CollectionGap",
    "RecordingState", "PipelineStall", "Predication", "ArmException", "FlowEvent",
    "LoopState", "OverlayState", "DataProblem", "NotVerified", "ErrorCode",
};

// Places a field's value at its position in the status word, so a case can OR several fields
// together. The value isn't masked: one too wide for its field would run into the bits of the
// next.
std::uint64_t Word(std::size_t field, std::uint64_t value)
{
    return value << kStatusWordFields[field].shift;
}

// Compares in both directions: the loop over the file finds a listed text that differs from the
// table, and the counts afterwards find texts in the table that the file leaves out.
TEST(ArmStatusTexts, EveryValueTextAsListed)
{
    const StatusTextSet& set = ArmStatusTextSet();
    std::map<std::size_t, std::size_t> listed;
    for (const auto& line : TabLines("arm_status_texts.txt")) {
        ASSERT_EQ(line.size(), 4u);
        // The search stops at the error code field, which has no lines in this list because its
        // texts come from the error table. An unknown name therefore ends at that index and fails
        // the assertion below.
        std::size_t field = 0;
        while (field < kStatusFieldErrorCode && line[0] != kFieldNames[field]) {
            ++field;
        }
        ASSERT_LT(field, kStatusFieldErrorCode) << line[0];
        const std::uint32_t value = static_cast<std::uint32_t>(std::stoul(line[1]));
        ASSERT_LE(value, set.fields[field].count) << line[0] << " " << value;
        // Field values start at 1 in the list, as a zero field means that nothing is set, so value
        // 1 is entry 0 of the array.
        EXPECT_STREQ(set.fields[field].values[value - 1].text, line[2].c_str()) << line[0] << " " << value;
        EXPECT_STREQ(set.fields[field].values[value - 1].description, line[3].c_str()) << line[0] << " " << value;
        ++listed[field];
    }
    for (std::size_t field = 0; field < kStatusFieldErrorCode; ++field) {
        EXPECT_EQ(listed[field], set.fields[field].count) << kFieldNames[field] << " has texts the list lacks";
    }
    // A bound is the first value a field can't validly hold. Predication has 3, so 2 is still a
    // text and 3 makes the word invalid; the error code field has 72, so 71 is its last accepted
    // code.
    const std::uint32_t bounds[] = {5, 4, 9, 2, 12, 4, 2, 3, 16, 7, 9, 5, 30, 2, 72};
    for (std::size_t field = 0; field < kStatusWordFieldCount; ++field) {
        EXPECT_EQ(set.fields[field].bound, bounds[field]) << kFieldNames[field];
    }
}

// Error codes index the table directly from 0, unlike the status values, so the 64 texts cover
// codes 0 to 63.
TEST(ArmErrorTable, The64TextsAsListedAndCode1BeyondThem)
{
    const DecoderErrorTable table = ArmErrorTable();
    const auto lines = TabLines("arm_error_texts.txt");
    ASSERT_EQ(table.count, 64u);
    ASSERT_EQ(lines.size(), 64u);
    for (const auto& line : lines) {
        ASSERT_EQ(line.size(), 2u);
        const int code = std::stoi(line[0]);
        EXPECT_STREQ(table.texts[code], line[1].c_str()) << code;
    }
    // The library's lookup (the status word's error code field reaches 71).
    EXPECT_STREQ(DecoderErrorText(13), lines[13][1].c_str());
    // 64 is the first code past the table, 66 and 71 still fit the status word's error code field,
    // and -1 lies below it. The lookup has to answer these with its fallback text instead of
    // reading outside the array.
    for (int code : {64, 66, 71, -1}) {
        EXPECT_STREQ(DecoderErrorText(code), "Trace Decoder: Error code out of range.") << code;
    }
}

// Value texts through the column table of an Arm row with the Trace Status
// column added.
class ArmValueTexts : public ::testing::Test {
protected:
    // The order of the AddColumn calls fixes the indexes the tests pass: Trace Status becomes
    // added column 0 and defined column 0 becomes added column 1. No ISA information is given to
    // the table.
    ArmValueTexts()
    {
        FillArmCpuRow(cpu_, HostCpuId::kCortexA15, 0, ArmCpuTable::Coresight);
        table_.Initialize(&cpu_, &configuration_, nullptr, &dataSource_, nullptr);
        table_.AddColumn(kTraceStatusColumn, true);
        table_.AddColumn(0, false);
    }

    // The preset "unset" shows up in a comparison if the call leaves the string untouched, which
    // an empty start value would hide. The added index counts columns in the order they were
    // added, not by their defined number.
    std::string Text(std::uint64_t word, int added = 0)
    {
        std::string text = "unset";
        table_.GetValueText(added, &word, text);
        return text;
    }
    std::string Description(std::uint64_t word, int added = 0)
    {
        std::string text = "unset";
        table_.GetValueDescription(added, &word, text);
        return text;
    }

    static constexpr int kTraceStatusColumn = 9;
    CpuInfo cpu_;
    DecoderConfiguration configuration_;
    DecoderTesting::ScriptedDataSource dataSource_;
    BinFmtrTable table_;
};

// Covers the joining rules: texts follow field order whatever the order of the OR, an empty text
// still brings its separator, and one value at or past its bound replaces the whole result. Secure
// notice 3 with flow event 7 thus reads just "Data not valid", because 7 is that field's bound.
TEST_F(ArmValueTexts, FieldsJoinInTheirOrderAndAnInvalidOneSpoilsTheWord)
{
    constexpr std::size_t kSecureNotice = 0, kRecordingState = 5, kArmException = kStatusFieldCpuEvent,
                          kFlowEvent = kStatusFieldExecutionState;
    const std::string error7 = "Trace Decoder: Column number out of range.";
    const struct {
        std::uint64_t word;
        std::string text;
        std::string description;
    } cases[] = {
        {0, "", ""},
        {Word(kSecureNotice, 1) | Word(kRecordingState, 1),
         "Trace collection disabled, entering secure code, Start of trace",
         "All trace collection was disabled as the PC reached a segment of secure code where trace is not allowed., "
         "The receiver collected no trace information before this point."},
        {Word(kSecureNotice, 2) | Word(kArmException, 6), "Trace collection disabled, branching to secure code, ",
         "All trace collection was disabled as the PC was branched to a segment of secure code where trace is not "
         "allowed., "},
        {Word(kArmException, 2), "Secure monitor call (SMC)", "Secure monitor call (SMC)"},
        {Word(kArmException, 15), "Fast interrupt (FIQ)", "Fast interrupt (FIQ)"},
        {Word(kSecureNotice, 3) | Word(kFlowEvent, 7) | Word(kRecordingState, 1), "Data not valid", "Data not valid"},
        {Word(kFlowEvent, 6), "Data only mode, Data reads and writes are both displayed as reads",
         "Data only mode, Data reads and writes are both displayed as reads"},
        {Word(kStatusFieldStallTiming, 1) | Word(kStatusFieldPcCollection, 1),
         "PC collection on, Stall timing collection on, cycle columns show stall timing and pipeline advances",
         "A trigger enabled tracing the program counter at this point., A trigger enabled tracing timing "
         "information at this point."},
        {Word(kStatusFieldTraceMarker, 1), "Trace trigger", "Trace trigger"},
        {Word(kStatusFieldErrorCode, 7), error7, error7},
        {Word(kStatusFieldPredication, 2), "Predicated false",
         "The value of the instruction predication did not allow the instruction to be executed."},
        {Word(kStatusFieldPredication, 3), "Data not valid", "Data not valid"},
        {Word(kStatusFieldDecodeProblem, 29), "Multi-transitions detected",
         "The trace sample could not be verified to be accurate. Correct the problem associated with the error "
         "message at the end of the block of samples that are marked as not verified. In lieu of correcting the "
         "problem, sample information of interest may be used if the data can be corroborated with other "
         "evidence."},
        {Word(kStatusFieldDecodeProblem, 30), "Data not valid", "Data not valid"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Text(test.word), test.text) << std::hex << test.word;
        EXPECT_EQ(Description(test.word), test.description) << std::hex << test.word;
    }
}

// Added column 1 exists but isn't a text column, and 2 lies past the two added columns. Both give
// the same out-of-range text and an empty description, which must overwrite the preset "unset".
TEST_F(ArmValueTexts, ColumnsWithoutTextRules)
{
    EXPECT_EQ(Text(0x1000, 1), "Column ID out of range");
    EXPECT_EQ(Description(0x1, 1), "");
    EXPECT_EQ(Text(0x1, 2), "Column ID out of range");
    EXPECT_EQ(Description(0x1, 2), "");
}

}  // namespace
