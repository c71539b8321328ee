// TetherLib.so loaded by name on board A's simulated part, over each link:
// halt, run and step from the access log, a program in flash stopped at a
// breakpoint and stepped on, the breakpoint table, register transfers and
// their poll, and a halt that finds the sticky error flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "on_the_part.h"

namespace {

using TetherLibTesting::CountStarting;
using TetherLibTesting::Lines;
using Core = TetherLibTesting::OnEveryLink;

constexpr uint32_t kPc = 15;
constexpr uint32_t kSram = 0x20000000;

class CoreOnThePart : public Core {
protected:
    // Code poked raw.
    void Program(uint32_t address, const std::vector<uint8_t>& code) const
    {
        ASSERT_EQ(0, SimTarget_Poke(target_, address, code.data(), static_cast<uint32_t>(code.size())));
    }

    uint32_t Register(int32_t number) const
    {
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadCoreRegister(number, &value)) << "register " << number;
        return value;
    }

    // Halted, as the library's flag says.
    bool Halted() const
    {
        uint32_t dhcsr = 0;
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugGetCoreState(&dhcsr));
        return (dhcsr & 2) != 0;
    }
};

TEST_P(CoreOnThePart, HaltsRunsAndStepsWithTheAccessesItTakes)
{
    Program(kSram, {0xFE, 0xE7});  // b .
    uint32_t dhcsr = 0;
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugGetCoreState(&dhcsr));
    EXPECT_EQ(0x00030003u, dhcsr) << "halted at power-on";
    EXPECT_EQ(Lines{"R4 e000edf0 00030003"}, TargetLog());
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugHaltCore());
    EXPECT_TRUE(TargetLog().empty()) << "halted already";

    // Trace and the reset vector catch on, halt and step cleared, then the
    // poll for an instruction retired and the state.
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugStartCore());
    const Lines start = {"R4 e000edfc 00000000", "W4 e000edfc 01000001", "R4 e000edf0 00030003",
                         "W4 e000edf0 a05f0001", "R4 e000edf0 01010001", "R4 e000edf0 01010001"};
    EXPECT_EQ(start, TargetLog());
    EXPECT_EQ(0, SimTarget_IsHalted(target_));
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugStartCore());
    EXPECT_EQ(TETHER_STATUS_NOT_HALTED, tether_.DebugStepCore());
    uint32_t value = 0;
    EXPECT_EQ(TETHER_STATUS_NOT_HALTED, tether_.DebugReadCoreRegister(0, &value));
    EXPECT_TRUE(TargetLog().empty()) << "running: nothing to do";
    EXPECT_EQ(TETHER_STATUS_NOT_HALTED, tether_.DebugWriteCoreRegister(0, 1));
    EXPECT_EQ(Lines{"R4 e000edf0 01010001"}, TargetLog()) << "a register write looks first";

    // Debugging off (the other bits kept), then debugging and the halt at
    // once; the poll for any of them.
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugHaltCore());
    const Lines halt = {"R4 e000edf0 01010001", "R4 e000edf0 01010001", "W4 e000edf0 a05f0000",
                        "R4 e000edf0 01010000", "W4 e000edf0 a05f0003", "R4 e000edf0 01030003",
                        "R4 e000edf0 00030003"};
    EXPECT_EQ(halt, TargetLog());
    EXPECT_EQ(1, SimTarget_IsHalted(target_));

    // Halt cleared, step set; the poll for S_HALT.
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugStepCore());
    const Lines step = {"R4 e000edf0 00030003", "W4 e000edf0 a05f0005", "R4 e000edf0 01030007",
                        "R4 e000edf0 00030007"};
    EXPECT_EQ(step, TargetLog());
    EXPECT_EQ(kSram, SimTarget_GetCoreRegister(target_, kPc)) << "b . stepped onto itself";
}

