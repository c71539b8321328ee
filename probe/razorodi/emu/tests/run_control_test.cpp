// razorodi_emu.dvr's run control over the debug library's double: the stop
// status and its analysis, steps and runs over each kind of breakpoint, the
// interrupt mask around a step.
#include <gtest/gtest.h>

#include "on_the_double.h"

namespace {

using namespace RazorodiEmuTesting;

// The double executes no code, so each test places the PC and the DHCSR word where a stop should
// be found, then calls run, step or status and compares the journal in order. A run or step makes
// the next KTF_STAT analyse the stop; once reported, the same stop reads as plain halted, 1. The
// other answers seen here are 0 for running, 5 for a lost connection, 6 for a hardware breakpoint
// and 16 for a semihosting call.
constexpr uint32_t kThumb = 1u << 12;

class RunControl : public OnTheDouble {
protected:
    // Sets the double's register behind the driver's back: nothing is journalled and the driver is
    // not told.
    void PcAt(uint32_t pc) const { double_.SetRegister(15, pc); }
};

TEST_F(RunControl, AnalysesEachStopOnce)
{
    PcAt(0x20000300);
    EXPECT_EQ(1, host_.KTF_STAT(nullptr));
    EXPECT_EQ(Lines{"DebugGetCoreState"}, Calls()) << "halted, nothing new";

    // The PC is read before the start because a breakpoint at it would first have to be stepped
    // off.
    ASSERT_EQ(0, host_.KTF_RUN_EX(nullptr, 0, nullptr));
    EXPECT_EQ((Lines{"DebugReadCoreRegister 15", "DebugStartCore"}), Calls());
    // DebugStartCore leaves DHCSR alone in the double, so the test makes the core run, and later
    // halt, by hand.
    double_.SetWord(kDhcsr, kRunning);
    EXPECT_EQ(0, host_.KTF_STAT(nullptr));
    double_.SetWord(kDhcsr, kHalted);
    PcAt(0x20000340);
    EXPECT_EQ(1, host_.KTF_STAT(nullptr));
    // The first status finds the core running and reads nothing more. The second finds a new stop
    // and fetches the PC and the halfword there, which tells a breakpoint instruction from another
    // stop.
    EXPECT_EQ((Lines{"DebugGetCoreState", "DebugGetCoreState", "DebugReadCoreRegister 15",
                     "DebugReadMem 0x20000340 1"}),
              Calls());
    EXPECT_EQ(1, host_.KTF_STAT(nullptr));
    uint32_t pc = 0;
    EXPECT_EQ(0, host_.KTF_READREG(nullptr, 527, &pc));
    EXPECT_EQ(0x20000340u, pc);
    EXPECT_EQ(Lines{"DebugGetCoreState"}, Calls()) << "the stop's PC cached";

    double_.Answer("DebugGetCoreState", 3);
    uint32_t flags = 0;
    EXPECT_EQ(5, host_.KTF_STAT(nullptr));
    EXPECT_EQ("Connection with the target was unexpectedly lost.", host_.ErrorText(&flags));
    EXPECT_EQ(512u, flags);
}

TEST_F(RunControl, MovesPastASemihostingCall)
{
    PcAt(0x20000300);
    // 0xBEAB is the Thumb BKPT 0xAB instruction, which Arm semihosting uses for its calls.
    double_.SetWord(0x20000300, 0xBEAB);
    ASSERT_EQ(0, host_.KTF_STEP(nullptr, 0));
    // The double's step moved the PC on by 2, so it is put back onto the call.
    PcAt(0x20000300);
    EXPECT_EQ(16, host_.KTF_STAT(nullptr));
    EXPECT_EQ(1, host_.KTF_STAT(nullptr));
    uint32_t pc = 0;
    EXPECT_EQ(0, host_.KTF_READREG(nullptr, 527, &pc));
    EXPECT_EQ(0x20000302u, pc);
    // The status writes the PC on by 2, past the BKPT, so that resuming does not halt on it again.
    // The later register read adds no line: the moved PC is answered from the cache.
    EXPECT_EQ((Lines{"DebugReadCoreRegister 15", "DebugStepCore", "DebugGetCoreState", "DebugReadCoreRegister 15",
                     "DebugReadMem 0x20000300 1", "DebugWriteCoreRegister 15 0x20000302", "DebugGetCoreState"}),
              Calls());
}

TEST_F(RunControl, TellsAStopAtAHardwareBreakpoint)
{
    ASSERT_EQ(0, host_.KTF_SETBP_EX(nullptr, 0x400, 1, 0, 0));
    PcAt(0x300);
    ASSERT_EQ(0, host_.KTF_RUN_EX(nullptr, 0, nullptr));
    // DHCSR still says halted, so moving the PC is enough to make the next status see a stop at
    // 0x400.
    PcAt(0x400);
    EXPECT_EQ(6, host_.KTF_STAT(nullptr));
    EXPECT_EQ(1, host_.KTF_WAS_HBP_HIT(nullptr, 0x400));
    EXPECT_EQ(1, host_.KTF_STAT(nullptr));
    Calls();

    // A run from it steps off with the breakpoint lifted first.
    ASSERT_EQ(0, host_.KTF_RUN_EX(nullptr, 0, nullptr));
    // The PC is known from the stop and not read again. The breakpoint is off for exactly one step
    // and is set again before the core starts. 0xa05f000b differs from 0xa05f0003 in bit 3, the
    // interrupt mask, which keeps the step from entering a handler instead of leaving 0x400.
    EXPECT_EQ((Lines{"DebugReadMem 0xe000edf0 2", "DebugWriteMem 0xe000edf0 0xa05f000b 2",
                     "DebugClearBreakpoint 0x400", "DebugStepCore", "DebugSetBreakpoint 0x400",
                     "DebugReadMem 0xe000edf0 2", "DebugWriteMem 0xe000edf0 0xa05f0003 2",
                     "DebugReadCoreRegister 15", "DebugStartCore"}),
              Calls());
}

TEST_F(RunControl, RunsOffASoftwareBreakpointUnlessTheNextInstructionHoldsOne)
{
    // Both halfwords are 0x46C0, so the instruction after the first breakpoint can take one as
    // well.
    double_.SetWord(0x20000500, 0x46C046C0);
    ASSERT_EQ(0, host_.KTF_SETBP_EX(nullptr, 0x20000500, kThumb, 0, 0));
    PcAt(0x20000500);
    Calls();
    ASSERT_EQ(0, host_.KTF_RUN_EX(nullptr, 0, nullptr));
    // The run's PC, then the step's: a stale PC read for a run or step is
    // not cached.
    EXPECT_EQ((Lines{"DebugReadCoreRegister 15", "DebugReadCoreRegister 15", "DebugReadMem 0xe000edf0 2",
                     "DebugWriteMem 0xe000edf0 0xa05f000b 2",
                     "DebugWriteMem 0x20000500 0x46c0 1", "DebugStepCore", "DebugWriteMem 0x20000500 0xbe00 1",
                     "DebugReadMem 0xe000edf0 2", "DebugWriteMem 0xe000edf0 0xa05f0003 2",
                     "DebugReadCoreRegister 15", "DebugStartCore"}),
              Calls());

    ASSERT_EQ(0, host_.KTF_HALT(nullptr, 0));
    ASSERT_EQ(0, host_.KTF_SETBP_EX(nullptr, 0x20000502, kThumb, 0, 0));
    // The step goes from 0x20000500 to 0x20000502, which now holds a breakpoint too. The run must
    // end there, since starting the core would execute past a stop the host asked for.
    PcAt(0x20000500);
    Calls();
    ASSERT_EQ(0, host_.KTF_RUN_EX(nullptr, 0, nullptr));
    // Kept in a variable because Calls() empties the journal, and three checks need the same
    // lines.
    const Lines calls = Calls();
    EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "DebugStartCore"));
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "DebugStepCore"));
    // The last thing done is reading the PC after the step, which is how the second breakpoint is
    // found.
    EXPECT_EQ("DebugReadCoreRegister 15", calls.back());
    EXPECT_EQ(1, host_.KTF_STAT(nullptr)) << "halted at the second one";
}

