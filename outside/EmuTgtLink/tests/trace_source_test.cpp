// The trace sources of the simulation: an ETMv4 trace unit, its registers
// and the trace of its core's run into a router that captures; the A32 runs
// the core makes of its program; and the messages masters write through the
// STM's stimulus ports.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "EmuTgtLinkModels.h"
#include "emu_tgt_link_simulation/arm_trace_encoders.h"
#include "emu_tgt_link_simulation/stp_nibble_writer.h"
#include "trace_source_fixture.h"

namespace {

using namespace EmuTgtLinkTesting;
using TraceSourceTesting::kRouterBase;
using TraceSourceTesting::kRouterCtrl;

// These repeat the names the fixture builds from "SourceBoard", so a change of the board's name in
// the constructor below has to be made here as well.
constexpr const char* kDap = "SourceBoard/CsDap_0";
constexpr const char* kCore = "SourceBoard/Core_0";
constexpr uint64_t kEtmBase = 0x90440000;
constexpr uint64_t kStmBase = 0x9D200000;
// The ports start at 0x9D200000 + 0x800000 = 0x9DA00000, above the STM's own registers.
constexpr uint32_t kStimulusOffset = 0x800000;

constexpr uint32_t kTrcPrgCtlr = 0x004;
constexpr uint32_t kTrcStatR = 0x00C;
constexpr uint32_t kTrcOsLar = 0x300;
constexpr uint32_t kTrcOsLsr = 0x304;
constexpr uint32_t kTrcIdr0 = 0x1E0;
constexpr uint32_t kTrcLar = 0xFB0;
constexpr uint32_t kTrcLsr = 0xFB4;

class TraceSources : public TraceSourceTesting::TraceSourceBoard {
protected:
    TraceSources() : TraceSourceBoard("SourceBoard", 1) {}
};

// The ETMv4 trace of a run from the address: the branches taken or not.
std::vector<uint8_t> Etmv4Run(uint32_t start, const std::vector<bool>& branches)
{
    EmuTgtLinkSimulation::Etmv4Encoder trace;
    // The encoder calls follow the order of the stream: synchronisation, trace info, trace on,
    // then the start address with its context. The atoms count from that address, so it has to
    // come before them.
    trace.Async().TraceInfo(false).TraceOn().AddressWithContext32(start, false);
    for (const bool taken : branches) {
        trace.Atom(taken);
    }
    std::vector<uint8_t> bytes = trace.Bytes();
    // Rounds up to whole words with zeros, since Captured returns nothing smaller: 13 bytes become
    // 16, and 16 stay 16.
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    return bytes;
}

TEST_F(TraceSources, AnEtmv4UnitHasTheRegistersItsDriverUses)
{
    // Placed directly and not with TraceUnit, as the registers are tested without a core or a
    // router behind them.
    const PlacedModel etm(kDap, "etmv4", 1, kEtmBase);
    ASSERT_TRUE(etm.Placed());
    // Each step writes a register (or none) and reads one.
    constexpr uint32_t kNone = ~0u;
    // The order matters, as each step starts from the state the last one left. The third step
    // locks the software lock again, and the OS lock and enable writes after it still take effect
    // through the port.
    const struct {
        uint32_t written;
        uint32_t value;
        uint32_t read;
        uint32_t reads;
        const char* what;
    } steps[] = {
        {kNone, 0, kTrcLsr, 3, "the software lock is locked"},
        {kTrcLar, 0xC5ACCE55, kTrcLsr, 1, "the key opens it"},
        {kTrcLar, 0, kTrcLsr, 3, "anything else locks it"},
        {kNone, 0, kTrcOsLsr, 2, "the OS lock is locked"},
        {kTrcOsLar, 0, kTrcOsLsr, 0, "0 opens it"},
        {kTrcOsLar, 1, kTrcOsLsr, 2, "1 locks it"},
        {kTrcIdr0, 0, kTrcIdr0, 0x28000EA1, "identification is read-only"},
        {kNone, 0, kTrcStatR, 2, "idle while disabled"},
        {kTrcPrgCtlr, 1, kTrcStatR, 0, "not idle while enabled"},
    };
    for (const auto& step : steps) {
        if (step.written != kNone) {
            ASSERT_EQ(Write(kEtmBase + step.written, step.value), 0) << step.what;
        }
        uint32_t value = 0;
        ASSERT_EQ(Read(kEtmBase + step.read, value), 0) << step.what;
        EXPECT_EQ(value, step.reads) << step.what;
    }
}

// Shows both conditions for a trace: the router has to be capturing already, and the enable bit
// has to go from 0 to 1.
TEST_F(TraceSources, AnEnabledEtmv4UnitSendsItsCoresRunToItsRouterWhileTheRouterCaptures)
{
    const auto etm = TraceUnit("etmv4", kEtmBase);
    // ADD r0, r0, #1; CMP r0, #4; BNE back; NOP; B to itself.
    LoadProgram(0x1000, {0xE2800001, 0xE3500004, 0x1AFFFFFC, 0xE320F000, 0xEAFFFFFE});

    ASSERT_EQ(Write(kEtmBase + kTrcPrgCtlr, 1), 0);
    EXPECT_TRUE(Captured().empty()) << "the router was not capturing";
    // Without this the unit would still be enabled, and the next write of 1 would be no change and
    // start no run.
    ASSERT_EQ(Write(kEtmBase + kTrcPrgCtlr, 0), 0);

    ASSERT_EQ(Write(kRouterBase + kRouterCtrl, 1), 0);
    ASSERT_EQ(Write(kEtmBase + kTrcPrgCtlr, 1), 0);
    // R0 starts at 0 and the loop compares it with 4, so the branch back is taken at 1, 2 and 3
    // and falls through at 4. The branch to itself adds one last taken atom and ends the run.
    EXPECT_EQ(Captured(), Etmv4Run(0x1000, {true, true, true, false, true}));
    ASSERT_EQ(Write(kEtmBase + kTrcPrgCtlr, 1), 0);
    EXPECT_EQ(Captured().size(), Etmv4Run(0x1000, {true, true, true, false, true}).size())
        << "a write that leaves the unit enabled starts no run";
}

TEST_F(TraceSources, AnEtmv3UnitTracesItsCoresRunOnceItsProgrammingBitClears)
{
    constexpr uint64_t kEtm = 0x9D01C000;
    // With strict=1 a read of a word the unit does not have fails with a bus error, which the last
    // check of this test relies on.
    const auto etm = TraceUnit("etmv3", kEtm, "strict=1");
    // Sixteen rounds of a count down: more E atoms than one header holds.
    LoadProgram(0x3000, {0xE3A01011, 0xE2511001, 0x1AFFFFFD, 0xEAFFFFFE});
    ASSERT_EQ(Write(kRouterBase + kRouterCtrl, 1), 0);
    uint32_t status = 0;
    ASSERT_EQ(Read(kEtm + 0x010, status), 0);
    EXPECT_EQ(status & 0x2, 0x2u) << "ETMSR shows programming";
    // Bit 10 of the control word is the programming bit, and ETMSR shows it as bit 1. While it is
    // set the unit does not trace, so a run begins when it clears and not on an enable bit as with
    // the ETMv4.
    ASSERT_EQ(Write(kEtm + 0x000, 0x400), 0) << "still programming: no run";
    EXPECT_TRUE(Captured().empty());

    ASSERT_EQ(Write(kEtm + 0x000, 0), 0);
    ASSERT_EQ(Read(kEtm + 0x010, status), 0);
    EXPECT_EQ(status & 0x2, 0u);
    EmuTgtLinkSimulation::Etmv3Encoder expected;
    // R1 starts at 0x11 = 17, and SUBS leaves it nonzero 16 times, so there are 16 E atoms, an N
    // and the E of the branch to itself. A header holds at most 15 E atoms: 15 go in the first,
    // the 16th shares one with the N, and the last E follows alone.
    expected.Async().ISync(0x3000, false).Atoms(15, false).Atoms(1, true).Atoms(1, false);
    std::vector<uint8_t> bytes = expected.Bytes();
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    EXPECT_EQ(Captured(), bytes);
    ASSERT_EQ(Read(kEtm + 0x1E4, status), 0);
    EXPECT_EQ(status, 0x4114F253u) << "ETMIDR";
    EXPECT_EQ(Read(kEtm + 0x1F0, status), kEmuTgtLinkBusError) << "ETMv3 has no TRCIDR4";
}

TEST_F(TraceSources, AnEtmv3UnitsConfigurationStuckStatusAndRegistersByName)
{
    constexpr uint64_t kEtm = 0x9D01C000;
    constexpr uint32_t kConfiguration = 0x00012011;  // a pair, a data comparator, a counter, a sequencer
    const PlacedModel etm(kDap, "etmv3", 1, kEtm, ModelParameterText({{"config", kConfiguration}}));
    ASSERT_TRUE(etm.Placed());
    // One past the largest 32-bit word. The other base keeps an overlap with the unit already
    // placed from being the reason for the refusal.
    EXPECT_EQ(PlaceModel(kDap, "etmv3", 1, kEtm + 0x1000, "config=0x100000000"), -1) << "a word";
    uint32_t word = 0;
    ASSERT_EQ(Read(kEtm + 0x004, word), 0);
    EXPECT_EQ(word, kConfiguration);
    ASSERT_EQ(Write(kEtm + 0x004, 0), 0);
    ASSERT_EQ(Read(kEtm + 0x004, word), 0);
    EXPECT_EQ(word, kConfiguration) << "ETMCCR is read-only";

    const std::string name = kCore;
    // Gives the unit's registers to the core under the host's names. The name goes in as plain
    // bytes without a terminator, and the refused name on the next line leaves this attachment in
    // force, since the lookups below still reach the unit.
    ASSERT_TRUE(WriteModelData(etm.Id(), "attachByName", {name.begin(), name.end()}));
    EXPECT_FALSE(WriteModelData(etm.Id(), "attachByName", {'N', 'o', 'b', 'o', 'd', 'y'}));
    // A failed lookup is recorded and gives id 0, so the test goes on to the register access with
    // that id.
    const auto byName = [this](const char* reg) {
        uint32_t id = 0;
        EXPECT_EQ(core->GetRegisterId(reg, &id), 0) << reg;
        return id;
    };
    // A write by name reaches the unit's word; the status follows it, read
    // by name or through the port.
    ASSERT_EQ(core->WriteRegister(byName("ETM_CONTROL"), 0), 0);
    ASSERT_EQ(core->ReadRegister(byName("ETM_STATUS"), &word), 0);
    EXPECT_EQ(word & 0x2, 0u);
    ASSERT_EQ(Write(kEtm + 0x000, 0x400), 0);
    ASSERT_EQ(core->ReadRegister(byName("ETM_STATUS"), &word), 0);
    EXPECT_EQ(word & 0x2, 0x2u);
    // The host counts comparators from 1 and the words run four bytes apart from 0x040, so number
    // 16 lies at 0x040 + 15 * 4 = 0x07C.
    ASSERT_EQ(core->WriteRegister(byName("ETM_ADDR_CMP16"), 0x1234), 0);
    ASSERT_EQ(Read(kEtm + 0x07C, word), 0);
    EXPECT_EQ(word, 0x1234u) << "ETMACVR16";
    ASSERT_EQ(core->ReadRegister(byName("ETM_CONFIG"), &word), 0);
    EXPECT_EQ(word, kConfiguration);
    // 0x0E0 is where a ninth data comparator would lie if the words simply ran on from 0x0C0. The
    // 0x55 put there would show up if the name were mapped to it; a 0 shows that it is not.
    ASSERT_TRUE(EmuTgtLinkTesting::Poke(kDap, 1, kEtm + 0x0E0, 0x55));
    ASSERT_EQ(core->ReadRegister(byName("ETM_DATA_CMP9"), &word), 0);
    EXPECT_EQ(word, 0u) << "the host's ninth data comparator is none of the unit's words";

    // The control word still holds 0x400 from above, so the programming bit is set at the moment
    // the status sticks.
    ASSERT_TRUE(etm.SetValue("statusStuck", 1));
    EXPECT_EQ(etm.Value("statusStuck"), 1u);
    EXPECT_FALSE(etm.SetValue("statusStuck", 2));
    ASSERT_EQ(Write(kEtm + 0x000, 0), 0);
    ASSERT_EQ(Read(kEtm + 0x010, word), 0);
    EXPECT_EQ(word & 0x2, 0x2u) << "the stuck status keeps its programming bit";
    // Control is written again after the release, so this shows that the status follows the next
    // control write; whether the release alone would clear the bit is not tested.
    ASSERT_TRUE(etm.SetValue("statusStuck", 0));
    ASSERT_EQ(Write(kEtm + 0x000, 0), 0);
    ASSERT_EQ(Read(kEtm + 0x010, word), 0);
    EXPECT_EQ(word & 0x2, 0u);
}

TEST_F(TraceSources, TheCoreRunsTheInstructionsItKnowsAndStepsOverTheOthers)
{
    const auto etm = TraceUnit("etmv4", kEtmBase);
    ASSERT_EQ(Write(kRouterBase + kRouterCtrl, 1), 0);
    // A branch with offset 0 lands two words on, as the A32 PC reads 8 ahead, and so skips exactly
    // one word. Every program ends in a branch to itself, which ends the run, so words left from a
    // longer earlier program are never reached.
    const struct {
        const char* what;
        std::vector<uint32_t> program;
        uint32_t r0;
        // Only branches leave atoms. In the last row CMP r0, #0 sets the carry, ADC makes r1 = 0 +
        // 0 + 1 = 1, and BEQ is taken; with the carry lost, r1 would be 0 and the first atom
        // false.
        std::vector<bool> branches;
    } runs[] = {
        // MOV r1, #2; SUBS r1, r1, #1; BNE back; B to itself.
        {"a count down with SUBS", {0xE3A01002, 0xE2511001, 0x1AFFFFFD, 0xEAFFFFFE}, 0, {true, false, true}},
        // CMP r0, #5; BGT over the next; an unknown word; B to itself.
        {"a signed comparison", {0xE3500005, 0xCA000000, 0xE1A00000, 0xEAFFFFFE}, 7, {true, true}},
        {"the same, not taken", {0xE3500005, 0xCA000000, 0xE1A00000, 0xEAFFFFFE}, 3, {false, true}},
        // BL forward to B to itself.
        {"a branch with link", {0xEB000000, 0xE1A00000, 0xEAFFFFFE}, 0, {true, true}},
        // TST r0, #4; BNE over the next; an unknown word; B to itself.
        {"a bit set, tested with TST", {0xE3100004, 0x1A000000, 0xE1A00000, 0xEAFFFFFE}, 4, {true, true}},
        {"the bit clear", {0xE3100004, 0x1A000000, 0xE1A00000, 0xEAFFFFFE}, 3, {false, true}},
        // MOV r1, #0x0F; ORR r1, r1, #0xF0; ANDS r2, r1, #0x80; BEQ over.
        {"ORR, then ANDS", {0xE3A0100F, 0xE38110F0, 0xE2112080, 0x0A000000, 0xE1A00000, 0xEAFFFFFE}, 0, {false, true}},
        // CMP r0, #0 sets the carry; ADC r1, r0, #0; CMP r1, #1; BEQ over.
        {"the carry into ADC", {0xE3500000, 0xE2A01000, 0xE3510001, 0x0A000000, 0xE1A00000, 0xEAFFFFFE}, 0,
         {true, true}},
    };
    for (const auto& run : runs) {
        // Empties the buffer and keeps the router capturing, so Captured holds this run alone.
        ASSERT_EQ(Write(kRouterBase + kRouterCtrl, 0x5), 0) << "the buffer emptied";
        LoadProgram(0x2000, run.program, run.r0);
        ASSERT_EQ(Write(kEtmBase + kTrcPrgCtlr, 1), 0);
        EXPECT_EQ(Captured(), Etmv4Run(0x2000, run.branches)) << run.what;
        // Leaves the unit disabled so that the next round's write of 1 starts a run again.
        ASSERT_EQ(Write(kEtmBase + kTrcPrgCtlr, 0), 0);
    }
}

TEST_F(TraceSources, TheVectorDspTransmitterIsClaimedAndSendsItsCoresLoopWhenItsExportIsEnabled)
{
    constexpr uint64_t kTransmitter = 0x91402000;
    const auto transmitter = TraceUnit("q9-transmitter", kTransmitter, "strict=1");
    // Only the PC is set and no program is loaded: the transmitter sends a loop of its own for the
    // core and does not depend on instructions in memory.
    ASSERT_TRUE(SetRegister(kCore, "PC", 0x1000));
    uint32_t value = 0;
    ASSERT_EQ(Read(kTransmitter + 0x00, value), 0);
    EXPECT_EQ(value, 0x62010000u) << "its module id";
    // The word does not store what is written: a claim goes in as 1 and reads back as 2.
    ASSERT_EQ(Write(kTransmitter + 0x04, 1), 0);
    ASSERT_EQ(Read(kTransmitter + 0x04, value), 0);
    EXPECT_EQ(value, 0x2u) << "a claim makes it the debugger's";
    EXPECT_EQ(Read(kTransmitter + 0x10, value), kEmuTgtLinkBusError) << "a word it does not have";

    ASSERT_EQ(Write(kRouterBase + kRouterCtrl, 1), 0);
    // The router was started first, as a run is sent at the moment of enabling. The flush bit
    // clears itself, so 0x5 reads back as 0x1.
    ASSERT_EQ(Write(kTransmitter + 0x24, 0x1 | 0x4), 0) << "export enabled, with a flush";
    ASSERT_EQ(Read(kTransmitter + 0x24, value), 0);
    EXPECT_EQ(value, 0x1u) << "the flush completes at once";
    const std::vector<uint8_t> run = Captured();
    // An alignment sequence first: two idle opcodes and 0x03F, ten bits
    // each, least significant first: bits 20 to 29.
    ASSERT_GT(run.size(), 16u);
    EXPECT_EQ(run[0] | run[1], 0);
    // The six ones of 0x03F take bits 20 to 25. Bits 20 to 23 are the upper half of byte 2, giving
    // 0xF0, and bits 24 and 25 give 0x03 in byte 3, whose top two bits already belong to the next
    // opcode and are masked off.
    EXPECT_EQ(run[2], 0xF0);
    EXPECT_EQ(run[3] & 0x3F, 0x03);
    ASSERT_EQ(Write(kTransmitter + 0x24, 0x1), 0);
    EXPECT_EQ(Captured().size(), run.size()) << "a write that leaves the export enabled starts no run";
}

TEST_F(TraceSources, MastersWriteMessagesThroughTheStimulusPorts)
{
    // No core is traced here, so the STM is placed directly and only its sink is set. The offset
    // is passed in decimal, as std::to_string writes it.
    const PlacedModel stm(kDap, "stm500", 1, kStmBase, "stimulusOffset=" + std::to_string(kStimulusOffset));
    ASSERT_TRUE(stm.SetValue("traceSink", static_cast<uint64_t>(router->Id())));
    // Each master has 0x10000 bytes and each channel 0x100 within them: master 0x41, channel 2 is
    // at 0x9DA00000 + 0x410000 + 0x200 = 0x9DE10200. A write there ends the message with a
    // timestamp, while one at + 0x18 adds plain data.
    const auto port = [](uint32_t master, uint32_t channel, bool ends) {
        return kStmBase + kStimulusOffset + master * 0x10000 + channel * 0x100 + (ends ? 0x00 : 0x18);
    };
    ASSERT_EQ(Write(kRouterBase + kRouterCtrl, 1), 0);
    // This value is dropped and not held back: once the trace is on, the expected stream has no
    // 0x99 in it.
    ASSERT_EQ(Write(port(0x41, 2, true), 0x99), 0);
    EXPECT_TRUE(Captured().empty()) << "nothing leaves the STM before its trace is on";

    ASSERT_EQ(Write(kStmBase + 0xE80, 1), 0) << "STMTCSR.EN";
    ASSERT_EQ(Write(port(0x41, 2, false), 0x12), 0);
    // The write succeeds at + 0x1C, but 0x77 is missing from the expected stream.
    ASSERT_EQ(Write(port(0x41, 2, false) + 4, 0x77), 0) << "a port's other words take nothing";
    ASSERT_EQ(Write(port(0x41, 2, true), 0x34), 0);
    EmuTgtLinkSimulation::StpNibbleWriter expected;
    expected.Sync().Version(3).Master8(0x41).Channel8(2);
    expected.Data(1, 0x12, EmuTgtLinkSimulation::StpNibbleWriter::DataForm::kPlain);
    // The timestamp is the STM's first, 0x10, so neither the write before the trace was on nor the
    // ignored one moved the clock.
    expected.Data(1, 0x34, EmuTgtLinkSimulation::StpNibbleWriter::DataForm::kTimestamp).Timestamp(4, 0x10);
    while (expected.nibbles().size() % 8 != 0) {
        expected.Nibble(0);
    }
    EXPECT_EQ(Captured(), expected.Packed());
}

}  // namespace
