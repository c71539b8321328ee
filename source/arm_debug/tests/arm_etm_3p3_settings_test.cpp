// The ETMv3.3 unit's settings (TraceEnable, ViewData, event words,
// comparators) and how a programming pass, enable and disable bring them to
// the unit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "arm_etm_3p3.h"
#include "arm_etm_fixture.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using Etm3p3Settings = EtmTest;

// TraceEnable and ViewData sets

TEST_F(Etm3p3Settings, IncludeAndExcludeAddToTheRangesAndSwitchTheMode)
{
    const auto etm = MakeEtm();
    const arm_debug_resource_t traceEnable = Acquire(*etm, 12);
    // Number n becomes bit n - 1. Single comparators 1 and 3 give 0x5 in ETMTECR2, and range 2
    // gives 0x2 in ETMTECR1.
    EXPECT_EQ(etm->set_TraceEnable_include(traceEnable, {3, {Id(1, 1), Id(1, 3), Id(2, 2)}}), 0);
    EXPECT_EQ(TableValue(*etm, "ETMTECR2"), 0x0005u);
    EXPECT_EQ(TableValue(*etm, "ETMTECR1"), 0x2u);

    // Range 1 joins range 2, and bit 24 switches to exclude mode: 0x1000003. The single
    // comparators chosen for include mode are dropped from ETMTECR2.
    EXPECT_EQ(etm->set_TraceEnable_exclude(traceEnable, {1, {Id(2, 1)}}), 0);
    EXPECT_EQ(TableValue(*etm, "ETMTECR1"), 0x1000003u);
    EXPECT_EQ(TableValue(*etm, "ETMTECR2"), 0u);

    // A data value comparator counts as its address comparator, or as its
    // pair.
    EXPECT_EQ(etm->set_TraceEnable_include(traceEnable, {2, {Id(3, 2, 2), Id(4, 3)}}), 0);
    // Data comparator 2 with sub-selector 2 is address comparator 4, so bit 3. Pair 3 adds bit 2
    // to the two ranges already there, and going back to include clears bit 24.
    EXPECT_EQ(TableValue(*etm, "ETMTECR2"), 0x8u);
    EXPECT_EQ(TableValue(*etm, "ETMTECR1"), 0x7u);
}

class Etm3p3RefusedSet : public Etm3p3Settings, public ::testing::WithParamInterface<RefusedSet> {};

// Both controls are acquired first, so a refusal comes from the arguments and not from a control
// that is not held.
TEST_P(Etm3p3RefusedSet, ChangesNothing)
{
    const RefusedSet& row = GetParam();
    const auto etm = MakeEtm();
    Acquire(*etm, 12);
    Acquire(*etm, 14);
    // A copy of the whole register table, so a change to any register is caught, not only one to
    // those the calls are meant for.
    const std::vector<std::string> before = Records(*etm);
    // Rows with a valid TraceEnable control get the matching ViewData control, which leaves the
    // set as the only fault. The row with a wrong control passes it on unchanged, since neither
    // kind of call accepts it.
    const arm_debug_resource_t viewData = row.control == Id(12, 0) ? Id(14, 0) : row.control;
    EXPECT_EQ(etm->set_TraceEnable_include(row.control, row.set), row.result);
    EXPECT_EQ(etm->set_TraceEnable_exclude(row.control, row.set), row.result);
    EXPECT_EQ(etm->set_ViewData_include(viewData, row.set), row.result);
    EXPECT_EQ(etm->set_ViewData_exclude(viewData, row.set), row.result);
    EXPECT_EQ(etm->set_TraceEnable_startstop(row.control, {row.set, {0, {}}, true, false}), row.result);
    EXPECT_EQ(Records(*etm), before);
}

