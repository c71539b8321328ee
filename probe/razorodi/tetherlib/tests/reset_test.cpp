// TetherLib.so loaded by name on board A's simulated part, over SWD and
// JTAG: the core and system resets against the access log, the
// register-restoring reset of its five parts, the port-B release, resets
// that never show or never end, and the hardware reset against the D2XX log
// and the wire's events, with the initialisation in full after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "on_the_part.h"

namespace {

using TetherLibTesting::CountStarting;
using TetherLibTesting::Lines;
using TetherLibTesting::PartOption;
using Resets = TetherLibTesting::OnAPartOfItsOwn;

Lines operator+(Lines first, const Lines& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Halted at the reset vector: S_RESET_ST at the first read only; the reset
// cause acknowledged, the state read.
const Lines kResetSeenAndOver = {"R4 e000edf0 02030003", "R4 e000edf0 00030003", "W4 400fe0f0 00000001",
                                 "R4 e000edf0 00030003"};
const Lines kSystemResetStart = {"W4 e000edf0 a05f0003", "W4 e000edfc 01000001"};
const Lines kPortBRelease = {"W4 400fe06c 00000000", "R4 400fe108 00000002", "W4 40005200 00000080",
                             "W4 400fe048 00000002", "W4 400fe048 00000000"};

TEST_P(Resets, ResetTheCoreOrTheSystemAsTheAccessLogShows)
{
    struct Row {
        const char* what;
        std::vector<PartOption> part;
        bool portBClocked;
        bool system;  // else the core
        Lines log;
    };
    const std::vector<Row> rows = {
        {"the core", {}, false, false, Lines{"W4 e000edfc 01000001", "W4 e000ed0c 05fa0001"} + kResetSeenAndOver},
        {"the system of class 3", {}, false, true,
         kSystemResetStart + Lines{"W4 e000ed0c 05fa0004"} + kResetSeenAndOver},
        {"class 4, whose alternate word is no register-restoring part's",
         {{"did0", 0x00040000}, {"did0-alt", 0x10040206}},
         false,
         true,
         kSystemResetStart + Lines{"R4 400fe800 10040206", "W4 e000ed0c 05fa0004"} + kResetSeenAndOver},
        {"class 0, port B released first",
         {{"did0", 0x00000000}},
         true,
         true,
         kSystemResetStart + kPortBRelease + Lines{"W4 e000ed0c 05fa0004"} + kResetSeenAndOver},
        {"class 1, its port B not clocked",
         {{"did0", 0x00010000}},
         false,
         true,
         kSystemResetStart + Lines{"W4 400fe06c 00000000", "R4 400fe108 00000000", "W4 e000ed0c 05fa0004"} +
             kResetSeenAndOver},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SimTarget_Reset(target_);
        OpenPart(row.part);
        // A vector table: SP and the entry.
        const uint8_t vectors[] = {0x00, 0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x00};
        ASSERT_EQ(0, SimTarget_Poke(target_, 0, vectors, sizeof vectors));
        if (row.portBClocked) {
            ASSERT_EQ(0, SimTarget_BusWrite(target_, 0x400FE108, 4, 2));
        }
        ASSERT_EQ(0, SimTarget_BusWrite(target_, 0x400FE100, 4, 0x40));
        TargetLog();
        EXPECT_EQ(TETHER_STATUS_OK, row.system ? tether_.DebugSystemReset() : tether_.DebugCoreReset());
        EXPECT_EQ(row.log, TargetLog());
        EXPECT_EQ(0x100u, SimTarget_GetCoreRegister(target_, 15)) << "at the reset vector";
        EXPECT_EQ(0x20008000u, SimTarget_GetCoreRegister(target_, 13));
        EXPECT_EQ(1, SimTarget_IsHalted(target_));
        uint32_t kept = 0;
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugReadMem(0x400FE100, &kept, TETHER_ACCESS_WORD));
        EXPECT_EQ(row.system ? 0u : 0x40u, kept) << "the system control reset with the system only";
        tether_.DebugClose();
    }
}

TEST_P(Resets, RestoreTheRegistersByHandForTheirFiveParts)
{
    // Each access and its value on a part whose words read 0 to begin with.
    const Lines restoring = {
        "R4 400fe070 00000000", "W4 400fe070 00004000", "W4 400fe048 00010000", "W4 400fe040 00030000",
        "R4 400fe060 00000000", "W4 400fe060 00000800", "R4 400fe070 00004000", "W4 400fe070 00004800",
        "W4 400fe060 078e3ad0", "W4 400fe070 07806810", "W4 400fe060 078e3ad1", "W4 400fe100 00000040",
        "W4 400fe110 00000040", "W4 400fe120 00000040", "W4 400fe144 07800000", "W4 400fe030 00000000",
        "W4 400fe054 00000000", "W4 400fe06c 00000000", "W4 400fe07c 00000000", "W4 400fe104 00000000",
        "W4 400fe108 00000000", "W4 400fe114 00000000", "W4 400fe118 00000000", "W4 400fe124 00000000",
        "W4 400fe128 00000000", "W4 400fe150 00000000", "W4 400fe170 00000000", "W4 400fe040 ffffffff",
        "W4 400fe044 ffffffff", "W4 400fe048 ffffffff", "W4 400fe040 00000000", "W4 400fe044 00000000",
        "W4 400fe048 00000000", "W4 400fe058 ffffffff", "R4 400fd008 00000000", "R4 400fd020 00000000",
        "W4 400fd000 00000000", "W4 400fd010 00000000", "W4 400fd030 00000000", "W4 400fd014 ffffffff",
        "R4 e000edf0 00030003", "W4 e000ed0c 05fa0001"};
    for (const uint32_t part : {0x10040203u, 0x10060001u, 0x10040205u, 0x10040204u, 0x10060002u}) {
        SCOPED_TRACE(part);
        SimTarget_Reset(target_);
        OpenPart({{"did0", part & 0x00FF0000}, {"did0-alt", part}});
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugSystemReset());
        const Lines log = TargetLog();
        ASSERT_GE(log.size(), 3u);
        char alternate[32];
        std::snprintf(alternate, sizeof alternate, "R4 400fe800 %08x", part);
        EXPECT_EQ(alternate, log[2]);
        // From the first restoring access on: the steps, then the reset's
        // end as for any reset.
        const auto first = std::find(log.begin(), log.end(), restoring.front());
        ASSERT_NE(log.end(), first);
        EXPECT_EQ(restoring + kResetSeenAndOver, Lines(first, log.end()));
        EXPECT_EQ(0u, CountStarting(log, "W4 e000ed0c 05fa0004")) << "no system reset request";
        tether_.DebugClose();
    }
}

