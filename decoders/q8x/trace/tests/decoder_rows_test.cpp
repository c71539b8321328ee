// decoder_rows over Q8xDecoder: what it prints for an empty capture and for
// the loop program's, its help, and the arguments it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "q8x_trace_testing/loop_program.h"
#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"

namespace {

std::string Bytes(const std::vector<std::uint8_t>& bytes)
{
    // The range constructor keeps zero bytes, which both the trace and the image contain; building
    // from a C string would stop at the first.
    return std::string(bytes.begin(), bytes.end());
}

QxTesting::ProgramRun RunRows(const std::string& arguments)
{
    // The arguments are one text, so a value with a space in it needs its own quotes, as 'Trace
    // Mode=0' has below.
    return QxTesting::RunProgram(std::string(DECODER_ROWS_TOOL) + " " + arguments, "");
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A line end at the close of the text adds no empty entry, so back() is the last line printed.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Gives every test its own copies of an empty capture, the loop's trace and the 16-byte program
// image.
class DecoderRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        QxTesting::WriteFile(folder_.Path() / "empty.bin", "");
        // At least 1024 bytes, with four branch bytes, so 32 rounds of the loop, between syncs.
        QxTesting::WriteFile(folder_.Path() / "loop.bin", Bytes(q8xtesting::LoopTrace(1024, 4)));
        QxTesting::WriteFile(folder_.Path() / "image.bin", Bytes(q8xtesting::LoopProgramBytes()));
    }

    std::string File(const char* name) const { return (folder_.Path() / name).string(); }

    QxTesting::TemporaryFolder folder_;
};

TEST_F(DecoderRows, EmptyCaptureGivesTheTwoMarks)
{
    const QxTesting::ProgramRun run = RunRows("Q8xDecoder " + File("empty.bin") + " --image 0x1000 " + File("image.bin"));
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    // No --seek is given, so this also fixes the tool's default seeks: start, which gives the two
    // marks, then next, which gives 0 rows.
    EXPECT_EQ(run.output,
              "init\t8\t0\n"
              "seek\tstart\t2\n"
              "row\t0\t0\tTrace Status=Start of trace\tTrace Status Flag=0x0\n"
              "row\t0\t0\tTrace Status=End of trace\tTrace Status Flag=0x0\n"
              "seek\tnext\t0\n");
}

TEST_F(DecoderRows, LoopCaptureRowByRow)
{
    // The image address 4096 is 0x1000 in decimal, where the loop starts, and the trace bus id
    // 0x1a comes back as 26 in the init line.
    const QxTesting::ProgramRun run =
        RunRows("Q8xDecoder " + File("loop.bin") + " --cpu 80000 --name Q8x_0 --atb 0x1a --set 'Trace Mode=0' --rows 3" +
                " --image 4096 " + File("image.bin") + " --seek start,next,pct:50,prev");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = Lines(run.output);
    // Stops the test here on short output, since the checks below index into the lines.
    ASSERT_GE(lines.size(), 11u) << run.output;
    EXPECT_EQ(lines[0], "init\t8\t26");
    EXPECT_EQ(lines[1], "seek\tstart\t3");
    EXPECT_EQ(lines[2], "row\t0\t0\tTrace Status=Start of trace\tTrace Status Flag=0x0");
    // The data is kLoopLoadWord. The other instruction of the packet, at 0x1004, gets no row of
    // its own: the next row is the branch at 0x1008. The position column is left open.
    EXPECT_THAT(lines[3], ::testing::MatchesRegex("row\t[0-9]+\t0\tProgram Address=0x1000\tProgram Data=0xd4d\t.*"));
    EXPECT_THAT(lines[4], ::testing::MatchesRegex("row\t[0-9]+\t1\tProgram Address=0x1008\tProgram Data=0x5e\t.*"));
    EXPECT_EQ(lines[5], "seek\tnext\t3");
    // A seek line and its three rows take four lines, so the seeks stand at 1, 5 and 9.
    EXPECT_THAT(lines[9], ::testing::StartsWith("seek\tpct:50\t3"));
    // The unsupported prev seek is reported as the last line of the normal output, and the exit
    // status stays 0.
    EXPECT_EQ(lines.back(), "error\tTrace Decoder: Data seek method is not supported by this decoder.");
}

