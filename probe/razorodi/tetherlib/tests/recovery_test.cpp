// TetherLib.so loaded by name, the recovery of board A's part: the argument
// checks, the D2XX calls and bit-bang bytes against the call log, the
// switches and the held reset against the wire's events, the extra switch
// of variant 1, and the failing D2XX calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "on_the_part.h"

namespace {

using TetherLibTesting::ByteCount;
using TetherLibTesting::Lines;

// The FT_Write line of the bit-bang bytes of these TMS cycles, TCK low then
// high each, and the tail bytes.
std::string CycleBytes(uint32_t tms, int cycles, int tailBytes)
{
    std::string line = "FT_Write";
    for (int bit = 0; bit < cycles; ++bit) {
        line += ((tms >> bit) & 1) != 0 ? " 8a 8b" : " 82 83";
    }
    for (int tail = 0; tail < tailBytes; ++tail) {
        line += " 8a";
    }
    return line + " = 0";
}

const std::string kLineReset = [] {
    std::string line = "FT_Write";
    for (int cycle = 0; cycle < 50; ++cycle) {
        line += " 8a 8b";
    }
    return line + " 8a = 0";
}();
const std::string kToSwd = CycleBytes(0xE79E, 16, 2);
const std::string kToJtag = CycleBytes(0xE73C, 16, 2);

class Recovery : public ::testing::Test, protected TetherLibTesting::OnThePart {
protected:
    // The call log from the device's open on.
    Lines UnlockCalls() const
    {
        const Lines log = attached_.chip.CallLog();
        const auto open = std::find_if(log.begin(), log.end(),
                                       [](const std::string& line) { return line.rfind("FT_OpenEx", 0) == 0; });
        return Lines(open, log.end());
    }
};

TEST_F(Recovery, RefusesAnOpenLibraryAndBadArgumentsWithoutTouchingTheBoard)
{
    struct Row {
        uint32_t frequencyHz;
        uint32_t index;
        uint32_t deviceClass;
        uint32_t status;
    };
    const std::vector<Row> rows = {
        {90, 0, 3, TETHER_STATUS_BAD_ARGUMENT},      {6000001, 0, 3, TETHER_STATUS_BAD_ARGUMENT},
        {1000000, 8, 3, TETHER_STATUS_BAD_ARGUMENT}, {1000000, 1, 3, TETHER_STATUS_BAD_ARGUMENT},  // one listed
        {1000000, 0, 0, TETHER_STATUS_BAD_ARGUMENT},  // class 0 is not recovered this way
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.frequencyHz) + " " + std::to_string(row.index) + " " +
                     std::to_string(row.deviceClass));
        attached_.chip.ClearCallLog();
        EXPECT_EQ(row.status, tether_.DebugUnlock(row.frequencyHz, 0, row.index, row.deviceClass));
        EXPECT_TRUE(UnlockCalls().empty());
    }
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, TETHER_MODE_SWD, 0));
    attached_.chip.ClearCallLog();
    EXPECT_EQ(TETHER_STATUS_LIBRARY_OPEN, tether_.DebugUnlock(1000000, 0, 0, 3));
    EXPECT_TRUE(attached_.chip.CallLog().empty());
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
}

TEST_F(Recovery, SwitchesFiveRoundsWhileThePartIsHeldInReset)
{
    struct Row {
        uint32_t variant;
        uint32_t deviceClass;
        bool endsInSwd;
    };
    for (const Row& row : {Row{0, 3, false}, Row{1, 4, true}, Row{1, 6, true}, Row{1, 3, false}, Row{0, 6, false}}) {
        SCOPED_TRACE(std::to_string(row.variant) + " " + std::to_string(row.deviceClass));
        attached_.chip.Reset();
        attached_.chip.ClearWireEvents();
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugUnlock(1000000, row.variant, 0, row.deviceClass));

        Lines expected = {"FT_OpenEx QXB0001A 1 = 0", "FT_SetLatencyTimer 2 = 0", "FT_Write 20 = 0",
                          "FT_SetBitMode eb 4 = 0", "FT_SetBaudRate 1000000 = 0"};
        for (int round = 0; round < 5; ++round) {
            expected.insert(expected.end(), {kLineReset, kToSwd, kLineReset, kToJtag});
        }
        expected.push_back(kLineReset);
        if (row.endsInSwd) {
            expected.push_back(kToSwd);
        }
        expected.push_back("FT_Close = 0");
        const Lines calls = UnlockCalls();
        EXPECT_EQ(expected, calls);
        EXPECT_EQ(101u, ByteCount(kLineReset));
        EXPECT_EQ(34u, ByteCount(kToSwd));

        // The reset held from the first byte to the close; each switch after
        // a line reset (the last three high cycles of a switch count in the
        // next one's).
        Lines events = {"nsrst 0", "line-reset 50", "to-swd", "line-reset 53", "to-jtag"};
        for (int round = 1; round < 5; ++round) {
            events.insert(events.end(), {"line-reset 53", "to-swd", "line-reset 53", "to-jtag"});
        }
        events.push_back("line-reset 53");
        if (row.endsInSwd) {
            events.push_back("to-swd");
        }
        events.push_back("nsrst 1");
        EXPECT_EQ(events, attached_.chip.WireEvents());
        EXPECT_EQ(static_cast<uint32_t>(TETHER_KIND_FTDI), tether_.DebugTypeGet());
        uint32_t dhcsr = 0;
        EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugGetCoreState(&dhcsr)) << "left closed";
    }

    // The part opens as before.
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, TETHER_MODE_SWD, 0));
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugInitEx(0, 0));
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
}

TEST_F(Recovery, ClosesTheDeviceAndGivesOneWhenAD2xxCallFails)
{
    struct Row {
        const char* function;
        uint32_t skip;
        std::size_t callsAfterOpen;  // up to the failing one
    };
    const std::vector<Row> rows = {
        {"FT_SetLatencyTimer", 0, 1},
        {"FT_SetBitMode", 0, 3},
        {"FT_SetBaudRate", 0, 4},
        {"FT_Write", 3, 7},  // the third sequence, after the byte 0x20 and two
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        attached_.chip.Reset();
        attached_.chip.FailCall(row.function, row.skip, 1, FT_IO_ERROR);
        EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugUnlock(1000000, 0, 0, 3));
        const Lines calls = UnlockCalls();
        ASSERT_EQ(row.callsAfterOpen + 2, calls.size());
        EXPECT_EQ(" = 4", calls[row.callsAfterOpen].substr(calls[row.callsAfterOpen].size() - 4));
        EXPECT_EQ("FT_Close = 0", calls.back());
    }
    // The device not opened: nothing to close.
    attached_.chip.Reset();
    attached_.chip.FailCall("FT_OpenEx", 0, 1, FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugUnlock(1000000, 0, 0, 3));
    EXPECT_EQ(Lines{"FT_OpenEx QXB0001A 1 = 3"}, UnlockCalls());
}

}  // namespace