// A bad count answers 2 and a bad id 51. Single comparators run from 1 to 16 and ranges from 1 to
// 8. The counter row puts a valid id first, so a set must be checked in full before any of it is
// applied.
INSTANTIATE_TEST_SUITE_P(
    , Etm3p3RefusedSet,
    ::testing::Values(RefusedSet{"a control of another kind", Id(13, 0), {1, {Id(1, 1)}}, 51},
                      RefusedSet{"a counter in the set", Id(12, 0), {2, {Id(1, 1), Id(6, 1)}}, 51},
                      RefusedSet{"comparator 0", Id(12, 0), {1, {Id(1, 0)}}, 51},
                      RefusedSet{"comparator 17", Id(12, 0), {1, {Id(1, 17)}}, 51},
                      RefusedSet{"range 9", Id(12, 0), {1, {Id(2, 9)}}, 51},
                      RefusedSet{"a data comparator without sub-selector", Id(12, 0), {1, {Id(3, 1, 0)}}, 51},
                      RefusedSet{"more than 16 ids", Id(12, 0), {17, {}}, 2},
                      RefusedSet{"a negative count", Id(12, 0), {-1, {}}, 2}));

TEST_F(Etm3p3Settings, StartStopTakesSingleComparatorsAndSetsTheStartedState)
{
    const auto etm = MakeEtm();
    const arm_debug_resource_t traceEnable = Acquire(*etm, 12);
    // Start comparators fill the low half and stop comparators the high half. Comparator 1 and
    // data comparator 1 with sub-selector 2 give bits 0 and 1, and stop comparator 8 gives bit 23.
    EXPECT_EQ(etm->set_TraceEnable_startstop(traceEnable, {{2, {Id(1, 1), Id(3, 1, 2)}}, {1, {Id(1, 8)}}, true, false}),
              0);
    EXPECT_EQ(TableValue(*etm, "ETMTSSCR"), 0x00800003u);
    // Bit 25 brings the start/stop logic into TraceEnable.
    EXPECT_EQ(TableValue(*etm, "ETMTECR1"), 1u << 25);
    // Bit 2 of the status register holds the started state, which the next call takes back to 0.
    EXPECT_EQ(TableValue(*etm, "ETMSR"), 0x4u);

    EXPECT_EQ(etm->set_TraceEnable_startstop(traceEnable, {{1, {Id(1, 4)}}, {0, {}}, false, true}), 0);
    EXPECT_EQ(TableValue(*etm, "ETMTSSCR"), 0x0080000Bu) << "comparators are added";
    EXPECT_EQ(TableValue(*etm, "ETMSR"), 0u);

    const std::vector<std::string> before = Records(*etm);
    EXPECT_EQ(etm->set_TraceEnable_startstop(traceEnable, {{0, {}}, {1, {Id(2, 1)}}, true, false}), 51)
        << "no range";
    // A data comparator pair stands for a range, and start/stop accepts only single addresses.
    EXPECT_EQ(etm->set_TraceEnable_startstop(traceEnable, {{1, {Id(4, 1)}}, {0, {}}, true, false}), 51);
    EXPECT_EQ(Records(*etm), before);
}

TEST_F(Etm3p3Settings, ViewDataSetsFillTheIncludeAndExcludeHalves)
{
    const auto etm = MakeEtm();
    const arm_debug_resource_t viewData = Acquire(*etm, 14);
    // Set by hand so that the include call has something to clear; the bit is off in the expected
    // 0x4.
    ASSERT_EQ(etm->modify_register("ETMVDCR3", 1u << 16, 1u << 16), 0);
    // Single comparators go to ETMVDCR1 and ranges to ETMVDCR3, again as bit n - 1: comparator 2
    // is 0x2 and range 3 is 0x4.
    EXPECT_EQ(etm->set_ViewData_include(viewData, {2, {Id(1, 2), Id(2, 3)}}), 0);
    EXPECT_EQ(TableValue(*etm, "ETMVDCR1"), 0x2u);
    EXPECT_EQ(TableValue(*etm, "ETMVDCR3"), 0x4u) << "bit 16 cleared";
    // The exclude halves start at bit 16 for single comparators and at bit 8 for ranges, so
    // 0x10000 and 0x100 are added while the include bits stay.
    EXPECT_EQ(etm->set_ViewData_exclude(viewData, {2, {Id(1, 1), Id(2, 1)}}), 0);
    EXPECT_EQ(TableValue(*etm, "ETMVDCR1"), 0x10002u);
    EXPECT_EQ(TableValue(*etm, "ETMVDCR3"), 0x104u);
}

