// decoder_rows over Q8xDecoder: what it prints for an empty capture and for
// the loop program's, and the arguments it refuses.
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
    return std::string(bytes.begin(), bytes.end());
}

QxTesting::ProgramRun RunRows(const std::string& arguments)
{
    return QxTesting::RunProgram(std::string(DECODER_ROWS_TOOL) + " " + arguments, "");
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

class DecoderRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        QxTesting::WriteFile(folder_.Path() / "empty.bin", "");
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
    EXPECT_EQ(run.output,
              "init\t8\t0\n"
              "seek\tstart\t2\n"
              "row\t0\t0\tTrace Status=Start of trace\tTrace Status Flag=0x0\n"
              "row\t0\t0\tTrace Status=End of trace\tTrace Status Flag=0x0\n"
              "seek\tnext\t0\n");
}

TEST_F(DecoderRows, LoopCaptureRowByRow)
{
    const QxTesting::ProgramRun run =
        RunRows("Q8xDecoder " + File("loop.bin") + " --cpu 80000 --name Q8x_0 --atb 1a --set 'Trace Mode=0' --rows 3" +
                " --image 4096 " + File("image.bin") + " --seek start,next,pct:50,prev");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_GE(lines.size(), 11u) << run.output;
    EXPECT_EQ(lines[0], "init\t8\t26");
    EXPECT_EQ(lines[1], "seek\tstart\t3");
    EXPECT_EQ(lines[2], "row\t0\t0\tTrace Status=Start of trace\tTrace Status Flag=0x0");
    EXPECT_THAT(lines[3], ::testing::MatchesRegex("row\t[0-9]+\t0\tProgram Address=0x1000\tProgram Data=0xd4d\t.*"));
    EXPECT_THAT(lines[4], ::testing::MatchesRegex("row\t[0-9]+\t1\tProgram Address=0x1008\tProgram Data=0x5e\t.*"));
    EXPECT_EQ(lines[5], "seek\tnext\t3");
    EXPECT_THAT(lines[9], ::testing::StartsWith("seek\tpct:50\t3"));
    EXPECT_EQ(lines.back(), "error\tTrace Decoder: Data seek method is not supported by this decoder.");
}

TEST_F(DecoderRows, BadArgumentsExitWithTwo)
{
    for (const std::string& arguments :
         {std::string("Q8xDecoder"), "Q8xDecoder " + File("empty.bin") + " --rows 0",
          "Q8xDecoder " + File("empty.bin") + " --seek sideways", "Q8xDecoder " + File("empty.bin") + " --set Mode",
          "Q8xDecoder " + File("empty.bin") + " --cpu 12z", "Q8xDecoder " + File("missing.bin"),
          "NoSuchDecoder " + File("empty.bin")}) {
        const QxTesting::ProgramRun run = RunRows(arguments);
        EXPECT_EQ(run.exitStatus, 2) << arguments;
        EXPECT_THAT(run.errors, ::testing::StartsWith("decoder_rows: ")) << arguments;
    }
}

}  // namespace