TEST_F(DecoderRows, TheTraceBusIdIsDecimalOrHexadecimal)
{
    // The prefix alone selects the base: 16 stays 16, while 0x16 is 22. Either case of the x is
    // taken.
    for (const auto& [atb, init] : std::vector<std::pair<std::string, std::string>>{
             {"16", "init\t8\t16"}, {"0x16", "init\t8\t22"}, {"0X1A", "init\t8\t26"}, {"0", "init\t8\t0"}}) {
        SCOPED_TRACE(atb);
        const QxTesting::ProgramRun run =
            RunRows("Q8xDecoder " + File("empty.bin") + " --name Q8x_0 --atb " + atb + " --seek start");
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(Lines(run.output).at(0), init) << run.output;
    }
}

TEST_F(DecoderRows, HelpPrintsTheOptionsAndExitsWithZero)
{
    // Help must work both alone and after a complete set of arguments, and goes to the output, not
    // to the errors.
    for (const std::string& arguments : {std::string("--help"), "Q8xDecoder " + File("empty.bin") + " --help"}) {
        SCOPED_TRACE(arguments);
        const QxTesting::ProgramRun run = RunRows(arguments);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_TRUE(run.errors.empty()) << run.errors;
        EXPECT_THAT(run.output, ::testing::StartsWith("usage: decoder_rows LIBRARY TRACE [--block N]"));
        for (const char* option : {"--block", "--cpu", "--name", "--rev", "--atb", "--set", "--image", "--endian",
                                   "--rows", "--seek", "--help"}) {
            // The line start, indent and trailing space make the option match only as the head of
            // its own entry, not as a mention inside another one's text.
            EXPECT_NE(run.output.find(std::string("\n  ") + option + " "), std::string::npos) << option;
        }
    }
}

TEST_F(DecoderRows, BadArgumentsExitWithTwoAndSayWhy)
{
    const std::string empty = File("empty.bin");
    // Only too few arguments and an unknown option bring the usage line; a bad value gets its
    // message alone. 0x100000000 is 2^32, one more than 32 bits hold.
    const struct {
        std::string arguments;
        std::string says;
        bool usage;  // the usage line follows
    } cases[] = {
        {"Q8xDecoder", "too few arguments", true},
        {"Q8xDecoder " + empty + " --bogus", "unknown option --bogus", true},
        {"Q8xDecoder " + empty + " --rows 0", "--rows must be above 0", false},
        {"Q8xDecoder " + empty + " --rows", "--rows needs a value", false},
        {"Q8xDecoder " + empty + " --seek sideways", "unknown seek sideways", false},
        {"Q8xDecoder " + empty + " --set Mode", "--set takes KEY=NUMBER", false},
        {"Q8xDecoder " + empty + " --cpu 12z", "not a number: 12z", false},
        {"Q8xDecoder " + empty + " --atb 1a", "not a number: 1a", false},
        {"Q8xDecoder " + empty + " --atb 0x100000000", "number too large: 0x100000000", false},
        {"Q8xDecoder " + File("missing.bin"), "cannot read " + File("missing.bin"), false},
        // The loader's own reason follows.
        {"NoSuchDecoder " + empty, "NoSuchDecoder cannot be loaded: ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const QxTesting::ProgramRun run = RunRows(c.arguments);
        EXPECT_EQ(run.exitStatus, 2);
        const std::string first = run.errors.substr(0, run.errors.find('\n'));
        EXPECT_THAT(first, ::testing::StartsWith("decoder_rows: " + c.says));
        // Tested in both directions, so a usage line where none is expected fails too.
        EXPECT_EQ(run.errors.find("usage: decoder_rows LIBRARY TRACE [--block N]") != std::string::npos, c.usage)
            << run.errors;
        // The arguments are refused before anything is decoded, so not even the init line appears.
        EXPECT_TRUE(run.output.empty()) << run.output;
    }
    const QxTesting::ProgramRun missing = RunRows("NoSuchDecoder " + empty);
    // Being longer than the bare message with its line end shows that some reason follows, without
    // depending on the loader's wording.
    EXPECT_GT(missing.errors.size(), std::string("decoder_rows: NoSuchDecoder cannot be loaded: \n").size())
        << missing.errors;
}

}  // namespace