// Event words

struct EventWord {
    arm_debug_etm_event_t event;
    uint32_t word;
};

void PrintTo(const EventWord& row, std::ostream* out)
{
    *out << "a 0x" << std::hex << row.event.a.base << ", b 0x" << row.event.b.base << ", function "
         << row.event.function;
}

class Etm3p3EventWord : public Etm3p3Settings, public ::testing::WithParamInterface<EventWord> {};

TEST_P(Etm3p3EventWord, FoldsTheInstanceIntoGroupCodes)
{
    // An instance above 1 moves the code on by n - 1. Base 0 with comparator 3 is code 2, 0x40
    // with counter 1 stays 0x40, and function 2 is 0x8000: 2 + (0x40 << 7) + 0x8000 = 0xA002.
    EXPECT_EQ(arm_etm_3p3::event_word(GetParam().event), GetParam().word);
}

// Some rows show limits. Code 0x6F ignores its instance, instance 0 leaves the code as it is, and
// oversized values are cut to their fields: 0xFFF becomes 0x7F and function 9 becomes 1, which
// gives 0x77FF.
INSTANTIATE_TEST_SUITE_P(
    , Etm3p3EventWord,
    ::testing::Values(EventWord{{{0x6F, Id(1, 4)}, {0, 0}, 0}, 0x6F},
                      EventWord{{{0x00, Id(1, 3)}, {0x40, Id(6, 1)}, 2}, 0xA002},
                      EventWord{{{16, Id(2, 2)}, {0, 0}, 0}, 17},
                      EventWord{{{111, Id(1, 5)}, {0, 0}, 0}, 111},
                      EventWord{{{0x58, Id(7, 2)}, {0x60, Id(9, 1)}, 5}, 0x17059},
                      EventWord{{{0x18, Id(1, 3)}, {0x20, Id(1, 2)}, 0}, 0x109A},
                      EventWord{{{0x30, Id(1, 1)}, {0x5F, 0}, 7}, 0x1EFB0},
                      EventWord{{{0xFFF, 0}, {0x6F, 0}, 9}, 0x77FF},
                      EventWord{{{0x40, 0}, {0x10, Id(12, 0)}, 0}, 0x840}));

TEST_F(Etm3p3Settings, EventSettersWriteTheirRegisterForTheirControlOnly)
{
    const auto etm = MakeEtm();
    const arm_debug_resource_t traceEnable = Acquire(*etm, 12);
    const arm_debug_resource_t viewData = Acquire(*etm, 14);
    const arm_debug_etm_event_t event{{0x00, Id(1, 3)}, {0x40, Id(6, 1)}, 2};
    EXPECT_EQ(etm->set_TraceEnable_event(traceEnable, event), 0);
    EXPECT_EQ(TableValue(*etm, "ETMTEEVR"), 0xA002u);
    EXPECT_EQ(etm->set_ViewData_event(viewData, event), 0);
    EXPECT_EQ(TableValue(*etm, "ETMVDEVR"), 0xA002u);
    // Each setter accepts only its own control. The last check confirms that the refused event did
    // not replace the accepted one.
    EXPECT_EQ(etm->set_TraceEnable_event(viewData, {{0x6F, 0}, {0, 0}, 0}), 51);
    EXPECT_EQ(etm->set_ViewData_event(traceEnable, {{0x6F, 0}, {0, 0}, 0}), 51);
    EXPECT_EQ(TableValue(*etm, "ETMTEEVR"), 0xA002u);
}

// Comparators

struct AddressControl {
    arm_debug_etm_addrcompare_t compare;
    uint32_t control;
};

void PrintTo(const AddressControl& row, std::ostream* out)
{
    *out << "control 0x" << std::hex << row.control;
}

class Etm3p3AddressControl : public Etm3p3Settings, public ::testing::WithParamInterface<AddressControl> {};

