// The program that runs the pipeline on pages given as text.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

namespace {

q8xtesting::ProgramRun RunDump(const std::string& arguments, const std::string& input)
{
    return q8xtesting::RunProgram(std::string(Q8X_TRACE_DUMP_TOOL) + " " + arguments, input);
}

TEST(Q8xTraceDump, UnpackPrintsEveryRecordOfEachRun)
{
    const struct {
        std::string arguments;
        std::string input;
        std::string output;
    } cases[] = {
        {"unpack", "data 0 0000c00f\nend 0\n",
         "1\t0\t2\t0x000\n1\t0\t12\t0x000\n1\t0\t22\t0x03f\n3\t0\t0\t0x000\n4\t0\t0\t0x000\n"},
        // Blanks between byte pairs, comments, blank lines; no end at all.
        {"unpack", "# aligned\n\nstart 5\ndata 5 00 00 C0 0F\r\n", "0\t5\t0\t0x000\n1\t5\t2\t0x000\n1\t5\t12\t0x000\n"
                                                                    "1\t5\t22\t0x03f\n3\t5\t0\t0x000\n4\t0\t0\t0x000\n"},
        {"unpack", "", "4\t0\t0\t0x000\n"},
        // Each end ends a run; the next starts afresh.
        {"unpack nohunt", "data 1 ff03\nend 2\n# only a comment after the end\n",
         "1\t1\t0\t0x3ff\n3\t1\t0\t0x000\n4\t2\t0\t0x000\n"},
        {"unpack nohunt", "data 1 ff\nend 2\ngap 3\ndata 4 0104\nend 18446744073709551615\n",
         "3\t1\t0\t0x000\n4\t2\t0\t0x000\n2\t3\t0\t0x000\n1\t4\t0\t0x001\n3\t4\t0\t0x000\n"
         "4\t18446744073709551615\t0\t0x000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments + ": " + c.input);
        const q8xtesting::ProgramRun run = RunDump(c.arguments, c.input);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, "");
    }
}

TEST(Q8xTraceDump, BadLinesAndArgumentsAreRefused)
{
    const struct {
        std::string arguments;
        std::string input;
        int exitStatus;
        std::string errors;
    } cases[] = {
        {"unpack", "data 0 0\n", 1, "q8x_trace_dump: line 1: data pages need their bytes as pairs of hexadecimal digits\n"},
        {"unpack", "data 0 0g\n", 1, "q8x_trace_dump: line 1: data pages need their bytes as pairs of hexadecimal digits\n"},
        {"unpack", "data 0\n", 1, "q8x_trace_dump: line 1: data pages need their bytes as pairs of hexadecimal digits\n"},
        {"unpack", "\nend -1\n", 1, "q8x_trace_dump: line 2: '-1' is no decimal page position\n"},
        {"unpack", "end 18446744073709551616\n", 1,
         "q8x_trace_dump: line 1: '18446744073709551616' is no decimal page position\n"},
        {"unpack", "gap 1 00\n", 1, "q8x_trace_dump: line 1: gap pages carry no data\n"},
        {"unpack", "skip 1\n", 1, "q8x_trace_dump: line 1: unknown page kind 'skip'\n"},
        {"", "", 2, "usage: q8x_trace_dump unpack [nohunt]   < page lines\n"},
        {"unpack hunt", "", 2, "usage: q8x_trace_dump unpack [nohunt]   < page lines\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments + ": " + c.input);
        const q8xtesting::ProgramRun run = RunDump(c.arguments, c.input);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        EXPECT_EQ(run.errors, c.errors);
    }
}

}  // namespace
