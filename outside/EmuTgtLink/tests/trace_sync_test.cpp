// The trace units' periodic synchronisation, as their registers set it: the
// ETMv4, ETMv3 and PTM units' streams read by OpenCSD's packet processor,
// the STM-500's STP version 2 stream and the vector-DSP transmitter's sync
// points found in the bytes; and how far the cores run for their
// instruction budget.
#include <gtest/gtest.h>

#include <opencsd/c_api/ocsd_c_api_types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLink.h"
#include "EmuTgtLinkModels.h"
#include "arm_trace_testing/opencsd_tree.h"
#include "trace_source_fixture.h"

namespace {

using namespace EmuTgtLinkTesting;
using ArmTraceTesting::OpencsdTree;
using ArmTraceTesting::Protocol;
using TraceSourceTesting::kRouterBase;
using TraceSourceTesting::kRouterCtrl;

constexpr uint64_t kUnitBase = 0x90440000;
constexpr uint64_t kStmBase = 0x9D200000;
constexpr uint32_t kStimulusOffset = 0x800000;
// 64 Ki words, (2 << 7) << 8: every stream of these tests whole.
constexpr uint32_t kRouterRamSizeCode = 7;

// ADD r0, r0, #1; TST r0, #2; BEQ back; B back: a round is one taken
// branch or a passed and a taken one, as bit 1 of the count says, for as
// long as the budget lets it run.
constexpr uint32_t kLoop = 0x4000;
const std::vector<uint32_t> kLoopWords = {0xE2800001, 0xE3100002, 0x0AFFFFFC, 0xEAFFFFFB};

class TraceSync : public TraceSourceTesting::TraceSourceBoard {
protected:
    TraceSync() : TraceSourceBoard("SyncBoard", kRouterRamSizeCode) {}

    void SetUp() override
    {
        TraceSourceBoard::SetUp();
        ASSERT_EQ(Write(kRouterBase + kRouterCtrl, 1), 0) << "the router captures";
    }