// The first comparator handed out is number 8, hence the registers read here. The value register
// has 32 bits, so the row with address 0x180001234 must give the same value as the others.
TEST_P(Etm3p3AddressControl, SetsTheComparatorAndItsControl)
{
    const auto etm = MakeEtm();
    const arm_debug_resource_t comparator = Acquire(*etm, 1);
    EXPECT_EQ(etm->set_addrcompare(comparator, GetParam().compare), 0);
    EXPECT_EQ(TableValue(*etm, "ETMACVR8"), 0x80001234u);
    EXPECT_EQ(TableValue(*etm, "ETMACTR8"), GetParam().control);
}

// The fields are access type in bits 2:0, size in 4:3, exact match in 7, context comparator in 9:8
// and security in 11:10. Size 1, type 4, security 3 and context 2 give 0xE0C. The second row names
// a context comparator with its flag off, so none appears, and the last row shows oversized fields
// being cut.
INSTANTIATE_TEST_SUITE_P(
    , Etm3p3AddressControl,
    ::testing::Values(
        AddressControl{{0x80001234, 3, 1, 0, false, {}, false, false, {}}, 0x19},
        AddressControl{{0x80001234, 0, 6, 2, false, {0, Id(7, 3)}, true, false, {}}, 0x886},
        AddressControl{{0x80001234, 1, 4, 3, true, {0, Id(7, 2)}, false, false, {}}, 0xE0C},
        AddressControl{{0x180001234, 0xFF, 0xFF, 0xFF, true, {0, Id(7, 7)}, true, true, {0, Id(16, 1)}}, 0xF9F}));

TEST_F(Etm3p3Settings, ComparatorSettingsNeedAHeldComparatorOfTheirKind)
{
    const auto etm = MakeEtm();
    const arm_debug_resource_t comparator = Acquire(*etm, 1);  // 8
    const arm_debug_resource_t range = Acquire(*etm, 2);       // pair 3
    const arm_debug_resource_t contextId = Acquire(*etm, 7);
    const arm_debug_etm_addrcompare_t single{0x1000, 3, 1, 0, false, {}, false, false, {}};
    const arm_debug_etm_rangeaddrcompare_t between{0x2000, 0x2FFF, 3, 1, 0, false, {}, true, false, {}};
    // Taken after the acquires, so the comparison below covers the refused settings alone.
    const std::vector<std::string> before = Records(*etm);
    EXPECT_EQ(etm->set_addrcompare(Id(1, 7), single), 51) << "not held";
    EXPECT_EQ(etm->set_addrcompare(range, single), 51);
    EXPECT_EQ(etm->set_rangeaddrcompare(Id(2, 2), between), 51) << "not held";
    EXPECT_EQ(etm->set_rangeaddrcompare(comparator, between), 51);
    EXPECT_EQ(etm->set_contextidcompare(Id(7, 2), {1, 1}), 51) << "not held";
    EXPECT_EQ(etm->set_contextidcompare(comparator, {1, 1}), 51);
    EXPECT_EQ(Records(*etm), before);

    EXPECT_EQ(etm->set_rangeaddrcompare(range, between), 0);
    // Range n uses comparators 2n - 1 and 2n, so range 3 puts its lower bound in 5 and its upper
    // bound in 6.
    EXPECT_EQ(TableValue(*etm, "ETMACVR5"), 0x2000u);
    // Type 1, size 3 << 3 and the exact-match bit 0x80 give 0x99. Both halves of the pair must
    // carry the same control.
    EXPECT_EQ(TableValue(*etm, "ETMACTR5"), 0x99u);
    EXPECT_EQ(TableValue(*etm, "ETMACVR6"), 0x2FFFu);
    EXPECT_EQ(TableValue(*etm, "ETMACTR6"), 0x99u);
    EXPECT_EQ(etm->set_contextidcompare(contextId, {0x42, 0xFF00}), 0);
    EXPECT_EQ(TableValue(*etm, "ETMCIDCVR1"), 0x42u);
    EXPECT_EQ(TableValue(*etm, "ETMCIDCMR"), 0xFF00u);
    EXPECT_EQ(etm->set_trace_id(0x35), 0);
    EXPECT_EQ(TableValue(*etm, "ETMTRACEIDR"), 0x35u);
}

