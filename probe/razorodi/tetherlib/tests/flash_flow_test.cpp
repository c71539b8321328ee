// The resets, flash operations and recovery of the library's own code over
// fakes of the two back ends (fake_back_ends.h): the programming loop that
// stops at the chunk whose loader left words, and kinds 1 and 2 handed to
// the GDB back end unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TetherLib.h"
#include "attached_interfaces.h"
#include "debug_library.h"
#include "fake_back_ends.h"
#include "flash.h"
#include "recovery.h"
#include "resets.h"

namespace {

using Lines = std::vector<std::string>;
using TetherLibTesting::GdbBackEnd;
using TetherLibTesting::Kind0Port;

constexpr uint32_t kDhcsr = 0xE000EDF0;
constexpr uint32_t kDfsr = 0xE000ED30;
constexpr uint32_t kDcrdr = 0xE000EDF8;

class FlashFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kind0Port().Reset();
        GdbBackEnd().Reset();
    }
    void TearDown() override { TetherLib::DebugClose(); }

    TetherLibTesting::AttachedInterfaces attached_;
};

std::size_t Count(const Lines& calls, const std::string& call)
{
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

TEST_F(FlashFlow, StopsAtTheChunkWhoseLoaderLeftWords)
{
    struct Row {
        const char* what;
        std::vector<uint32_t> wordsLeft;  // r2 after each run, through DCRDR
        uint32_t status;
        std::size_t chunks;
    };
    const std::vector<Row> rows = {
        {"every word written", {0}, TETHER_STATUS_OK, 3},
        {"words left in the first", {5}, TETHER_STATUS_FAILED, 1},
        {"words left in the second", {0, 5}, TETHER_STATUS_FAILED, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Kind0Port().Reset();
        Kind0Port().memory[0x400FE000] = 0x00030000;
        ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugOpenByIndex(1000000, TETHER_MODE_SWD, 0));
        ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugInitEx(0, 0));
        // Halted with a register ready and an instruction retired; stopped at
        // a breakpoint.
        Kind0Port().memory[kDhcsr] = 0x01030003;
        Kind0Port().memory[kDfsr] = 0x2;
        Kind0Port().readSequences[kDcrdr] = row.wordsLeft;
        Kind0Port().calls.clear();
        const std::vector<uint8_t> bytes(10000, 0x5A);
        EXPECT_EQ(row.status, TetherLib::DebugFlashProgramBlock(0x4000, bytes.data(), 10000));
        const Lines calls = Kind0Port().calls;
        EXPECT_EQ("ReadMem 400fe1a0", calls.at(0));
        EXPECT_EQ("WriteBlock 20000000 40", calls.at(1)) << "the word loader, 64 bytes";
        EXPECT_EQ(row.chunks == 3 ? 2u : row.chunks, Count(calls, "WriteBlock 20000400 1000"));
        EXPECT_EQ(row.chunks == 3 ? 1u : 0u, Count(calls, "WriteBlock 20000400 710")) << "the last 1808 bytes";
        EXPECT_EQ(row.chunks, Count(calls, "WriteMem e000ed30 a")) << "a run each";
        TetherLib::DebugClose();
    }
}

TEST_F(FlashFlow, HandsKindsOneAndTwoToTheGdbBackEnd)
{
    attached_.usb.AddBoard("RZ01");
    GdbBackEnd().status = 0;
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugOpenByIndex(2000000, TETHER_MODE_SWD, 0));
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::DebugInitEx(0, 0));
    GdbBackEnd().calls.clear();
    GdbBackEnd().status = 43;
    uint32_t pageSize = 0;
    const uint8_t bytes[8] = {};
    EXPECT_EQ(43u, TetherLib::DebugCoreReset());
    EXPECT_EQ(43u, TetherLib::DebugSystemReset());
    EXPECT_EQ(43u, TetherLib::DebugHardwareReset());
    EXPECT_EQ(43u, TetherLib::DebugGetDeviceFlashPageSize(&pageSize));
    EXPECT_EQ(1024u, pageSize);
    EXPECT_EQ(43u, TetherLib::DebugFlashEraseBlock(0x400, 1024));
    EXPECT_EQ(43u, TetherLib::DebugFlashProgramBlock(0x800, bytes, 8));
    EXPECT_EQ((Lines{"GDBCoreReset", "GDBSystemReset", "GDBHardwareReset", "GDBGetDeviceFlashPageSize",
                     "GDBEraseBlock 1024 1024", "GDBProgramBlock 2048 8"}),
              GdbBackEnd().calls);
    EXPECT_TRUE(Kind0Port().calls.empty());

    // The recovery of a USB board: closed first, then forwarded with the
    // entry's name, kind and location.
    EXPECT_EQ(TETHER_STATUS_LIBRARY_OPEN, TetherLib::DebugUnlock(1000000, 1, 0, 4));
    TetherLib::DebugClose();
    GdbBackEnd().calls.clear();
    GdbBackEnd().status = 44;
    EXPECT_EQ(44u, TetherLib::DebugUnlock(1000000, 1, 0, 4));
    EXPECT_EQ(Lines{"GDBUnlock 1000000 1 Vodazi USB Razorodi 0 4 2 0"}, GdbBackEnd().calls);
    EXPECT_EQ(static_cast<uint32_t>(TETHER_KIND_USB), TetherLib::DebugTypeGet());
}

}  // namespace