    // A trace unit of that kind tracing the core, which is stopped at the
    // loop with r0 clear, for that many instructions.
    std::unique_ptr<PlacedModel> LoopTracedBy(const char* kind, uint64_t budget)
    {
        std::unique_ptr<PlacedModel> unit = TraceUnit(kind, kUnitBase);
        LoadProgram(kLoop, kLoopWords);
        EXPECT_TRUE(SetInstructionBudget(Core(), budget));
        return unit;
    }
};

// Where the synchronisations begin, as the packets show them, and what
// follows each. Fails the test at a packet the processor marks bad.
std::vector<uint64_t> SyncOffsets(Protocol protocol, const std::vector<uint8_t>& bytes, const char* sync,
                                  const std::vector<std::string>& following)
{
    OpencsdTree tree(protocol, false, OCSD_CREATE_FLG_PACKET_PROC);
    const std::vector<OpencsdTree::Packet> packets = tree.Packets(bytes);
    std::vector<uint64_t> offsets;
    for (std::size_t index = 0; index < packets.size(); ++index) {
        const std::string& name = packets[index].name;
        EXPECT_EQ(name.find("BAD"), std::string::npos) << name << " at " << packets[index].offset;
        // The zeros that fill the last word are no synchronisation.
        if (name != sync || packets[index].offset + 4 >= bytes.size()) {
            continue;
        }
        offsets.push_back(packets[index].offset);
        // The first also says that trace is on.
        std::size_t next = index + 1;
        for (const std::string& expected : following) {
            next += next < packets.size() && packets[next].name == "I_TRACE_ON" && offsets.size() == 1 ? 1 : 0;
            const bool follows = next < packets.size() && packets[next++].name == expected;
            EXPECT_TRUE(follows) << expected << " after the synchronisation at " << packets[index].offset;
        }
    }
    return offsets;
}

// The synchronisations lie a period apart, or the few bytes more of the
// packet that crossed it.
void ExpectPeriodic(const std::vector<uint64_t>& offsets, uint64_t bytes, uint64_t period, uint64_t slack,
                    const std::string& what)
{
    ASSERT_FALSE(offsets.empty()) << what;
    EXPECT_EQ(offsets.front(), 0u) << what << ": the trace starts with one";
    for (std::size_t index = 1; index < offsets.size(); ++index) {
        const uint64_t gap = offsets[index] - offsets[index - 1];
        EXPECT_GE(gap, period) << what << ", synchronisation " << index;
        EXPECT_LE(gap, period + slack) << what << ", synchronisation " << index;
    }
    EXPECT_LT(bytes - offsets.back(), period + slack) << what << ": none missing at the end";
    EXPECT_GE(offsets.size(), bytes / (period + slack)) << what;
}

TEST_F(TraceSync, ArmTraceUnitsSynchroniseEveryPeriodTheirRegisterSets)
{
    // TRCSYNCPR takes the period's exponent, ETMSYNCFR the bytes in its 12
    // bits: 2^8, and 2^12 less one byte.
    const struct {
        const char* kind;
        Protocol protocol;
        uint32_t syncRegister;
        std::vector<std::pair<uint32_t, uint32_t>> periods;  // written, bytes
        const char* sync;
        std::vector<std::string> following;
    } units[] = {
        {"etmv4", Protocol::Etmv4, 0x034, {{8, 256}, {12, 4096}}, "I_ASYNC", {"I_TRACE_INFO", "I_ADDR_CTXT_L_32IS0"}},
        {"etmv3", Protocol::Etmv3, 0x1E0, {{256, 256}, {4095, 4095}}, "A_SYNC", {"I_SYNC"}},
        {"ptm", Protocol::Ptm, 0x1E0, {{256, 256}, {4095, 4095}}, "ASYNC", {"ISYNC"}},
    };
    for (const auto& unit : units) {
        for (const auto& [written, period] : unit.periods) {
            const std::string what = std::string(unit.kind) + " every " + std::to_string(period) + " bytes";
            ASSERT_EQ(Write(kRouterBase + kRouterCtrl, 0x5), 0) << "the buffer emptied";
            const std::unique_ptr<PlacedModel> model = LoopTracedBy(unit.kind, 150000);
            ASSERT_EQ(Write(kUnitBase + unit.syncRegister, written), 0);
            const bool etmv4 = unit.protocol == Protocol::Etmv4;
            // ETMv4 traces from TRCPRGCTLR.EN set, the others from ETMCR's
            // programming bit clear.
            ASSERT_EQ(Write(kUnitBase + (etmv4 ? 0x004 : 0x000), etmv4 ? 1 : 0), 0);
            const std::vector<uint8_t> bytes = Captured();
            // Stopped again: the words stay the processor's when the model
            // goes.
            ASSERT_EQ(Write(kUnitBase + (etmv4 ? 0x004 : 0x000), etmv4 ? 0 : 0x400), 0);
            ASSERT_GT(bytes.size(), 4 * (1u << 12)) << what;
            ExpectPeriodic(SyncOffsets(unit.protocol, bytes, unit.sync, unit.following), bytes.size(), period, 4, what);
        }
    }
}

TEST_F(TraceSync, AnArmCoreRunsToItsIdleBranchOrItsBudget)
{
    const std::unique_ptr<PlacedModel> etm = LoopTracedBy("etmv4", 0);
    // A count down from 0x3000 with SUBS, then B to itself: past the 4,096
    // instructions a run once had at most.
    const std::vector<uint32_t> countDown = {0xE3A01A03, 0xE2511001, 0x1AFFFFFD, 0xEAFFFFFE};
    ASSERT_EQ(core->WriteMemory(countDown.data(), kLoop, 16, 0), 0);
    ASSERT_EQ(Write(kUnitBase + 0x034, 0), 0) << "no synchronisation but the first";
    ASSERT_EQ(Write(kUnitBase + 0x004, 1), 0);
    OpencsdTree tree(Protocol::Etmv4, false, OCSD_CREATE_FLG_PACKET_PROC);
    std::size_t atoms = 0;
    for (const OpencsdTree::Packet& packet : tree.Packets(Captured())) {
        atoms += packet.name == "I_ATOM_F1" ? 1 : 0;
    }
    EXPECT_EQ(atoms, 0x3000u + 1) << "every round's branch and the idle branch";

    // The loop that never idles, for 1,000 instructions: 333 whole rounds
    // of ADD, TST and a branch or two, and the ADD of the next.
    ASSERT_EQ(Write(kUnitBase + 0x004, 0), 0);
    ASSERT_EQ(Write(kRouterBase + kRouterCtrl, 0x5), 0);
    ASSERT_EQ(core->WriteMemory(kLoopWords.data(), kLoop, 16, 0), 0);
    ASSERT_TRUE(SetRegister(Core(), "R0", 0));
    ASSERT_TRUE(SetInstructionBudget(Core(), 1000));
    ASSERT_EQ(Write(kUnitBase + 0x004, 1), 0);
    OpencsdTree budgeted(Protocol::Etmv4, false, OCSD_CREATE_FLG_PACKET_PROC);
    std::size_t executed = 0;
    atoms = 0;
    for (const OpencsdTree::Packet& packet : budgeted.Packets(Captured())) {
        atoms += packet.name == "I_ATOM_F1" ? 1 : 0;
    }
    // Rounds r0 = 1, 2, 3, ...: bit 1 clear takes BEQ (3 instructions), set
    // passes it and takes B (4).
    std::size_t branches = 0;
    for (uint32_t r0 = 1; executed < 1000; ++r0) {
        const bool passes = (r0 & 2) != 0;
        const std::size_t length = passes ? 4 : 3;
        branches += executed + length <= 1000 ? (passes ? 2 : 1) : (executed + 3 <= 1000 ? 1 : 0);
        executed += length;
    }
    EXPECT_EQ(atoms, branches);
    EXPECT_FALSE(SetInstructionBudget("SyncBoard/Nobody", 10)) << "a processor that is not simulated";
}

// The offsets of the STP version 2 ASYNCs in the bytes (21 nibbles 0xF and
// a 0x0, low nibble first; every message starts at a whole word).
std::vector<uint64_t> StpAsyncOffsets(const std::vector<uint8_t>& bytes)
{
    std::vector<uint64_t> offsets;
    for (std::size_t at = 0; at + 11 <= bytes.size(); at += 4) {
        bool async = bytes[at + 10] == 0x0F;
        for (std::size_t index = 0; async && index < 10; ++index) {
            async = bytes[at + index] == 0xFF;
        }
        if (async) {
            offsets.push_back(at);
        }
    }
    return offsets;
}

TEST_F(TraceSync, TheStmSynchronisesEveryPeriodItsSyncRegisterSets)
{
    const PlacedModel stm(Dap(), "stm500", 1, kStmBase,
                          "syncFeature=3;stimulusOffset=" + std::to_string(kStimulusOffset));
    ASSERT_TRUE(stm.SetValue("traceSink", static_cast<uint64_t>(router->Id())));
    const uint64_t port = kStmBase + kStimulusOffset + 0x41 * 0x10000 + 1 * 0x100;
    uint32_t features = 0;
    ASSERT_EQ(Read(kStmBase + 0xEA0, features), 0);
    EXPECT_EQ(features & 0x300, 0x300u) << "STMFEAT1R tells that STMSYNCR is there";
    for (const uint32_t period : {256u, 1024u}) {
        ASSERT_EQ(Write(kRouterBase + kRouterCtrl, 0x5), 0);
        ASSERT_EQ(Write(kStmBase + 0xE80, 0), 0);
        ASSERT_EQ(Write(kStmBase + 0xE90, period), 0) << "STMSYNCR's COUNT";
        ASSERT_EQ(Write(kStmBase + 0xE80, 1), 0);
        // Messages of four bytes, some twelve bytes of trace each.
        for (uint32_t number = 0; number < 2000; ++number) {
            for (unsigned byte = 0; byte < 4; ++byte) {
                ASSERT_EQ(Write(port + (byte == 3 ? 0x00 : 0x18), number >> (8 * byte) & 0xFF), 0);
            }
        }
        const std::vector<uint8_t> bytes = Captured();
        ExpectPeriodic(StpAsyncOffsets(bytes), bytes.size(), period, 16, "STMSYNCR " + std::to_string(period));
    }
}

// The bit offsets of the alignment sequences of the vector-DSP trace: two
// 10-bit idle opcodes, then 0x03F, least significant bit first.
std::vector<uint64_t> AlignmentOffsets(const std::vector<uint8_t>& bytes)
{
    const auto bit = [&bytes](uint64_t at) { return bytes[at / 8] >> (at % 8) & 1; };
    std::vector<uint64_t> offsets;
    uint64_t zeros = 0;
    for (uint64_t at = 0; at + 10 <= uint64_t{bytes.size()} * 8; ++at) {
        if (bit(at) == 0) {
            ++zeros;
            continue;
        }
        bool alignment = zeros >= 20;
        for (unsigned step = 0; alignment && step < 10; ++step) {
            alignment = bit(at + step) == (step < 6 ? 1 : 0);
        }
        if (alignment) {
            offsets.push_back(at - 20);
        }
        zeros = 0;
    }
    return offsets;
}

TEST_F(TraceSync, TheVectorDspTransmitterSendsASyncPointEveryPeriod)
{
    constexpr uint64_t kTransmitter = 0x91402000;
    const std::unique_ptr<PlacedModel> transmitter = TraceUnit("q9-transmitter", kTransmitter);
    ASSERT_TRUE(SetRegister(Core(), "PC", 0x1000));
    ASSERT_TRUE(SetInstructionBudget(Core(), 200000)) << "rounds of the loop";
    for (const uint32_t period : {256u, 4096u}) {
        ASSERT_EQ(Write(kRouterBase + kRouterCtrl, 0x5), 0);
        ASSERT_EQ(Write(kTransmitter + 0x24, 0), 0);
        ASSERT_EQ(Write(kTransmitter + 0x0C, period), 0) << "PERCNT";
        ASSERT_EQ(Write(kTransmitter + 0x24, 1), 0);
        const std::vector<uint8_t> bytes = Captured();
        // 200,000 rounds, eight a 10-bit packet: some 31 KB.
        ASSERT_GT(bytes.size(), 30000u);
        std::vector<uint64_t> offsets = AlignmentOffsets(bytes);
        ASSERT_GE(offsets.size(), 2u);
        // The last sync point ends the run whatever the period.
        offsets.pop_back();
        const std::string what = "PERCNT " + std::to_string(period);
        ASSERT_FALSE(offsets.empty());
        EXPECT_EQ(offsets.front(), 0u) << what;
        for (std::size_t index = 1; index < offsets.size(); ++index) {
            const uint64_t gap = offsets[index] - offsets[index - 1];
            EXPECT_GE(gap, 8 * period) << what << ", sync point " << index;
            EXPECT_LT(gap, 8 * period + 10) << what << ", sync point " << index;
        }
        EXPECT_GE(offsets.size(), bytes.size() / (period + 2)) << what;
    }
}

TEST_F(TraceSync, ARouterIsBuiltWithAnotherRamOnlyWhileItDoesNotCapture)
{
    EXPECT_FALSE(router->SetValue("ramSizeCode", 4)) << "capturing";
    ASSERT_EQ(Write(kRouterBase + kRouterCtrl, 0), 0);
    ASSERT_TRUE(router->SetValue("ramSizeCode", 4));
    uint32_t code = 0;
    ASSERT_EQ(Read(kRouterBase + 0x004, code), 0);
    EXPECT_EQ(code, 4u) << "RAMSZ";
    EXPECT_EQ(ModelValue(router->Id(), "size"), (2u << 4) << 8);
    EXPECT_FALSE(router->SetValue("ramSizeCode", 13)) << "12 at the most";
}

}  // namespace
