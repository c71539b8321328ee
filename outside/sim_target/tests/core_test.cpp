// The simulated part's core through its C controls and its debug registers
// on the bus: the Thumb-16 instructions and their flags, halting, running
// and stepping through DHCSR, register transfers and S_REGRDY, the
// breakpoint unit, the halts it cannot go on from and the run model.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "SimTarget.h"
#include "a_part.h"
#include "stand_in_support/call_log.h"

namespace {

using Lines = std::vector<std::string>;
using Registers = std::vector<std::pair<uint32_t, uint32_t>>;

constexpr uint32_t kDfsr = 0xE000ED30;
constexpr uint32_t kDhcsr = 0xE000EDF0;
constexpr uint32_t kDcrsr = 0xE000EDF4;
constexpr uint32_t kDcrdr = 0xE000EDF8;
constexpr uint32_t kFpCtrl = 0xE0002000;
constexpr uint32_t kFpComp0 = 0xE0002008;
// DHCSR takes a write only with this key in its upper halfword, so each control value below is
// ORed with it: kKey | 1 runs with debugging enabled, kKey | 3 halts, kKey | 5 steps.
constexpr uint32_t kKey = 0xA05F0000;
constexpr uint32_t kSram = 0x20000000;
constexpr uint32_t kPc = 15;
constexpr uint32_t kXpsr = 16;
// xPSR's flags.
constexpr uint32_t kN = 8u << 28;
constexpr uint32_t kZ = 4u << 28;
constexpr uint32_t kC = 2u << 28;
constexpr uint32_t kV = 1u << 28;

class Core : public SimTargetTesting::APart {
protected:
    Core() : APart("sim_target_core") {}