TEST_P(CoreOnThePart, StopsAtABreakpointAndStepsOnFromIt)
{
    // movs r0, #0; adds r0, #1; b back to the adds: in flash, from 0.
    Program(0, {0x00, 0x20, 0x01, 0x30, 0xFD, 0xE7});
    ASSERT_TRUE(Halted());
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugWriteCoreRegister(kPc, 0));
    TargetLog();
    // The adds at 2: the upper halfword of the word at 0.
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugSetBreakpoint(2));
    EXPECT_EQ(Lines{"W4 e0002008 80000001"}, TargetLog());

    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugStartCore());
    EXPECT_TRUE(Halted());
    EXPECT_EQ(2u, Register(kPc));
    EXPECT_EQ(0u, Register(0));

    TargetLog();
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugClearBreakpoint(2));
    EXPECT_EQ(Lines{"W4 e0002008 00000000"}, TargetLog());
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugStepCore());
    EXPECT_EQ(4u, Register(kPc));
    EXPECT_EQ(1u, Register(0));

    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugSetBreakpoint(2));
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugStartCore());
    EXPECT_TRUE(Halted());
    EXPECT_EQ(2u, Register(kPc));
    EXPECT_EQ(1u, Register(0));
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClearBreakpoint(2));
}

TEST_P(CoreOnThePart, KeepsSixBreakpointsInTheLowestFreeSlots)
{
    struct Row {
        const char* what;
        bool set;  // else cleared
        uint32_t address;
        uint32_t status;
        const char* write;  // null: no access
    };
    const std::vector<Row> rows = {
        {"bit 1 clear: the lower halfword", true, 0x100, TETHER_STATUS_OK, "W4 e0002008 40000101"},
        {"the same address again", true, 0x100, TETHER_STATUS_OK, "W4 e000200c 40000101"},
        {"bit 1 set: the upper halfword", true, 0x102, TETHER_STATUS_OK, "W4 e0002010 80000101"},
        {"the address bits 28:2 alone", true, 0x1FFFFFFE, TETHER_STATUS_OK, "W4 e0002014 9ffffffd"},
        {"the fifth", true, 0x200, TETHER_STATUS_OK, "W4 e0002018 40000201"},
        {"the sixth", true, 0x204, TETHER_STATUS_OK, "W4 e000201c 40000205"},
        {"a seventh", true, 0x208, TETHER_STATUS_NO_COMPARATOR, nullptr},
        {"the lowest slot of a duplicate", false, 0x100, TETHER_STATUS_OK, "W4 e0002008 00000000"},
        {"the lowest free slot", true, 0x10A, TETHER_STATUS_OK, "W4 e0002008 80000109"},
        {"the duplicate's other slot", false, 0x100, TETHER_STATUS_OK, "W4 e000200c 00000000"},
        {"an address no longer set", false, 0x100, TETHER_STATUS_NO_COMPARATOR, nullptr},
        {"an address never set", false, 0x300, TETHER_STATUS_NO_COMPARATOR, nullptr},
        {"0, never set, though free slots hold 0", false, 0, TETHER_STATUS_NO_COMPARATOR, nullptr},
        {"SRAM: outside the code region", true, kSram + 0x100, TETHER_STATUS_BAD_ARGUMENT, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.status, row.set ? tether_.DebugSetBreakpoint(row.address) : tether_.DebugClearBreakpoint(row.address));
        EXPECT_EQ(row.write != nullptr ? Lines{row.write} : Lines{}, TargetLog());
    }
    for (const uint32_t address : {0x10Au, 0x102u, 0x1FFFFFFEu, 0x200u, 0x204u}) {
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugClearBreakpoint(address));
    }
    EXPECT_EQ(TETHER_STATUS_NO_COMPARATOR, tether_.DebugClearBreakpoint(0x204)) << "all free again";
}