TEST_F(RunControl, MasksInterruptsForAStepWhenAsked)
{
    PcAt(0x20000600);
    ASSERT_EQ(0, host_.KTF_STEP(nullptr, 0));
    EXPECT_EQ((Lines{"DebugReadCoreRegister 15", "DebugStepCore"}), Calls());
    // Bit 3 of the flags asks for the mask. Without it, and with no breakpoint at the PC, a step
    // is just the PC read and DebugStepCore.
    ASSERT_EQ(0, host_.KTF_STEP(nullptr, 1u << 3));
    EXPECT_EQ((Lines{"DebugReadCoreRegister 15", "DebugReadMem 0xe000edf0 2", "DebugWriteMem 0xe000edf0 0xa05f000b 2",
                     "DebugStepCore", "DebugReadMem 0xe000edf0 2", "DebugWriteMem 0xe000edf0 0xa05f0003 2"}),
              Calls());

    // Not halted: nothing masked.
    double_.SetWord(kDhcsr, kRunning);
    ASSERT_EQ(0, host_.KTF_STEP(nullptr, 1u << 3));
    // DHCSR is read to learn whether the core is halted. It is not, so neither the mask write nor
    // its undoing appears.
    EXPECT_EQ((Lines{"DebugReadCoreRegister 15", "DebugReadMem 0xe000edf0 2", "DebugStepCore"}), Calls());

    // Masked, but the core not yet halted when the step ends: cleared by a
    // later text fetch.
    double_.SetWord(kDhcsr, kHalted);
    double_.Answer("DebugStepCore", 8);
    EXPECT_EQ(-1, host_.KTF_STEP(nullptr, 1u << 3));
    // Compared before the text is fetched, because the fetch itself adds the two lines that clear
    // the mask.
    EXPECT_EQ((Lines{"DebugReadCoreRegister 15", "DebugReadMem 0xe000edf0 2", "DebugWriteMem 0xe000edf0 0xa05f000b 2",
                     "DebugStepCore"}),
              Calls());
    EXPECT_EQ("Target is not halted or failed to halt after step.", host_.ErrorText());
    EXPECT_EQ((Lines{"DebugReadMem 0xe000edf0 2", "DebugWriteMem 0xe000edf0 0xa05f0003 2"}), Calls());
}