    // Halfwords from the address on.
    void Program(uint32_t address, const std::vector<uint16_t>& code) const
    {
        // The low byte goes first, as a little-endian fetch expects: 0x2080 is stored as 80 20.
        // The raw poke leaves no line in the access log and also reaches flash, which ignores bus
        // writes. A failed ASSERT here ends only this helper and not the test that called it.
        std::vector<uint8_t> bytes;
        for (const uint16_t halfword : code) {
            bytes.push_back(static_cast<uint8_t>(halfword));
            bytes.push_back(static_cast<uint8_t>(halfword >> 8));
        }
        ASSERT_EQ(0, SimTarget_Poke(target_, address, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }

    // This asks the C control and not DCRSR, so it works on a running core too and costs no bus
    // access, which could itself run instructions.
    uint32_t Reg(uint32_t selector) const { return SimTarget_GetCoreRegister(target_, selector); }

    Lines CoreLines() const
    {
        Lines lines;
        for (const std::string& line : StandInSupport::LogLines([this](char* buffer, uint32_t capacity) {
                 return SimTarget_AccessLog(target_, buffer, capacity);
             })) {
            // The core's own reports begin with '!'. A failed bus access carries its '!' at the
            // end of the line and is therefore left out.
            if (line[0] == '!') {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

TEST_F(Core, ExecutesItsInstructionsWithTheirFlags)
{
    // Only the registers listed in after are compared, so a row with several instructions names
    // just the results that matter to it. Registers missing from before keep their reset values.
    struct Row {
        const char* what;
        std::vector<uint16_t> code;
        uint32_t steps;
        Registers before;  // xPSR among them (selector 16): its flags
        Registers after;   // xPSR: NZCV alone
    };
    // Branches and literals count from the instruction's address plus 4. In the branch row beq at
    // 0 goes to 4 and skips 0x2001, bne at 4 falls through, b at 6 goes to 10 and skips 0x2002,
    // and movs r1, #3 leaves PC at 12 after four steps. The literal load reads 0x20000000 + 4 + 4,
    // the fifth halfword, so 0x5678 and 0x1234 make 0x12345678. Subtractions set C when nothing is
    // borrowed: 10 - 3 gives C, 1 - 2 gives N without it.
    const std::vector<Row> rows = {
        {"movs r0, #0x80", {0x2080}, 1, {}, {{0, 0x80}, {kXpsr, 0}}},
        {"movs r1, #0: Z", {0x2100}, 1, {{1, 5}}, {{1, 0}, {kXpsr, kZ}}},
        {"adds r0, #1 past the top: Z C", {0x3001}, 1, {{0, 0xFFFFFFFF}}, {{0, 0}, {kXpsr, kZ | kC}}},
        {"subs r0, #1 below zero: N", {0x3801}, 1, {{0, 0}}, {{0, 0xFFFFFFFF}, {kXpsr, kN}}},
        {"cmp r0, #5: Z C", {0x2805}, 1, {{0, 5}}, {{0, 5}, {kXpsr, kZ | kC}}},
        {"adds r2, r0, r1: N V", {0x1842}, 1, {{0, 0x7FFFFFFF}, {1, 1}}, {{2, 0x80000000}, {kXpsr, kN | kV}}},
        {"subs r2, r0, #3: C", {0x1EC2}, 1, {{0, 10}}, {{2, 7}, {kXpsr, kC}}},
        {"lsls r1, r0, #4: C", {0x0101}, 1, {{0, 0x10000001}}, {{1, 0x10}, {kXpsr, kC}}},
        {"lsrs r1, r0, #1: C", {0x0841}, 1, {{0, 3}}, {{1, 1}, {kXpsr, kC}}},
        {"asrs r1, r0, #32: N C", {0x1001}, 1, {{0, 0x80000000}}, {{1, 0xFFFFFFFF}, {kXpsr, kN | kC}}},
        {"ands r0, r1; eors r2, r0; orrs r1, r3; bics r2, r3",
         {0x4008, 0x4042, 0x4319, 0x439A},
         4,
         {{0, 0xF0}, {1, 0x3C}, {2, 0x0F}, {3, 0x100}},
         {{0, 0x30}, {1, 0x13C}, {2, 0x3F}}},
        {"mvns r0, r1: N", {0x43C8}, 1, {{1, 0x0F}}, {{0, 0xFFFFFFF0}, {kXpsr, kN}}},
        {"tst r0, r1: Z, nothing written", {0x4208}, 1, {{0, 0xF0}, {1, 0x0F}}, {{0, 0xF0}, {kXpsr, kZ}}},
        {"cmp r0, r1: N", {0x4288}, 1, {{0, 1}, {1, 2}}, {{0, 1}, {kXpsr, kN}}},
        {"cmn r0, r1: Z C", {0x42C8}, 1, {{0, 1}, {1, 0xFFFFFFFF}}, {{0, 1}, {kXpsr, kZ | kC}}},
        {"negs r0, r1: N", {0x4248}, 1, {{1, 5}}, {{0, 0xFFFFFFFB}, {kXpsr, kN}}},
        {"adcs r0, r1 with C", {0x4148}, 1, {{0, 2}, {1, 3}, {kXpsr, kC}}, {{0, 6}, {kXpsr, 0}}},
        {"sbcs r0, r1 without C", {0x4188}, 1, {{0, 7}, {1, 3}}, {{0, 3}, {kXpsr, kC}}},
        {"muls r0, r1", {0x4348}, 1, {{0, 6}, {1, 7}}, {{0, 42}, {kXpsr, 0}}},
        {"mov r8, r0; add r0, r9; cmp r8, r0: flags from cmp alone",
         {0x4680, 0x4448, 0x4580},
         3,
         {{0, 1}, {9, 2}},
         {{8, 1}, {0, 3}, {kXpsr, kN}}},
        {"ldr r0, [pc, #4] from the aligned PC", {0x4801, 0xBF00, 0xBF00, 0xBF00, 0x5678, 0x1234}, 1, {},
         {{0, 0x12345678}, {kPc, kSram + 2}}},
        {"str, ldr, strb, ldrb, strh, ldrh at immediates",
         {0x6048, 0x684A, 0x7248, 0x7A4B, 0x80C8, 0x88CC},
         6,
         {{0, 0xA1B2C3D4}, {1, kSram + 0x100}},
         {{2, 0xA1B2C3D4}, {3, 0xD4}, {4, 0xC3D4}}},
        {"str, ldr, strb, ldrb, strh, ldrh at registers",
         {0x5088, 0x588D, 0x54C8, 0x5CCC, 0x5288, 0x5A8E},
         6,
         {{0, 0x11223344}, {1, kSram + 0x200}, {2, 4}, {3, 8}},
         {{5, 0x11223344}, {4, 0x44}, {6, 0x3344}}},
        {"beq taken, bne not, b", {0xD000, 0x2001, 0xD100, 0xE000, 0x2002, 0x2103}, 4, {{kXpsr, kZ}},
         {{0, 0}, {1, 3}, {kPc, kSram + 12}}},
        {"mov pc, r0 drops the Thumb bit", {0x4687}, 1, {{0, kSram + 0x41}}, {{kPc, kSram + 0x40}}},
        {"nop", {0xBF00}, 1, {}, {{kPc, kSram + 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The row before leaves the core running. The reset halts it again with PC at the start of
        // SRAM, and the rows rely on that because none of them sets PC.
        SimTarget_Reset(target_);
        Program(kSram, row.code);
        // The rows write xPSR as bare flags, without the Thumb bit that it shows at power-on.
        for (const auto& [selector, value] : row.before) {
            ASSERT_EQ(0, SimTarget_SetCoreRegister(target_, selector, value));
        }
        // Setting C_DEBUGEN with C_HALT clear lets the core go. From here on the test uses only C
        // controls, because a bus access to a running core may run further instructions and spoil
        // the exact step count.
        Write(kDhcsr, kKey | 1);
        SimTarget_Advance(target_, row.steps);
        EXPECT_EQ(0, SimTarget_IsHalted(target_));
        for (const auto& [selector, value] : row.after) {
            // The mask keeps bits 31:28, as xPSR holds the Thumb bit as well.
            const uint32_t got = selector == kXpsr ? Reg(kXpsr) & 0xF0000000 : Reg(selector);
            EXPECT_EQ(value, got) << "register " << selector;
        }
    }
}

TEST_F(Core, HaltsRunsAndStepsThroughDhcsr)
{
    // Power-on: halted with debugging enabled, S_REGRDY.
    EXPECT_EQ(0x00030003u, Read(kDhcsr));
    // Without a reset through the vector table the part starts at the beginning of SRAM, with SP
    // at the end of its 64 KiB.
    EXPECT_EQ(kSram, Reg(kPc));
    EXPECT_EQ(0x20010000u, Reg(13));
    // Bit 24 is the Thumb bit; all flags are clear.
    EXPECT_EQ(0x01000000u, Reg(kXpsr));
    EXPECT_EQ(1, SimTarget_IsHalted(target_));

    // adds r0, #1; b back to it.
    Program(kSram, {0x3001, 0xE7FD});
    // With a rate of 0 the bus accesses below run nothing, so the counts come from Advance alone:
    // 10 instructions are 5 rounds of the two-instruction loop, which leaves 5 in R0.
    ASSERT_EQ(0, SimTarget_SetOption(target_, "run-rate", 0));
    // First no key at all, then a wrong one.
    Write(kDhcsr, 1);
    Write(kDhcsr, 0x12340001);
    EXPECT_EQ(1, SimTarget_IsHalted(target_)) << "no key: ignored";
    Write(kDhcsr, kKey | 1);
    EXPECT_EQ(0, SimTarget_IsHalted(target_));
    SimTarget_Advance(target_, 10);
    EXPECT_EQ(5u, Reg(0));
    // Bit 24 is S_RETIRE_ST and bit 16 S_REGRDY. S_HALT, bit 17, is gone, and only C_DEBUGEN
    // remains of the control bits.
    EXPECT_EQ(0x01010001u, Read(kDhcsr)) << "running, an instruction retired";
    EXPECT_EQ(0x00010001u, Read(kDhcsr)) << "S_RETIRE_ST cleared by the read";
    Write(kDhcsr, kKey | 2);
    EXPECT_EQ(0, SimTarget_IsHalted(target_)) << "C_HALT without C_DEBUGEN";

    Write(kDhcsr, kKey | 3);
    EXPECT_EQ(1, SimTarget_IsHalted(target_));
    EXPECT_EQ(1u, Read(kDfsr)) << "HALTED";
    // DFSR's bits are cleared by writing ones to them. Clearing HALTED here lets the step below
    // show that it sets the bit anew.
    Write(kDfsr, 1);
    EXPECT_EQ(0u, Read(kDfsr));
    const uint32_t pc = Reg(kPc);
    // C_STEP with C_HALT clear. Of the 10 instructions offered the core takes one.
    Write(kDhcsr, kKey | 5);
    SimTarget_Advance(target_, 10);
    EXPECT_EQ(1, SimTarget_IsHalted(target_)) << "one instruction, then halted";
    // The loop has two instructions at different addresses, so a single step moves PC wherever in
    // the loop it starts.
    EXPECT_NE(pc, Reg(kPc));
    // Bit 1 reads as set although 5 was written: the halt after the step sets C_HALT itself.
    EXPECT_EQ(0x01030007u, Read(kDhcsr));
    EXPECT_EQ(1u, Read(kDfsr));

    // The run model: run-rate instructions before every bus access.
    ASSERT_EQ(0, SimTarget_SetOption(target_, "run-rate", 1024));
    // The core is still halted from the step, so the counter and PC can be set before it runs
    // again.
    SimTarget_SetCoreRegister(target_, 0, 0);
    SimTarget_SetCoreRegister(target_, kPc, kSram);
    // The core is halted when this write arrives, so the write runs no instructions. The read
    // after it is the first access to run any: 1024 instructions, half of them adds, give 512.
    Write(kDhcsr, kKey | 1);
    Read(0x20000100);
    EXPECT_EQ(512u, Reg(0));
    // Writes drive the core just as reads do, which brings another 512 rounds.
    EXPECT_EQ(0, SimTarget_BusWrite(target_, 0x20000100, 4, 0));
    EXPECT_EQ(1024u, Reg(0));
}

TEST_F(Core, TransfersRegistersWhileHaltedAndShowsWhenReady)
{
    Write(kDcrdr, 0xCAFE0001);
    // Writing DCRSR starts the transfer, so DCRDR must hold the value before it. Bit 16 selects a
    // write to the register and the low bits name it, here R3.
    Write(kDcrsr, 0x10000 | 3);
    EXPECT_EQ(0xCAFE0001u, Reg(3));
    // With bit 16 clear the transfer goes the other way, and the value waits in DCRDR.
    Write(kDcrsr, 13);
    EXPECT_EQ(0x00030003u, Read(kDhcsr) & 0x00030003);
    EXPECT_EQ(0x20010000u, Read(kDcrdr));
    Write(kDcrsr, 17);
    EXPECT_EQ(0x20010000u, Read(kDcrdr)) << "MSP is SP";
    Write(kDcrsr, 19);
    // The transfer replaces SP's value from the one before, so a selector that has nothing to show
    // gives 0 and not stale data.
    EXPECT_EQ(0u, Read(kDcrdr));
    // Selector 21 is refused, while 95, the last of the floating-point registers S0 to S31 that
    // start at 64, is stored and read back.
    EXPECT_EQ(-1, SimTarget_SetCoreRegister(target_, 21, 1));
    EXPECT_EQ(0, SimTarget_SetCoreRegister(target_, 95, 7));
    EXPECT_EQ(7u, Reg(95));

    // S_REGRDY after regrdy-delay DHCSR reads; never for 0xFFFFFFFF.
    ASSERT_EQ(0, SimTarget_SetOption(target_, "regrdy-delay", 2));
    Write(kDcrsr, 0);
    // With a delay of 2 the first two reads after the transfer show the bit clear and the third
    // shows it set.
    EXPECT_EQ(0u, Read(kDhcsr) & 0x10000);
    EXPECT_EQ(0u, Read(kDhcsr) & 0x10000);
    EXPECT_EQ(0x10000u, Read(kDhcsr) & 0x10000);
    ASSERT_EQ(0, SimTarget_SetOption(target_, "regrdy-delay", 0xFFFFFFFF));
    Write(kDcrsr, 0);
    // The loop can only sample "never": 50 reads go far past the delay of 2 used above. ASSERT
    // ends it at the first wrong read.
    for (int read = 0; read < 50; ++read) {
        ASSERT_EQ(0u, Read(kDhcsr) & 0x10000);
    }

    // Running: no transfer. Only words reach the registers.
    SimTarget_Reset(target_);
    // A branch to itself keeps the core running at one address, whatever number of instructions
    // the bus accesses below bring.
    Program(kSram, {0xE7FE});
    Write(kDhcsr, kKey | 1);
    Write(kDcrdr, 9);
    Write(kDcrsr, 0x10000);
    // A transfer that went through would have left 9 here.
    EXPECT_EQ(0u, Reg(0));
    uint32_t value = 0;
    // A halfword read and a byte write are both answered as bus errors, although the addresses lie
    // in a debug register.
    EXPECT_EQ(1, SimTarget_BusRead(target_, kDhcsr, 2, &value));
    EXPECT_EQ(1, SimTarget_BusWrite(target_, kDhcsr + 1, 1, 0));
}

TEST_F(Core, StopsAtBreakpointsInTheCodeRegionOnly)
{
    // movs r0, #0; adds r0, #1; b back to the adds; in flash.
    Program(0, {0x2000, 0x3001, 0xE7FD});
    // At power-on PC points into SRAM, so it has to be moved to the code in flash.
    SimTarget_SetCoreRegister(target_, kPc, 0);
    // FP_CTRL gives the number of code comparators in bits 7:4 and of literal ones in bits 11:8,
    // hence 0x260.
    EXPECT_EQ(0x260u, Read(kFpCtrl)) << "six code comparators, two literal ones, off";
    // Bit 0 enables the comparator, bits 28:2 hold the word address 0, and 10 in bits 31:30 picks
    // the upper halfword. The breakpoint is therefore on address 2, the adds.
    Write(kFpComp0, 0x80000001);
    Write(kFpCtrl, 1);
    EXPECT_EQ(0x260u, Read(kFpCtrl)) << "ENABLE only with KEY";
    Write(kDhcsr, kKey | 1);
    SimTarget_Advance(target_, 5);
    EXPECT_EQ(0, SimTarget_IsHalted(target_)) << "the unit off";

    Write(kDhcsr, kKey | 3);
    // KEY is bit 1 and ENABLE bit 0. KEY does not read back, so the register shows 0x261.
    Write(kFpCtrl, 3);
    EXPECT_EQ(0x261u, Read(kFpCtrl));
    SimTarget_SetCoreRegister(target_, kPc, 0);
    // The halt just made has set HALTED. Clearing all flags first makes the 2 read below stand for
    // the breakpoint alone.
    Write(kDfsr, 0xF);
    Write(kDhcsr, kKey | 1);
    SimTarget_Advance(target_, 5);
    EXPECT_EQ(1, SimTarget_IsHalted(target_));
    EXPECT_EQ(2u, Reg(kPc)) << "before the adds (the upper halfword)";
    // The earlier run had counted R0 up, so 0 shows that movs ran and adds did not.
    EXPECT_EQ(0u, Reg(0));
    EXPECT_EQ(2u, Read(kDfsr)) << "BKPT";
    // The first fetch after a resume stops too.
    Write(kDhcsr, kKey | 1);
    SimTarget_Advance(target_, 5);
    // PC has not moved: resuming on an active breakpoint makes no progress. Whoever wants to go on
    // must first disable the comparator or move PC, as the rows below do.
    EXPECT_EQ(2u, Reg(kPc));

    struct Row {
        const char* what;
        uint32_t comparator;  // in FP_COMP0, or FP_COMP6 when literal
        bool literal;
        bool stops;
    };
    // Bits 31:30 choose the match: 01 the lower halfword, 10 the upper, 11 both, 00 a remap.
    // 0x40000005 holds word address 4, and 0x40000000 lacks the enable bit.
    const std::vector<Row> rows = {
        {"the lower halfword", 0x40000001, false, true},
        {"both halfwords", 0xC0000001, false, true},
        {"a remap, no breakpoint", 0x00000001, false, false},
        {"disabled", 0x40000000, false, false},
        {"another word", 0x40000005, false, false},
        {"a literal comparator", 0x40000001, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A row that did not stop leaves the core running, so it is halted before the comparators
        // and PC change.
        Write(kDhcsr, kKey | 3);
        // Both comparators are written in each row, so nothing set by an earlier row can cause a
        // stop. FP_COMP6 lies 6 * 4 = 24 bytes on and is the first literal one, after code
        // comparators 0 to 5.
        Write(kFpComp0, row.literal ? 0 : row.comparator);
        Write(kFpComp0 + 24, row.literal ? row.comparator : 0);
        SimTarget_SetCoreRegister(target_, kPc, 0);
        Write(kDhcsr, kKey | 1);
        SimTarget_Advance(target_, 1);
        // One instruction is enough to tell the cases apart: a stop leaves PC at 0, while the movs
        // carries it to 2.
        EXPECT_EQ(row.stops ? 0u : 2u, Reg(kPc));
    }

    // A breakpoint above the code region never matches: 0x20000000 shares
    // its comparator bits with 0.
    Write(kDhcsr, kKey | 3);
    Write(kFpComp0 + 24, 0);
    // The comparator stores only address bits 28:2, so its value would be the same for 0x20000000
    // as for 0. Both nops must run to bring PC to kSram + 4.
    Write(kFpComp0, 0x40000001);
    Program(kSram, {0xBF00, 0xBF00});
    SimTarget_SetCoreRegister(target_, kPc, kSram);
    Write(kDhcsr, kKey | 1);
    SimTarget_Advance(target_, 2);
    EXPECT_EQ(kSram + 4, Reg(kPc));
}

TEST_F(Core, HaltsWhereItCannotGoOn)
{
    struct Row {
        const char* what;
        std::vector<uint16_t> code;
        uint32_t start;
        const char* line;  // null: none
        uint32_t dfsr;
        uint32_t stop;  // PC when halted
    };
    // A bkpt sets BKPT (2) and logs nothing; the other rows set HALTED (1) and log one line. The
    // nop before bkpt and bx shows that PC stops on the failing instruction and not at the start.
    // The load is ldr r0, [r1], and its line gives the address of the instruction, not the
    // 0x30000000 it tried to read.
    const std::vector<Row> rows = {
        {"bkpt: PC on it", {0xBF00, 0xBE01}, kSram, nullptr, 2, kSram + 2},
        {"bx lr", {0xBF00, 0x4770}, kSram, "! unsupported 4770 at 20000002", 1, kSram + 2},
        {"a 32-bit instruction", {0xF000, 0xF800}, kSram, "! unsupported f000 at 20000000", 1, kSram},
        {"lsls by a register", {0x4080}, kSram, "! unsupported 4080 at 20000000", 1, kSram},
        {"a load outside memory", {0x6808}, kSram, "! bus fault at 20000000", 1, kSram},
        {"a fetch outside memory", {}, 0x30000000, "! fetch fault at 30000000", 1, 0x30000000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The reset also empties the log. The comparison below needs this, since it expects the
        // row's own line and nothing else.
        SimTarget_Reset(target_);
        if (!row.code.empty()) {
            Program(kSram, row.code);
        }
        SimTarget_SetCoreRegister(target_, kPc, row.start);
        // R1 points outside the memory map for the load row; the other rows do not use it.
        SimTarget_SetCoreRegister(target_, 1, 0x30000000);
        Write(kDhcsr, kKey | 1);
        // More instructions than any row needs: once halted, the core ignores the rest, so PC and
        // the single log line stay as they were.
        SimTarget_Advance(target_, 10);
        EXPECT_EQ(1, SimTarget_IsHalted(target_));
        EXPECT_EQ(row.line != nullptr ? Lines{row.line} : Lines{}, CoreLines());
        EXPECT_EQ(row.dfsr, Read(kDfsr));
        EXPECT_EQ(row.stop, Reg(kPc));
    }
}

}  // namespace
