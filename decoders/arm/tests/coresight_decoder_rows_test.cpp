// decoder_rows over CoresightDecoder: on each encoder capture it prints the
// rows OpenCSD's own elements predict.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "coresight_capture.h"
#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace CoresightTesting;

// Reads the text as base 16, with or without a leading 0x. Text that holds no hex digit makes
// stoull throw, which fails the test instead of passing as a zero.
std::uint64_t Hex(const std::string& text)
{
    return std::stoull(text, nullptr, 16);
}

// The "row" lines of decoder_rows's output.
std::vector<Row> PrintedRows(const std::string& output)
{
    std::vector<Row> rows;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream cells(line);
        std::string cell;
        std::getline(cells, cell, '\t');
        if (cell != "row") continue;
        // Fields whose cell the line lacks stay as Row starts them, so a missing cycle count is
        // nullopt and compares unequal to a printed count of zero.
        Row row;
        while (std::getline(cells, cell, '\t')) {
            const std::size_t equals = cell.find('=');
            if (equals == std::string::npos) continue;  // the trace position
            const std::string name = cell.substr(0, equals);
            // Cut at the first equals sign, so a later one stays part of the value.
            const std::string value = cell.substr(equals + 1);
            if (name == "Program Address") row.address = Hex(value);
            // Only the low 32 bits count, since a Row's data is four bytes.
            if (name == "Program Data") row.data = Hex(value) & 0xFFFFFFFF;
            if (name == "Cycles") row.cycles = Hex(value);
            if (name == "Trace Status") row.status = value;
            if (name == "Global Time Stamp") row.timeStamp = Hex(value);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(CoresightDecoderRows, AnEncoderCapturePrintsTheRowsOpencsdsElementsPredict)
{
    const QxTesting::TemporaryFolder folder;
    for (const Capture& capture : EncoderCaptures()) {
        SCOPED_TRACE(capture.name);
        const std::string trace = (folder.Path() / (capture.name + ".bin")).string();
        // Built from a pair of iterators, so a zero byte in the trace does not end the string.
        QxTesting::WriteFile(trace, std::string(capture.bytes.begin(), capture.bytes.end()));
        std::string command = DECODER_ROWS_TOOL;
        // Blocks of 7 bytes and pages of 3 rows are small and odd, so block and page ends fall at
        // many different places in the trace and its rows.
        for (const std::string& argument :
             DecoderRowsArguments(capture, trace, (folder.Path() / "image").string(), 7, 3)) {
            command += " " + argument;
        }
        const QxTesting::ProgramRun run = QxTesting::RunProgram(command);
        ASSERT_EQ(run.exitStatus, 0) << run.errors;

        DecoderTesting::ByteMapProgramSource image;
        ArmTraceTesting::ProgramImage().MapInto(image);
        const std::vector<Row> expected = ExpectedRows(OpencsdElements(capture, image), image);
        const std::vector<Row> printed = PrintedRows(run.output);
        // The sizes must agree before the loop, which uses the printed rows' index on both lists.
        ASSERT_EQ(printed.size(), expected.size()) << run.output;
        for (std::size_t index = 0; index < printed.size(); ++index) {
            EXPECT_EQ(printed[index], expected[index])
                << "row " << index << ": " << Describe(printed[index]) << " expected " << Describe(expected[index]);
        }
    }
}

}  // namespace