TEST_F(RunControl, LiftsAComparatorTheHostProgrammedAroundAStep)
{
    // The sum is 0x60000601: the address, bit 0 to enable the comparator, and bit 30 to match the
    // lower halfword of the word.
    const uint32_t first = 0x20000600u + 0x40000001u;
    const uint32_t other = 0x20000700u + 0x40000001u;
    ASSERT_EQ(0, host_.KTF_WRITEREG(nullptr, 0x64100008, &first));
    ASSERT_EQ(0, host_.KTF_WRITEREG(nullptr, 0x64100008, &other)) << "the first value stays recorded";
    // The sum is 0xa0000701: bit 31 selects the upper halfword of the word at 0x20000700, so this
    // comparator matches 0x20000702.
    const uint32_t upper = 0x20000702u + 0x7FFFFFFFu;
    ASSERT_EQ(0, host_.KTF_WRITEREG(nullptr, 0x6410000C, &upper));
    Calls();

    PcAt(0x20000600);
    ASSERT_EQ(0, host_.KTF_STEP(nullptr, 0));
    // The comparator is zeroed before the step and rewritten after it, with the value recorded
    // first and not the later one. Interrupts are masked around it although the flags are 0.
    EXPECT_EQ((Lines{"DebugReadCoreRegister 15", "DebugReadMem 0xe000edf0 2", "DebugWriteMem 0xe000edf0 0xa05f000b 2",
                     "DebugWriteMem 0xe0002008 0x0 2", "DebugStepCore", "DebugWriteMem 0xe0002008 0x60000601 2",
                     "DebugWriteMem 0xe0002000 0x3 2", "DebugReadMem 0xe000edf0 2",
                     "DebugWriteMem 0xe000edf0 0xa05f0003 2"}),
              Calls());
    PcAt(0x20000700);
    ASSERT_EQ(0, host_.KTF_STEP(nullptr, 0));
    // Neither recorded value matches 0x20000700: the lower-halfword one for it was not recorded,
    // and the other matches two bytes further on.
    EXPECT_EQ((Lines{"DebugReadCoreRegister 15", "DebugStepCore"}), Calls());
    PcAt(0x20000702);
    ASSERT_EQ(0, host_.KTF_STEP(nullptr, 0));
    // The prefix leaves out the write of 0x0 that lifts the comparator, so only the restoring
    // write is compared.
    EXPECT_EQ(Lines{"DebugWriteMem 0xe000200c 0xa0000701 2"}, Calls("DebugWriteMem 0xe000200c 0xa"));

    const uint32_t zero = 0;
    ASSERT_EQ(0, host_.KTF_WRITEREG(nullptr, 0x64100008, &zero));
    PcAt(0x20000600);
    Calls();
    ASSERT_EQ(0, host_.KTF_STEP(nullptr, 0));
    // Writing zero drops the record, and the next step at 0x20000600 is a plain one again.
    EXPECT_EQ((Lines{"DebugReadCoreRegister 15", "DebugStepCore"}), Calls()) << "forgotten";

    // A write that fails is recorded still.
    double_.Answer("DebugWriteMem", 7);
    EXPECT_EQ(-1, host_.KTF_WRITEREG(nullptr, 0x64100008, &first));
    host_.ErrorText();
    PcAt(0x20000600);
    ASSERT_EQ(0, host_.KTF_STEP(nullptr, 0));
    // One lifting write proves the record exists, though the library refused the host's own write.
    EXPECT_EQ(1u, Calls("DebugWriteMem 0xe0002008 0x0 2").size());
}

}  // namespace
