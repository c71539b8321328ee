// The listing and decoding program that tests and developers compare the
// table with.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"

namespace {

QxTesting::ProgramRun RunTool(const std::string& mode, const std::string& input = "")
{
    return QxTesting::RunProgram(std::string(Q8X_OPCODES_TOOL) + " " + mode, input);
}

TEST(Q8xOpcodes, RowsListsEveryRowByPositionAndKey)
{
    const QxTesting::ProgramRun run = RunTool("rows");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = QxTesting::SplitLines(run.output);
    ASSERT_GE(lines.size(), 16u);
    EXPECT_EQ(lines[0], "1\tBRK\t1\t85\tBNL_K_BRK\t196\tBNL_k\tBK_s19\tk\tbnl_k\tr\t1\t0\t0\t0\t0");
    EXPECT_EQ(lines[7], "3\tBRO\t3\t559\tRET__BRO\t959\tRET_\tX\t\tret_\t\t1\t0\t0\t0\t0");
}

TEST(Q8xOpcodes, ClassifyDecodesEachWordAlone)
{
    const QxTesting::ProgramRun run = RunTool("classify", "0x00000C1E\n9e\n\n0x1F\n0x0\nFFFFFF9E\n");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> expected = {
        "0x00000C1E\t3\t3\tRET__BRO\t2\t0\t1\t0x0\t0",
        "0x0000009E\t2\t4\tB_K_BRKNC\t3\t0\t1\t0x0\t0",
        "0x0000001F\t-\t-\t-\t0\t0\t0\t0x0\t0",
        "0x00000000\tinvalid",
        "0xFFFFFF9E\t2\t4\tB_K_BRKNC\t3\t0\t1\t0xFFFFFFFFFFFFFFFC\t0",
    };
    EXPECT_EQ(QxTesting::SplitLines(run.output), expected);
}

TEST(Q8xOpcodes, PacketDecodesAPacketPerLine)
{
    const QxTesting::ProgramRun run =
        RunTool("packet", "1000 5D 0x1F 19E\n"
                      "2000 1F 0\n"
                      "3000 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F\n");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> expected = {
        "ok\t0x1000\t0x100C\t1\t0x0\t3\t0/0/0/0x0/0/0x1000\t0/0/0/0x0/0/0x1004\t3/0/1/0x1004/0/0x1008",
        "error\tInvalid instruction encoding",
        "error\tToo many instrucitons in execute packet",
    };
    EXPECT_EQ(QxTesting::SplitLines(run.output), expected);
}

TEST(Q8xOpcodes, AccessListsTheMemoryAccessRows)
{
    const QxTesting::ProgramRun run = RunTool("access");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> lines = QxTesting::SplitLines(run.output);
    ASSERT_EQ(lines.size(), 214u);
    EXPECT_EQ(lines.front(), "45\tm\t3\t8\t0\t0\t0\tp");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "539\tk\t3\t128\t0\t1\t0\tp"), lines.end());
    EXPECT_EQ(lines.back(), "862\tw\t2\t64\t0\t1\t1\tp");
}

// A small image of two packets and the start of a third that runs past its end.
TEST(Q8xOpcodes, FetchDecodesPacketsOfAnImage)
{
    QxTesting::TemporaryFolder folder;
    const uint32_t words[] = {
        0x0200040D,  // VLD8B_MD_D2S, unit 1, parallel
        0x00000013,  // STB_RM_ST2SS, unit 2, condition 1 from bits 8-9, parallel
        0x0020084F,  // NOP of 3 cycles, parallel
        0x00000C1E,  // RET__BRO, ends the packet
        0x0000019E,  // B_K_BRKNC, one word past the start of its 64-byte block
        0x0000001F,  // a constant-extension word, parallel: its packet runs past the image
    };
    std::string image;
    for (const uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            image += static_cast<char>(word >> shift);
        }
    }
    QxTesting::WriteFile(folder.Path() / "image.bin", image);
    const QxTesting::ProgramRun run =
        RunTool("fetch '" + (folder / "image.bin") + "' 1000", "1000\n0x1010\n1014\n2000\n");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<std::string> expected = {
        "0\t0x1000\t0x1010\t3\t0x1\t4\t5/0/1/0x0/1/0x0\t4/1/1/0x0/2/0x4\t1/0/3/0x0/0/0x8\t2/0/1/0x0/0/0xC",
        "0\t0x1010\t0x1014\t1\t0x0\t1\t3/0/1/0x1004/0/0x10",
        "129",
        "129",
    };
    EXPECT_EQ(QxTesting::SplitLines(run.output), expected);
}

TEST(Q8xOpcodes, RefusesMalformedInput)
{
    struct Case {
        const char* mode;
        const char* input;
    };
    const Case cases[] = {
        {"classify", "0xG1\n"},
        {"classify", "123456789\n"},
        {"classify", "1 2\n"},
        {"packet", "1000 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1E\n"},
        {"packet", "x 1E\n"},
        {"unknown", ""},
        {"fetch /nonexistent/image 1000", "1000\n"},
        {"fetch", ""},
    };
    for (const Case& c : cases) {
        const QxTesting::ProgramRun run = RunTool(c.mode, c.input);
        EXPECT_NE(run.exitStatus, 0) << c.mode << " " << c.input;
        EXPECT_FALSE(run.errors.empty()) << c.mode << " " << c.input;
    }
}

}  // namespace