// Programming

TEST_F(Etm3p3Settings, AFreshUnitTracesEverythingByDefault)
{
    // This configuration adds no comparator registers to the table, so the exact list of writes
    // stays short.
    const auto etm = MakeEtm({0, 0, 0, false, 0, 0, 0, false});
    const std::size_t mark = Mark();
    EXPECT_EQ(etm->program_etm({false, false, 0}), 0);
    // ETMCR comes first with bit 10, the programming bit, because the other registers may be
    // written only in that state. ETMTECR1 then gets exclude mode with nothing to exclude.
    EXPECT_THAT(WritesSince(mark),
                ElementsAre("ETMCR=0xc40", "ETMTRACEIDR=0x21", "ETMTRIGGER=0x406f", "ETMSR=0x0", "ETMTEEVR=0x406f",
                            "ETMTECR1=0x1000000", "ETMTECR2=0x0", "ETMVDEVR=0x406f", "ETMVDCR1=0x0", "ETMVDCR2=0x0",
                            "ETMVDCR3=0x0"));
    EXPECT_FALSE(etm->is_enabled()) << "a disabled unit stays in its programming state";
}

TEST_F(Etm3p3Settings, TheDefaultLeavesAConfiguredTraceEnableAlone)
{
    const auto etm = MakeEtm();
    const arm_debug_resource_t traceEnable = Acquire(*etm, 12);
    ASSERT_EQ(etm->set_TraceEnable_include(traceEnable, {1, {Id(1, 1)}}), 0);
    EXPECT_EQ(etm->program_etm({false, false, 0}), 0);
    // The register stays in include mode, without the bit 24 that an unconfigured unit gets.
    // Otherwise the chosen comparator would lose its effect.
    EXPECT_EQ(Word(kEtmtecr1), 0u);
    EXPECT_EQ(Word(kEtmtecr2), 1u);

    const auto startStop = MakeEtm();
    // Start/stop sets bit 25 but names no comparator or range, so the default still adds bit 24,
    // which makes 0x3000000.
    ASSERT_EQ(startStop->set_TraceEnable_startstop(Acquire(*startStop, 12), {{0, {}}, {0, {}}, true, false}), 0);
    EXPECT_EQ(startStop->program_etm({false, false, 0}), 0);
    EXPECT_EQ(Word(kEtmtecr1), 0x3000000u) << "start/stop alone still gets exclude mode";
}

TEST_F(Etm3p3Settings, UpdatingTheControlRewritesItsDataFieldsOnce)
{
    const auto etm = MakeEtm({0, 0, 0, false, 0, 0, 0, false});
    std::size_t mark = Mark();
    EXPECT_EQ(etm->program_etm({true, true, 3}), 0);
    // Data access 3 goes to bits 3:2 as 0xC and the second option to bit 20. With the programming
    // bit, 0x840 becomes 0x100c4c.
    EXPECT_THAT(WritesSince(mark), ::testing::Contains("ETMCR=0x100c4c"));
    // The image does not carry the programming bit; it is added only to the word that is written.
    EXPECT_EQ(etm->control_register().value, 0x10084Cu);

    mark = Mark();
    EXPECT_EQ(etm->program_etm({true, true, 3}), 0);
    EXPECT_EQ(WritesSince(mark).front(), "ETMCR=0x100c4c");
    EXPECT_EQ(WritesSince(mark)[1], "ETMTRACEIDR=0x21") << "nothing to change";

    mark = Mark();
    EXPECT_EQ(etm->program_etm({false, false, 1}), 0);
    EXPECT_EQ(WritesSince(mark)[1], "ETMTRACEIDR=0x21") << "the options count only with update_control";
    EXPECT_EQ(etm->program_etm({true, false, 0x6}), 0);
    // Of data_access 0x6 only the low two bits count: 2 << 2 is 0x8. The second option is now
    // false, so bit 20 goes away again.
    EXPECT_EQ(etm->control_register().value, 0x848u) << "two bits of data_access";
}

