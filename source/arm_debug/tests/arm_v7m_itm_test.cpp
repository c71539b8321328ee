// The ITM's preparation, trace bus id, stimulus ports and timestamps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "arm_debug_fixture.h"
#include "arm_debug_testing/unit_models.h"
#include "arm_v7m_itm.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ArmDebugTesting::CoreSightLock;

// Checks the ITM driver by comparing the register writes it makes with expected ordered lists.
// Preparation sets the trace enable in DEMCR and opens the CoreSight lock if needed; the v7-M
// class does this in its constructor, the v8-M class at its first trace id. Later calls then
// change the trace id, stimulus ports or timestamps. Tests of those calls therefore take their
// mark after construction, while tests of preparation take it before.
constexpr uint64_t kTcr = kItmBase + 0xE80;
constexpr uint64_t kTpr = kItmBase + 0xE40;
constexpr uint64_t kLar = kItmBase + 0xFB0;
constexpr uint64_t kLsr = kItmBase + 0xFB4;
constexpr uint64_t kTer0 = kItmBase + 0xE00;

std::map<uint64_t, std::string> ItmNames()
{
    std::map<uint64_t, std::string> names = {
        {kDemcr, "DEMCR"}, {kTcr, "ITM_TCR"}, {kTpr, "ITM_TPR"}, {kLar, "ITM_LAR"}, {kLsr, "ITM_LSR"}};
    // The eight enable registers are consecutive words, so ITM_TER7 is at kTer0 + 28.
    for (uint32_t word = 0; word < 8; ++word) {
        names[kTer0 + 4 * word] = "ITM_TER" + std::to_string(word);
    }
    return names;
}

class Itm : public ArmDebugTest {
protected:
    // This one-argument form hides the fixture's two-argument one, so the call inside must name
    // ArmDebugTest explicitly or it would not compile.
    static std::vector<std::string> WritesSince(std::size_t mark)
    {
        return ArmDebugTest::WritesSince(mark, ItmNames());
    }
};

TEST_F(Itm, PreparationEnablesTraceAndOpensTheLockWithOneKey)
{
    const CoreSightLock lock(kCpu, kPage, kLar, kLsr);
    // Bit 16 is set beforehand to prove that preparation adds bit 24 and keeps the rest: 0x10000
    // becomes 0x1010000.
    Poke(kDemcr, 0x10000);
    const std::size_t mark = Mark();
    arm_v7m_itm itm(access.get(), 1, kItmBase);
    EXPECT_THAT(WritesSince(mark), ElementsAre("DEMCR=0x1010000", "ITM_LAR=0xc5acce55"));
    EXPECT_EQ(Word(kLsr), CoreSightLock::kUnlocked);
}

TEST_F(Itm, TheKeyIsWrittenOnlyWhenTheLockIsPresentAndLocked)
{
    // Bit 0 of the lock status means a lock is present and bit 1 that it is locked, so only status
    // 3 calls for the key.
    for (const uint32_t status : {0u, 1u, 2u, 3u}) {
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
        // No lock model is installed here, so the status stays at 3 after the key is written and
        // the second attempt can be observed.
        Poke(kLsr, status);
        const std::size_t mark = Mark();
        arm_v7m_itm itm(access.get(), 1, kItmBase);
        const std::vector<std::string> keys = {"DEMCR=0x1000000", "ITM_LAR=0xc5acce55", "ITM_LAR=0xc5acce55"};
        // A lock that stays locked is asked twice.
        EXPECT_THAT(WritesSince(mark), ElementsAreArray(keys.begin(), keys.begin() + (status == 3 ? 3 : 1)))
            << "ITM_LSR " << status;
    }
}

struct TraceIdChange {
    uint32_t control;  // ITM_TCR before
    uint32_t traceId;
    int result;
    std::vector<std::string> writes;
};

// The id goes out before std::hex is applied, so it prints in decimal and only the register value
// in hex.
void PrintTo(const TraceIdChange& row, std::ostream* out)
{
    *out << "id " << row.traceId << " over ITM_TCR 0x" << std::hex << row.control;
}

class ItmTraceId : public Itm, public ::testing::WithParamInterface<TraceIdChange> {};

// An enabled ITM is first disabled, then given the new id, then enabled again, each as its own
// write. An unchanged id causes no write.
TEST_P(ItmTraceId, ChangesOnlyWhileTheItmIsDisabled)
{
    const TraceIdChange& row = GetParam();
    arm_v7m_itm itm(access.get(), 1, kItmBase);
    // The register is set after construction, so the preparation is already done and stays out of
    // the compared writes.
    Poke(kTcr, row.control);
    const std::size_t mark = Mark();
    EXPECT_EQ(itm.set_trace_id(row.traceId), row.result);
    EXPECT_THAT(WritesSince(mark), ElementsAreArray(row.writes));
}

