// What the PTM does differently from the ETMv3.3 unit: no ViewData, the OS
// lock, exclude mode with start/stop, and programming from ETMCR as the unit
// holds it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "arm_etm_fixture.h"
#include "arm_ptm_1p1.h"

namespace ArmDebugTests {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

using Ptm = EtmTest;

// ViewData is control type 14 here. Each way of reaching it answers differently: the use count is
// -1, acquiring answers 70 and releasing 51, while TraceEnable, type 12, can still be acquired.
TEST_F(Ptm, HasNoViewData)
{
    const auto ptm = MakePtm({1, 0, 0, false, 0, 0, 0, false});
    // The exact list is the proof: it holds no ViewData register. The 1 in the configuration shows
    // up as one pair of address comparators, ETMACVR1 and ETMACVR2 with their ETMACTR registers.
    EXPECT_THAT(Records(*ptm),
                ElementsAre("ETMTRACEIDR@0x200=0x21", "ETMTRIGGER@0x8=0x406f", "ETMSR@0x10=0x0",
                            "ETMTEEVR@0x20=0x406f", "ETMTECR1@0x24=0x0", "ETMTECR2@0x1c=0x0", "ETMACVR1@0x40=0x0",
                            "ETMACTR1@0x80=0x0", "ETMACVR2@0x44=0x0", "ETMACTR2@0x84=0x0"));
    EXPECT_EQ(UseCount(*ptm, Id(14, 0)), -1);
    arm_debug_resource_t id = 0;
    EXPECT_EQ(ptm->acquire_rsc(14, &id), 70);
    EXPECT_EQ(ptm->release_rsc(Id(14, 0)), 51);
    EXPECT_EQ(Acquire(*ptm, 12), Id(12, 0)) << "the other controls are there";
}

// The rows read as bits: the lock is opened when bit 1 is set together with bit 0 or bit 3. 0x0A
// and 0x03 qualify; 0x02 has neither bit 0 nor bit 3, and 0x09 has them but is not locked.
struct OsLockCase {
    uint32_t status;  // ETMOSLSR
    bool opened;
};

void PrintTo(const OsLockCase& row, std::ostream* out)
{
    *out << "ETMOSLSR 0x" << std::hex << row.status;
}

class PtmOsLock : public Ptm, public ::testing::WithParamInterface<OsLockCase> {};

TEST_P(PtmOsLock, IsOpenedWhenImplementedAndLocked)
{
    const ArmDebugTesting::OsLock osLock(kCpu, kPage, kEtmoslar, kEtmoslsr, GetParam().status);
    const auto ptm = MakeUnit<arm_ptm_1p1>(kPtmType);
    const std::size_t mark = Mark();
    EXPECT_EQ(ptm->discover(), 0);
    std::vector<std::string> expected = {"ETMLAR=0xc5acce55"};
    if (GetParam().opened) {
        expected.push_back("ETMOSLAR=0x3a5331aa");
    }
    EXPECT_EQ(WritesSince(mark), expected);
    EXPECT_EQ(Word(kEtmoslsr),
              GetParam().opened ? GetParam().status & ~ArmDebugTesting::OsLock::kLockedBit : GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(, PtmOsLock,
                         ::testing::Values(OsLockCase{0x0A, true}, OsLockCase{0x03, true}, OsLockCase{0x02, false},
                                           OsLockCase{0x09, false}, OsLockCase{0x00, false}));

TEST_F(Ptm, AFailedOsLockAccessLeavesTheUnitUndiscovered)
{
    const ArmDebugTesting::OsLock osLock(kCpu, kPage, kEtmoslar, kEtmoslsr, 0x0A);
    const auto ptm = MakeUnit<arm_ptm_1p1>(kPtmType);
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 4, nullptr, 9));
    EXPECT_EQ(ptm->discover(), 4) << "ETMCCR, ETMLSR, ETMLAR, then ETMOSLSR";
    EXPECT_FALSE(ptm->is_discovered());
    // The first discovery failed on a read, hence 4. This fault sits on the address that is
    // written to open the lock, so the same sequence now ends in 5.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kEtmoslar, nullptr, 9));
    EXPECT_EQ(ptm->discover(), 5);
    EXPECT_FALSE(ptm->is_discovered());
}

TEST_F(Ptm, StartStopAlsoSetsExcludeMode)
{
    const auto ptm = MakePtm();
    const arm_debug_resource_t traceEnable = Acquire(*ptm, 12);
    EXPECT_EQ(ptm->set_TraceEnable_startstop(traceEnable, {{1, {Id(1, 2)}}, {1, {Id(1, 5)}}, true, false}), 0);
    EXPECT_EQ(TableValue(*ptm, "ETMTECR1"), 0x3000000u);
    // Comparator ids count from 1: start comparator 2 is bit 1, stop comparator 5 is bit 16 + 4 =
    // 20, and 0x2 | 0x100000 gives 0x00100002.
    EXPECT_EQ(TableValue(*ptm, "ETMTSSCR"), 0x00100002u);
    EXPECT_EQ(TableValue(*ptm, "ETMSR"), 0x4u);
}

TEST_F(Ptm, AFreshUnitHasNoDefaultTraceEnable)
{
    const auto ptm = MakePtm();
    // Without this value a zero below would not show that programming wrote the register.
    Poke(kEtmtecr1, 0xFFFF);
    EXPECT_EQ(ptm->program_etm({false, false, 0}), 0);
    EXPECT_EQ(Word(kEtmtecr1), 0u);
}

TEST_F(Ptm, ProgrammingStartsFromTheControlTheUnitHolds)
{
    const auto ptm = MakePtm({0, 0, 0, false, 0, 0, 0, false});
    Poke(kEtmcr, 0x840);
    std::size_t mark = Mark();
    EXPECT_EQ(ptm->program_etm({false, false, 0}), 0);
    EXPECT_EQ(ReadsOf(mark, kEtmcr), 1);
    std::vector<std::string> writes = WritesSince(mark);
    // Programming sets bit 10 on the value just read: 0x840 | 0x400 = 0xc40. No second ETMCR write
    // follows, since the value already equals the record.
    EXPECT_EQ(writes.front(), "ETMCR=0xc40");
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](const std::string& write) {
                  return write.rfind("ETMCR=", 0) == 0;
              }),
              1)
        << "the unit holds the record";

    // Another tool changed ETMCR: the pass puts the record back, with the
    // options merged.
    Poke(kEtmcr, 0x1);
    mark = Mark();
    EXPECT_EQ(ptm->program_etm({false, true, 2}), 0);
    writes = WritesSince(mark);
    ASSERT_GE(writes.size(), 2u);
    // The first write keeps what the unit holds, 0x1 | 0x400. The second is the record 0x840 with
    // 0x400 and the options' 0x100008 merged, 0x100c48; the record itself leaves the programming
    // bit out.
    EXPECT_EQ(writes[0], "ETMCR=0x401");
    EXPECT_EQ(writes[1], "ETMCR=0x100c48");
    EXPECT_EQ(ptm->control_register().value, 0x100848u);
}