TEST_F(Etm3p3Settings, AnEnabledUnitIsReenabledAfterItsPass)
{
    const auto etm = MakeEtm({0, 0, 0, false, 0, 0, 0, false});
    std::size_t mark = Mark();
    EXPECT_EQ(etm->enable(), 0);
    EXPECT_TRUE(etm->is_enabled());
    // Without bit 10, the programming bit, the unit runs.
    EXPECT_THAT(WritesSince(mark), ElementsAre("ETMCR=0x840"));

    mark = Mark();
    EXPECT_EQ(etm->program_etm({false, false, 0}), 0);
    const std::vector<std::string> writes = WritesSince(mark);
    // The pass has to stop the unit before it writes the table and start it again as its last
    // write.
    EXPECT_EQ(writes.front(), "ETMCR=0xc40");
    EXPECT_EQ(writes.back(), "ETMCR=0x840");
    EXPECT_TRUE(etm->is_enabled());
}

TEST_F(Etm3p3Settings, AStuckStatusAnswers3AndAnEnabledUnitIsStillReenabled)
{
    const auto etm = MakeEtm({0, 0, 0, false, 0, 0, 0, false});
    ASSERT_EQ(etm->enable(), 0);
    // Frozen after the enable, which waits for the same status and could not finish otherwise.
    FreezeStatus();
    const std::size_t mark = Mark();
    EXPECT_EQ(etm->program_etm({false, false, 0}), 3);
    // The unit never confirms the programming state, so the table must not be written. The enable
    // is still sent, so a failed pass does not leave a running unit stopped.
    EXPECT_THAT(WritesSince(mark), ElementsAre("ETMCR=0xc40", "ETMCR=0x840")) << "no table written";
    EXPECT_EQ(ReadsOf(mark, kEtmsr), 12) << "eleven for the pass, one for the re-enable";
    EXPECT_TRUE(etm->is_enabled());
}

TEST_F(Etm3p3Settings, EnableAndDisableWaitForTheProgrammingBit)
{
    const auto etm = MakeEtm();
    // Gives the table a started state, which the disable below has to write back.
    ASSERT_EQ(etm->set_TraceEnable_startstop(Acquire(*etm, 12), {{0, {}}, {0, {}}, true, false}), 0);
    ASSERT_EQ(etm->program_etm({false, false, 0}), 0);
    ASSERT_EQ(Word(kEtmsr), 0x6u) << "programming, and started";
    ASSERT_EQ(etm->enable(), 0);

    std::size_t mark = Mark();
    // Bit 2 of ETMSR must come back after the programming bit is set, so the disable adds a status
    // write: 0x6 is programming plus started.
    EXPECT_EQ(etm->disable(), 0);
    EXPECT_THAT(WritesSince(mark), ElementsAre("ETMCR=0xc40", "ETMSR=0x6")) << "the started state is kept";
    EXPECT_FALSE(etm->is_enabled());

    // The control acquired above is used again by its id. With the started state off there is
    // nothing to write back, and the next disable writes ETMCR alone.
    ASSERT_EQ(etm->set_TraceEnable_startstop(Id(12, 0), {{0, {}}, {0, {}}, false, true}), 0);
    mark = Mark();
    EXPECT_EQ(etm->disable(), 0);
    EXPECT_THAT(WritesSince(mark), ElementsAre("ETMCR=0xc40"));

    FreezeStatus();
    // The status stays at programming, so the wait runs out with 3 and the unit must not count as
    // enabled.
    EXPECT_EQ(etm->enable(), 3);
    EXPECT_FALSE(etm->is_enabled());
    // Now the control write itself fails. The 5 must come through as the access error and not as
    // the 3 of a wait that ran out.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kEtmcr, nullptr, 9));
    EXPECT_EQ(etm->disable(), 5);
}

}  // namespace
}  // namespace ArmDebugTests