// The id occupies bits 22:16, so 9 over 0x50001 gives 0x50000, 0x90000 and 0x90001. Ids 1 and 111
// are accepted, while 0 and 112 return 2 before any write.
INSTANTIATE_TEST_SUITE_P(
    , ItmTraceId,
    ::testing::Values(TraceIdChange{0x00050001, 9, 0, {"ITM_TCR=0x50000", "ITM_TCR=0x90000", "ITM_TCR=0x90001"}},
                      TraceIdChange{0x00050001, 5, 0, {}}, TraceIdChange{0x00050000, 9, 0, {"ITM_TCR=0x90000"}},
                      TraceIdChange{0x00000000, 111, 0, {"ITM_TCR=0x6f0000"}},
                      TraceIdChange{0x0080FF0E, 1, 0, {"ITM_TCR=0x81ff0e"}},
                      TraceIdChange{0x00050001, 0, 2, {}}, TraceIdChange{0x00050001, 112, 2, {}}));

TEST_F(Itm, SetTraceIdRetriesAFailedPreparation)
{
    // The constructor does not report the failed access; DEMCR simply stays 0 and the preparation
    // remains due.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, 9));
    arm_v7m_itm itm(access.get(), 1, kItmBase);
    EXPECT_EQ(Word(kDemcr), 0u);

    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, 9));
    EXPECT_EQ(itm.set_trace_id(9), 4) << "DEMCR cannot be read";
    std::size_t mark = Mark();
    EXPECT_EQ(itm.set_trace_id(9), 0);
    EXPECT_THAT(WritesSince(mark), ElementsAre("DEMCR=0x1000000", "ITM_TCR=0x90000"));
    mark = Mark();
    EXPECT_EQ(itm.set_trace_id(10), 0);
    EXPECT_THAT(WritesSince(mark), ElementsAre("ITM_TCR=0xa0000")) << "prepared once";
}

TEST_F(Itm, TheArmv8mItmPreparesAtItsFirstTraceId)
{
    const CoreSightLock lock(kCpu, kPage, kLar, kLsr);
    std::size_t mark = Mark();
    arm_v8m_itm itm(access.get(), 2, kItmBase);
    // Mark equals the number of log lines so far, so an unchanged size rules out reads as well as
    // writes.
    EXPECT_THAT(EmuTgtLinkTesting::AccessLogLines(kCpu), ::testing::SizeIs(mark)) << "no access at construction";
    mark = Mark();
    EXPECT_EQ(itm.set_trace_id(3), 0);
    EXPECT_THAT(WritesSince(mark), ElementsAre("DEMCR=0x1000000", "ITM_LAR=0xc5acce55", "ITM_TCR=0x30000"));
}

TEST_F(Itm, StimulusPortsGetThePrivilegeMaskFirst)
{
    arm_v7m_itm itm(access.get(), 1, kItmBase);
    const arm_debug_v7m_itm_control_t ports{{1, 2, 3, 4, 5, 6, 7, 0x80000000}, 0xF};
    const std::size_t mark = Mark();
    EXPECT_EQ(itm.program_stimulus_ports(&ports), 0);
    EXPECT_THAT(WritesSince(mark), ElementsAre("ITM_TPR=0xf", "ITM_TER0=0x1", "ITM_TER1=0x2", "ITM_TER2=0x3",
                                               "ITM_TER3=0x4", "ITM_TER4=0x5", "ITM_TER5=0x6", "ITM_TER6=0x7",
                                               "ITM_TER7=0x80000000"));

    // This fault is tied to the address of ITM_TER2 instead of a call count, so the call fails
    // partway through the ports.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kTer0 + 8, nullptr, 9));
    EXPECT_EQ(itm.program_stimulus_ports(&ports), 5);
    EXPECT_EQ(Word(kTer0 + 12), 0x4u) << "the earlier programming stays";
}

TEST_F(Itm, TimestampsChangeOnlyTheirOwnBits)
{
    arm_v7m_itm itm(access.get(), 1, kItmBase);
    // ITMENA, SYNCENA, TXENA, prescaler 2, TraceBusID 5.
    Poke(kTcr, 0x0005020D);
    // In order, the fields go to bits 11:10, bits 9:8, bit 3 and bit 1. The values 3, 1, false and
    // true turn 0x5020D into 0x50D07, leaving bits 0 and 2 and the trace id alone.
    const arm_debug_v7m_itm_timestamp_t timestamps{3, 1, false, true};
    EXPECT_EQ(itm.program_timestamps(&timestamps), 0);
    EXPECT_EQ(Word(kTcr), 0x00050D07u);

    // Oversized values are masked to two bits: 0xFF becomes 3 and 0xFE becomes 2, so neither
    // spills into a neighbouring field.
    const arm_debug_v7m_itm_timestamp_t wide{0xFF, 0xFE, true, false};
    EXPECT_EQ(itm.program_timestamps(&wide), 0);
    EXPECT_EQ(Word(kTcr), 0x00050E0Du) << "two bits of each field";
}

}  // namespace
}  // namespace ArmDebugTests