TEST_P(CoreOnThePart, WaitsForTheRegisterTransferAThousandReadsMore)
{
    ASSERT_TRUE(Halted());
    TargetLog();
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugWriteCoreRegister(3, 0xCAFE0003));
    EXPECT_EQ(0xCAFE0003u, SimTarget_GetCoreRegister(target_, 3));
    const Lines write = {"R4 e000edf0 00030003", "W4 e000edf8 cafe0003", "W4 e000edf4 00010003",
                         "R4 e000edf0 00030003"};
    EXPECT_EQ(write, TargetLog());

    // Ready at the last read of the poll, then never.
    ASSERT_EQ(0, SimTarget_SetOption(target_, "regrdy-delay", 1000));
    EXPECT_EQ(0xCAFE0003u, Register(3));
    Lines log = TargetLog();
    EXPECT_EQ(1001u, CountStarting(log, "R4 e000edf0"));
    EXPECT_EQ("R4 e000edf8 cafe0003", log.back());
    ASSERT_EQ(0, SimTarget_SetOption(target_, "regrdy-delay", 0xFFFFFFFF));
    uint32_t value = 0;
    EXPECT_EQ(TETHER_STATUS_TIMEOUT, tether_.DebugReadCoreRegister(3, &value));
    log = TargetLog();
    EXPECT_EQ(1001u, CountStarting(log, "R4 e000edf0"));
    EXPECT_EQ(1002u, log.size()) << "no DCRDR read after the time-out";
    EXPECT_EQ(TETHER_STATUS_TIMEOUT, tether_.DebugWriteCoreRegister(3, 0));
    TargetLog();

    // Register numbers are DCRSR's 7 bits: another would set its write bit.
    for (const int32_t number : {-1, 0x80, 0x10003}) {
        EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugReadCoreRegister(number, &value)) << number;
        EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugWriteCoreRegister(number, 0)) << number;
    }
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugReadCoreRegister(0, nullptr));
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugGetCoreState(nullptr));
    EXPECT_TRUE(TargetLog().empty());

    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugGetCoreState(&value));
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugHaltCore());
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugStartCore());
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugStepCore());
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugReadCoreRegister(0, &value));
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugWriteCoreRegister(0, 0));
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugSetBreakpoint(0x100));
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugClearBreakpoint(0x100));
}

INSTANTIATE_TEST_SUITE_P(EachLinkAndCheckMode, CoreOnThePart, TetherLibTesting::kEveryLink,
                         [](const auto& info) { return TetherLibTesting::NameOf(info.param); });

// Over SWD without checks, whose transfers the part counts for an
// injected acknowledgement.
class SwdCore : public ::testing::Test, protected TetherLibTesting::OnThePart {
protected:
    void SetUp() override
    {
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, TETHER_MODE_SWD, 0));
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugInitEx(0, 0));
    }
    void TearDown() override { tether_.DebugClose(); }
};

TEST_F(SwdCore, AHaltThatFindsTheStickyErrorClearsItAndGivesSeven)
{
    // DHCSR unreachable: the state reads fail, each cleaned up after (SELECT,
    // TAR, CSW, DRW, RDBUFF, CTRL/STAT, ABORT); the halt request fails too
    // (SELECT, TAR, CSW, DRW, CTRL/STAT), and its ABORT is refused, so the
    // flag is still set when the halt looks.
    constexpr uint32_t kFailedRead = 7;
    constexpr uint32_t kFailedWriteToItsAbort = 5;
    const uint8_t loop[] = {0xFE, 0xE7};  // b .
    ASSERT_EQ(0, SimTarget_Poke(target_, kSram, loop, sizeof loop));
    ASSERT_EQ(0, SimTarget_BusWrite(target_, 0xE000EDF0, 4, 0xA05F0001));
    SimTarget_SetBusError(target_, 0xE000EDF0, 0xE000EDF3);
    TargetLog();
    SimTarget_InjectAck(target_, SIM_TARGET_ACK_WAIT, 2 * kFailedRead + kFailedWriteToItsAbort, 1);
    EXPECT_EQ(TETHER_STATUS_ACCESS_FAULT, tether_.DebugHaltCore());
    EXPECT_EQ(0, SimTarget_IsHalted(target_));
    // The 7 of the check, before any poll.
    const Lines tried = {"R4 e000edf0 00000000 !", "R4 e000edf0 00000000 !", "W4 e000edf0 a05f0003 !"};
    EXPECT_EQ(tried, TargetLog());

    SimTarget_SetBusError(target_, 1, 0);
    uint32_t value = 0;
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugReadMem(kSram, &value, TETHER_ACCESS_WORD)) << "clean after the 7";
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugHaltCore());
    EXPECT_EQ(1, SimTarget_IsHalted(target_));
}

}  // namespace