TEST_P(Resets, GiveFourForAResetThatNeverShowsOrNeverEnds)
{
    struct Row {
        uint32_t resetReads;
        bool system;
    };
    for (const Row& row : {Row{0, false}, Row{0xFFFFFFFF, false}, Row{0, true}, Row{0xFFFFFFFF, true}}) {
        SCOPED_TRACE(std::to_string(row.resetReads) + (row.system ? " system" : " core"));
        SimTarget_Reset(target_);
        OpenPart({{"reset-reads", row.resetReads}});
        EXPECT_EQ(TETHER_STATUS_TIMEOUT, row.system ? tether_.DebugSystemReset() : tether_.DebugCoreReset());
        const Lines log = TargetLog();
        // Never shown: the first read and 1000 more; never ended: one read
        // that shows it and 1000 that wait.
        EXPECT_EQ(1001u, CountStarting(log, "R4 e000edf0"));
        EXPECT_EQ(0u, CountStarting(log, "W4 400fe0f0")) << "no reset cause acknowledged";
        tether_.DebugClose();
    }
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugCoreReset());
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugSystemReset());
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugHardwareReset());
}

TEST_P(Resets, PulseTheResetLineAndLeaveThePartToBeInitialisedAgain)
{
    OpenPart();
    ASSERT_EQ(0, SimTarget_BusWrite(target_, 0x400FE100, 4, 0x40));
    TargetLog();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugHardwareReset());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
    EXPECT_TRUE(TargetLog().empty()) << "class 3: no port-B release";
    if (Swd()) {
        // The line driven twice; the SWD board has no reset line of its own.
        EXPECT_EQ((Lines{"FT_Write 80 08 cb = 0", "FT_Write 80 08 cb = 0"}), attached_.chip.CallLog());
        EXPECT_TRUE(attached_.chip.WireEvents().empty());
    } else {
        // GPIO pin 2, nSRST, low and high again.
        EXPECT_EQ((Lines{"FT_Write 80 88 eb = 0", "FT_Write 80 a8 eb = 0"}), attached_.chip.CallLog());
        EXPECT_EQ((Lines{"nsrst 0", "nsrst 1"}), attached_.chip.WireEvents());
        uint32_t word = 0;
        ASSERT_EQ(0, SimTarget_BusRead(target_, 0x400FE100, 4, &word));
        EXPECT_EQ(0u, word) << "the part's system reset";
    }
    // Uninitialised: the next initialisation runs in full.
    TargetLog();
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugInitEx(0, 0));
    EXPECT_EQ(1u, CountStarting(TargetLog(), "R4 400fe000"));
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugInitEx(0, 0));
    EXPECT_TRUE(TargetLog().empty()) << "initialised again";

    // Not initialised: 3.
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, GetParam().mode, 0));
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugHardwareReset());
}

INSTANTIATE_TEST_SUITE_P(SwdAndJtag, Resets, TetherLibTesting::kBothLinks,
                         [](const auto& info) { return TetherLibTesting::NameOf(info.param); });

// A JTAG board whose USB link is lost under the reset line's pulse.
TEST(JtagHardwareReset, GivesThreeAndClosesWhenTheKitLosesTheLink)
{
    class Part : public TetherLibTesting::OnThePart {
    public:
        void Run()
        {
            ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, TETHER_MODE_JTAG, 0));
            ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugInitEx(0, 0));
            attached_.chip.FailCall("FT_Write", 0, 1, FT_IO_ERROR);
            EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugHardwareReset());
            uint32_t dhcsr = 0;
            EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugGetCoreState(&dhcsr)) << "closed";
            EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
        }
    };
    Part().Run();
}

}  // namespace