TEST_F(Ptm, AStuckStatusAnswers3AndAnEnabledUnitIsStillReenabled)
{
    const auto ptm = MakePtm({0, 0, 0, false, 0, 0, 0, false});
    ASSERT_EQ(ptm->enable(), 0);
    FreezeStatus();
    const std::size_t mark = Mark();
    // The wait for the status gives up with 3, yet the second write takes bit 10 away again, so an
    // enabled unit is not left in the programming state.
    EXPECT_EQ(ptm->program_etm({false, false, 0}), 3);
    EXPECT_THAT(WritesSince(mark), ElementsAre("ETMCR=0xc40", "ETMCR=0x840"));
    EXPECT_TRUE(ptm->is_enabled());

    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kEtmcr, nullptr, 9));
    EXPECT_EQ(ptm->program_etm({false, false, 0}), 4) << "ETMCR cannot be read";
}

TEST_F(Ptm, ReadsTheSameIdentificationRegisters)
{
    const auto ptm = MakePtm();
    uint64_t value = 0x100000000;
    EXPECT_EQ(ptm->read_mmr("ETMIDR", &value), 0);
    // Bit 32 of the initial value survives: the read replaces the low 32 bits and leaves the high
    // half as the caller set it.
    EXPECT_EQ(value, 0x14114F253u);
    EXPECT_EQ(ptm->read_mmr("ETMOSLSR", &value), 2);
}

}  // namespace
}  // namespace ArmDebugTests
