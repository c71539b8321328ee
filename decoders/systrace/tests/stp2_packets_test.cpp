// The packet listing program that tests and developers decode captures with.
#include <gtest/gtest.h>

#include <string>

#include "qx_testing/run_program.h"

namespace {

// The arguments go into the command line as one unsplit string, so a caller puts its own quotes
// around a value that holds a semicolon, as the split-Gray lists below do.
QxTesting::ProgramRun RunTool(const std::string& arguments, const std::string& input)
{
    return QxTesting::RunProgram(std::string(STP2_PACKETS_TOOL) + " " + arguments, input);
}

// The pattern is 22 nibbles long, so offsets in the expected end lines count from there.
const std::string kSync = std::string(21, 'F') + "0";

TEST(Stp2Packets, ListsEveryPacketThenTheEnd)
{
    // sync, version 3, master 0x12, channel 0x34, D8 0xAB with timestamp 0x1234, D16 0xBEEF
    const std::string input = kSync + "\nF003 112 334\n 8AB 4 1234\n5beef\n";
    const QxTesting::ProgramRun run = RunTool("", input);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    // The D16 has no timestamp of its own and lists the last one, 0x1234. The end line gives the
    // status and the nibbles read: 22 + 4 + 3 + 3 + 8 + 5 = 45, blanks and line ends not counted.
    EXPECT_EQ(run.output, "1\t8\t18\t52\t2\t0xab\t0x1234\n"
                          "1\t5\t18\t52\t4\t0xbeef\t0x1234\n"
                          "end\t0\t45\n");
}

TEST(Stp2Packets, SmallPacketLimitsGiveTheSameListing)
{
    const std::string input = kSync + "F003 412 8AB21234 5BEEF F0642 F2 07";
    const QxTesting::ProgramRun whole = RunTool("", input);
    // With one packet at a time, a master, channel or timestamp lost between two batches would
    // make the listings differ.
    const QxTesting::ProgramRun inOnes = RunTool("--max-packets 1", input);
    ASSERT_EQ(whole.exitStatus, 0) << whole.errors;
    EXPECT_EQ(whole.output, inOnes.output);
    EXPECT_NE(whole.output.find("end\t0\t"), std::string::npos);
}

TEST(Stp2Packets, StopsAtTheFirstError)
{
    const QxTesting::ProgramRun run = RunTool("", kSync + "412 FE 412");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    // A decoding error is part of the listing, so the exit status stays 0. Position 25 is 22 + 3,
    // where the invalid F E begins.
    EXPECT_EQ(run.output, "1\t4\t0\t0\t2\t0x12\t0x0\nend\t4\t25\n");
}

TEST(Stp2Packets, SplitGrayListAppliesToItsMasters)
{
    // Gray timestamps (version 4) for master 9: five nibbles 0x10000 give 0x10000 when split.
    const std::string input = kSync + "F004 109 8AB 5 10000";
    EXPECT_EQ(RunTool("--split-gray 9", input).output, "1\t8\t9\t0\t2\t0xab\t0x10000\nend\t0\t38\n");
    // Master 9 is not in this list, so 0x10000 is read as one Gray code, in which the set bit
    // carries down into all lower bits: 0x1ffff.
    EXPECT_EQ(RunTool("--split-gray '3;4'", input).output, "1\t8\t9\t0\t2\t0xab\t0x1ffff\nend\t0\t38\n");
}

TEST(Stp2Packets, BadInputOrOptionsExitWithTwoAndSayWhy)
{
    const struct {
        std::string arguments;
        std::string input;
        const char* says;
    } cases[] = {
        {"", kSync + "41x2", "not a hexadecimal digit at input offset 24"},
        {"--max-packets 0", kSync, "--max-packets takes a number from 1 to 16384"},
        {"--split-gray '3;'", kSync, "bad --split-gray list"},
        {"--bogus", kSync, "unknown option --bogus"},
        {"--max-packets", kSync, "--max-packets needs a value"},
        {"--split-gray", kSync, "--split-gray needs a value"},
        {"a b", kSync, "more than one input file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments + " / " + c.input);
        const QxTesting::ProgramRun run = RunTool(c.arguments, c.input);
        EXPECT_EQ(run.exitStatus, 2);
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test.
        EXPECT_EQ(run.errors.rfind(std::string("stp2_packets: ") + c.says, 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find("usage: stp2_packets"), std::string::npos) << run.errors;
        EXPECT_TRUE(run.output.empty());
    }
}

}  // namespace
