// The program that runs stages of the pipeline on input given as text.
#include <gtest/gtest.h>

#include <string>

#include "qx_testing/run_program.h"

namespace {

// Compared character by character with the error stream, so the column spacing is part of what is
// tested.
const std::string kUsage =
    "usage: q8x_trace_dump unpack [nohunt]   < page lines\n"
    "       q8x_trace_dump events            < opcode tokens\n"
    "       q8x_trace_dump pages             < opcode tokens\n";

// The arguments are appended as one piece of text, so a case can hold several, as in "unpack
// nohunt", or none.
QxTesting::ProgramRun RunDump(const std::string& arguments, const std::string& input)
{
    return QxTesting::RunProgram(std::string(Q8X_TRACE_DUMP_TOOL) + " " + arguments, input);
}

// An output line holds the record kind, page position, bit offset and ten-bit opcode. Kind 0 is a
// start, 1 an opcode, 2 a gap, 3 the end of a data page and 4 the end of a run. In the first case
// the bytes 00 00 c0 0f form the little-endian word 0x0fc00000; the ten bits from bit 22 on are
// 0x03f. With nohunt the opcodes start at bit 0: ff 03 gives 0x3ff, while a single byte is too
// short for an opcode and gives only the page's end record.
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
        // Names the failing case, as all of them share the same checks.
        SCOPED_TRACE(c.arguments + ": " + c.input);
        const QxTesting::ProgramRun run = RunDump(c.arguments, c.input);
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
        {"", "", 2, kUsage},
        {"unpack hunt", "", 2, kUsage},
        {"events nohunt", "", 2, kUsage},
        {"pages nohunt", "", 2, kUsage},
        {"pages", "1b5 end 1b5 zz\n", 1,
         "q8x_trace_dump: line 1: 'zz' is neither a hexadecimal opcode up to 3ff nor start, loss, pageend or end\n"},
        {"events", "1a5\n# 400\n 400 end\n", 1,
         "q8x_trace_dump: line 3: '400' is neither a hexadecimal opcode up to 3ff nor start, loss, pageend or end\n"},
        {"events", "0x\n", 1,
         "q8x_trace_dump: line 1: '0x' is neither a hexadecimal opcode up to 3ff nor start, loss, pageend or end\n"},
        {"events", "006 gap\n", 1,
         "q8x_trace_dump: line 1: 'gap' is neither a hexadecimal opcode up to 3ff nor start, loss, pageend or end\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments + ": " + c.input);
        const QxTesting::ProgramRun run = RunDump(c.arguments, c.input);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        EXPECT_EQ(run.errors, c.errors);
        // Holds even for "1b5 end 1b5 zz", where a complete run comes before the bad token: no
        // part of the result may be printed once the input is refused.
        EXPECT_EQ(run.output, "");
    }
}

// The number in brackets counts the opcodes of the run. Markers such as loss and pageend do not
// raise it, and it starts at 1 again after an end. The BITS values are the low eight bits of the
// opcode: 1a5 gives 0xa5. A packet of several opcodes is printed after its last one, so 080 has no
// text of its own until 205 completes the sync point with ID 5.
TEST(Q8xTraceDump, EventsPrintsWhatTheProtocolDecodeWritesOnItsDebugStream)
{
    const struct {
        std::string input;
        std::string output;
    } cases[] = {
        {"1a5 080 205\n",
         "1a5 [1] \nRelative Branch|BITS=0xa5\n080 [2] \n205 [3] \nTiming Sync Point|ID=5\nEnd of trace data\n"},
        {"03c end\n",
         "\nStart Command Escape Window\n03c [1] \n"
         "Error: Protocol Error - Escape sequence : incomplete trace sequence\nEnd of trace data\n"},
        {"", "End of trace data\n"},
        // Markers, "0x" and capitals, comments; each end ends a run and the
        // next starts afresh.
        {"# a comment\nstart 0x006 loss\n\n pageend 0X3C5 end\t006 end\n# no tokens after the end\n",
         "Start of trace data\nTiming Gap\n006 [1] \nLoss of trace data detected or reported\n"
         "End of trace data page\n3c5 [2] \nStandard Timing Packet|BITS=0xc5\nEnd of trace data\n"
         "Timing Gap\n006 [1] \nEnd of trace data\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const QxTesting::ProgramRun run = RunDump("events", c.input);
        // A protocol error inside the trace is a result, not a failure of the program: the cut-off
        // 03c sequence is reported in the output, with status 0 and an empty error stream.
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, "");
    }
}

// In a page line the first number is the kind: 1 for the start, 3 for a sync page, 4 for a loss
// and 5 for the end. The second is the sync point's ID, or 255 on pages that have none. Even empty
// input gives the end page.
TEST(Q8xTraceDump, PagesPrintsEverySyncPageOfEachRun)
{
    // Printed twice in the first case, since one sync point closes page 6 as its endsync and opens
    // page 7 as its startsync. In the opcodes 207 carries the ID 7 and 210 the address 0x10.
    const std::string pcSync7 = "PC Sync Point|ID=7|PC=0x10|PCSTR=on|TSTR=off|VBR=0|VTM=0";
    const struct {
        std::string input;
        std::string output;
    } cases[] = {
        // Branch bits before PC sync 7 go to page 6, which the sync ends.
        {"1b5 08a 200 207 210\n",
         "page\t3\t6\t0\t1\nendsync\t" + pcSync7 + "\nbranch\tRelative Branch|BITS=0xb5\n"
         "page\t3\t7\t1\t1\nstartsync\t" + pcSync7 + "\npage\t5\t255\t0\t1\n"},
        // Starting syncs in the order PC, memory reference, timing, then the
        // lists; the markers' pages. Page 5 goes on past the end of the data
        // page: the loss puts its gaps in it.
        {"start 080 205 082 205 00f 3c5 pageend loss end\n",
         "page\t1\t255\t0\t1\npage\t4\t255\t0\t1\npage\t3\t5\t4\t1\n"
         "startsync\tMemory Reference Sync Point|ID=5\nstartsync\tTiming Sync Point|ID=5\n"
         "memref\tPeriodic Data Sync\nmemref\tMemory Reference Trace Gap(Loss of trace data)|LDR=0|STR=0\n"
         "timing\tStandard Timing Packet|BITS=0xc5\ntiming\tTiming Gap(Loss of trace data)\n"
         "page\t5\t255\t0\t1\n"},
        // Each end ends a run; what a stream sent after its last sync point
        // does not reach the next run.
        {"08a 200 207 210 1b5 end 08a 200 209 210 end\n",
         "page\t3\t7\t1\t1\nstartsync\t" + pcSync7 + "\npage\t5\t255\t0\t1\n"
         "page\t3\t9\t1\t1\nstartsync\tPC Sync Point|ID=9|PC=0x10|PCSTR=on|TSTR=off|VBR=0|VTM=0\n"
         "page\t5\t255\t0\t1\n"},
        {"", "page\t5\t255\t0\t1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const QxTesting::ProgramRun run = RunDump("pages", c.input);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        // The order of the pages counts too: in the second case the loss page comes out before
        // sync page 5, which still takes in the gaps.
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, "");
    }
}

}  // namespace
