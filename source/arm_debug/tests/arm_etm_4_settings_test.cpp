// The ETMv4 unit's settings (ViewInst, event selectors, resource selectors,
// comparators, single-shot controls, trace id and options) and how a
// programming pass, enable and disable bring them to the unit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "arm_etm_4.h"
#include "arm_etm_fixture.h"

namespace ArmDebugTests {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ArmDebugTesting::Etmv4Resources;

using Etm4Settings = EtmTest;

// Builds a comparator set whose count matches its ids. The ids must fit the set's array, for which
// the settings accept at most 16 entries; cases that need a wrong count, such as 17 or -1, write
// the struct out by hand instead.
arm_debug_etm_comparator_set_t Set(std::vector<arm_debug_resource_t> ids)
{
    // The cast is needed because brace initialisation rejects the narrowing from size_t to
    // int32_t.
    arm_debug_etm_comparator_set_t set{static_cast<int32_t>(ids.size()), {}};
    for (std::size_t index = 0; index < ids.size(); ++index) {
        set.ids[index] = ids[index];
    }
    return set;
}

// ViewInst

TEST_F(Etm4Settings, IncludeAndExcludeAddRangesAndSkipSingleComparators)
{
    // Resource numbers start at 0 on this unit, unlike the ETMv3.3 one, so a number can serve
    // directly as a bit position.
    const auto etm = MakeEtmv4();
    const arm_debug_resource_t viewInst = Acquire(*etm, 15);
    // Ranges 1 and 3 set bits 1 and 3, which gives 0x0A. The ids of kinds 1 and 3 name single
    // comparators and are passed over without an error.
    EXPECT_EQ(etm->set_ViewInst_include(viewInst, Set({Id(1, 0), Id(2, 1), Id(3, 2, 1), Id(2, 3)})), 0);
    EXPECT_EQ(TableValue(*etm, "TRCVIIECTLR"), 0x0Au);
    // Exclusions use the upper half of the same register: range 0 gives bit 16 and range 2 gives
    // bit 18, so 0x00050000 joins the include bits. Kind 4 counts as a range here.
    EXPECT_EQ(etm->set_ViewInst_exclude(viewInst, Set({Id(2, 0), Id(4, 2)})), 0);
    EXPECT_EQ(TableValue(*etm, "TRCVIIECTLR"), 0x0005000Au);
    EXPECT_EQ(etm->set_ViewInst_include(viewInst, Set({Id(2, 0)})), 0);
    EXPECT_EQ(TableValue(*etm, "TRCVIIECTLR"), 0x0005000Bu) << "ranges join those set";
    EXPECT_EQ(etm->set_ViewInst_include(viewInst, Set({Id(1, 3)})), 0) << "nothing to include";
    EXPECT_EQ(TableValue(*etm, "TRCVIIECTLR"), 0x0005000Bu);
}

// Runs sets that must be refused as a whole through both ViewInst calls.
class Etm4RefusedSet : public Etm4Settings, public ::testing::WithParamInterface<RefusedSet> {};

TEST_P(Etm4RefusedSet, ChangesNothing)
{
    const RefusedSet& row = GetParam();
    const auto etm = MakeEtmv4();
    // Hold the ViewInst control, so that a refusal comes from the row's own fault and not from a
    // control nobody has acquired.
    Acquire(*etm, 15);
    const std::vector<std::string> before = Records(*etm);
    EXPECT_EQ(etm->set_ViewInst_include(row.control, row.set), row.result);
    EXPECT_EQ(etm->set_ViewInst_exclude(row.control, row.set), row.result);
    // Several rows put the valid range 0 before or beside the bad id. An unchanged list shows that
    // the set is checked to its end before any of it is applied.
    EXPECT_EQ(Records(*etm), before);
}

// 51 stands for an unsuitable id and 2 for a count outside 0 to 16. Ranges end at 7, as the
// include and exclude fields have eight bits each. The last two rows spell out the struct because
// Set cannot produce a count that disagrees with its list.
INSTANTIATE_TEST_SUITE_P(
    , Etm4RefusedSet,
    ::testing::Values(RefusedSet{"a control of another kind", Id(21, 0), Set({Id(2, 0)}), 51},
                      RefusedSet{"a selector in the set", Id(15, 0), Set({Id(2, 0), Id(17, 2)}), 51},
                      RefusedSet{"a context-ID comparator in the set", Id(15, 0), Set({Id(7, 0)}), 51},
                      RefusedSet{"range 8", Id(15, 0), Set({Id(2, 8)}), 51},
                      RefusedSet{"more than 16 ids", Id(15, 0), {17, {}}, 2},
                      RefusedSet{"a negative count", Id(15, 0), {-1, {}}, 2}));

TEST_F(Etm4Settings, StartStopAppliesItsFixedSettingsThenTheComparators)
{
    const auto etm = MakeEtmv4();
    const arm_debug_resource_t viewInst = Acquire(*etm, 15);
    // Start from values with extra bits set, which shows the bits that the fixed settings replace
    // and those that they leave alone.
    ASSERT_EQ(etm->modify_register("TRCEVENTCTL1R", 0x21, 0xFFFFFFFF), 0);
    ASSERT_EQ(etm->modify_register("TRCSTALLCTLR", 0x1FF, 0xFFFFFFFF), 0);
    ASSERT_EQ(etm->modify_register("TRCSYNCPR", 0xE3, 0xFFFFFFFF), 0);

    EXPECT_EQ(etm->set_ViewInst_startstop(viewInst, {Set({Id(1, 0), Id(1, 3)}), Set({Id(1, 5)}), true, false}), 0);
    EXPECT_EQ(TableValue(*etm, "TRCEVENTCTL1R"), 0x21u) << "touched, not changed";
    // 0x1FF became 0xFC: bits 8, 1 and 0 were cleared.
    EXPECT_EQ(TableValue(*etm, "TRCSTALLCTLR"), 0xFCu);
    // 0xE3 became 0xEC: the low bits now hold 12 and the upper three bits survived.
    EXPECT_EQ(TableValue(*etm, "TRCSYNCPR"), 0xECu);
    // Start comparators use the low half and stop comparators the high half: 0 and 3 give 0x9, and
    // 5 gives bit 21, 0x200000.
    EXPECT_EQ(TableValue(*etm, "TRCVISSCTLR"), 0x00200009u);
    EXPECT_EQ(TableValue(*etm, "TRCVICTLR"), 0x200u) << "started";

    // Stop comparator 1 adds bit 17 to what is already there. Passing false for started does not
    // clear the started bit, and neither does passing true for stopped.
    EXPECT_EQ(etm->set_ViewInst_startstop(viewInst, {Set({}), Set({Id(1, 1)}), false, true}), 0);
    EXPECT_EQ(TableValue(*etm, "TRCVISSCTLR"), 0x00220009u) << "comparators are added";
    EXPECT_EQ(TableValue(*etm, "TRCVICTLR"), 0x200u) << "stopped is not read";

    // A range is refused only once the fixed settings are applied.
    ASSERT_EQ(etm->modify_register("TRCSYNCPR", 3, 0xFFFFFFFF), 0);
    // 3 turning into 0xC proves that the fixed settings went in before the refusal. Start
    // comparator 2 was valid, but its bit 2 is missing from TRCVISSCTLR, so neither set is stored
    // when one of them is bad.
    EXPECT_EQ(etm->set_ViewInst_startstop(viewInst, {Set({Id(1, 2)}), Set({Id(2, 0)}), true, false}), 51);
    EXPECT_EQ(TableValue(*etm, "TRCSYNCPR"), 0xCu);
    EXPECT_EQ(TableValue(*etm, "TRCVISSCTLR"), 0x00220009u);

    // Taken once the fixed settings are in place. Applying them again gives the same values, so
    // the comparison also holds for a call that gets as far as them before it is refused.
    const std::vector<std::string> before = Records(*etm);
    EXPECT_EQ(etm->set_ViewInst_startstop(Id(21, 0), {Set({}), Set({}), true, false}), 51);
    EXPECT_EQ(etm->set_ViewInst_startstop(viewInst, {{17, {}}, Set({}), true, false}), 2);
    EXPECT_EQ(etm->set_ViewInst_startstop(viewInst, {Set({}), {-1, {}}, true, false}), 2);
    // Comparator 16 is one past the 16 bits of the start field.
    EXPECT_EQ(etm->set_ViewInst_startstop(viewInst, {Set({Id(1, 16)}), Set({}), true, false}), 51);
    EXPECT_EQ(Records(*etm), before) << "a bad count writes nothing";
}

// Event selectors

struct EventSelector {
    const char* what;
    // Its kind decides between a single selector, a pair and the constants; its number goes into
    // the low bits of the event field.
    arm_debug_resource_t selector;
    // 0 if the selector is accepted. 2 if its kind cannot drive an event, in which case both
    // registers must keep their old contents and value is not used.
    int result;
    uint32_t value;  // the event field's new value
};

void PrintTo(const EventSelector& row, std::ostream* out)
{
    *out << row.what;
}

class Etm4EventSelector : public Etm4Settings, public ::testing::WithParamInterface<EventSelector> {};

// Runs one selector through two settings that share the same 8-bit encoding but place it in
// different registers.
TEST_P(Etm4EventSelector, GoesIntoTheViewInstEventAndAnEventOutput)
{
    const EventSelector& row = GetParam();
    const auto etm = MakeEtmv4();
    // The event field is filled with ones and bit 9 is set beside it, so a field that is OR-ed
    // instead of replaced, or a lost started bit, would show.
    ASSERT_EQ(etm->modify_register("TRCVICTLR", 0x2FF, 0xFFFFFFFF), 0);
    ASSERT_EQ(etm->modify_register("TRCEVENTCTL0R", 0xAABBCCDD, 0xFFFFFFFF), 0);
    EXPECT_EQ(etm->set_ViewInst_event(Id(1, 0), row.selector), row.result) << "the ViewInst id is not read";
    EXPECT_EQ(etm->set_trace_event_output(Id(8, 1), row.selector), row.result);
    if (row.result == 0) {
        EXPECT_EQ(TableValue(*etm, "TRCVICTLR"), 0x200u | row.value);
        // Event 1 owns bits 8 to 15, so only the 0xCC byte changes. For pair 3 the result is
        // 0xAABB83DD.
        EXPECT_EQ(TableValue(*etm, "TRCEVENTCTL0R"), 0xAABB00DDu | row.value << 8);
    } else {
        EXPECT_EQ(TableValue(*etm, "TRCVICTLR"), 0x2FFu);
        EXPECT_EQ(TableValue(*etm, "TRCEVENTCTL0R"), 0xAABBCCDDu);
    }
}

// A single selector is stored as its number in five bits, so 33 becomes 33 - 32 = 1. A pair sets
// bit 7 and keeps four bits of its number, so 17 becomes 0x80 | 1 = 0x81. FALSE and TRUE are
// encoded as selectors 0 and 1, whose results are constant in ETMv4.
INSTANTIATE_TEST_SUITE_P(, Etm4EventSelector,
                         ::testing::Values(EventSelector{"selector 5", Id(17, 5), 0, 0x05},
                                           EventSelector{"selector 33, five bits", Id(17, 33), 0, 0x01},
                                           EventSelector{"pair 3", Id(18, 3), 0, 0x83},
                                           EventSelector{"pair 17, four bits", Id(18, 17), 0, 0x81},
                                           EventSelector{"FALSE", Id(19, 0), 0, 0x00},
                                           EventSelector{"TRUE", Id(20, 0), 0, 0x01},
                                           EventSelector{"a comparator", Id(1, 0), 2, 0},
                                           EventSelector{"the ViewInst control", Id(15, 0), 2, 0}));

TEST_F(Etm4Settings, AnEventOutputFillsOnlyItsEventsField)
{
    // The second argument is the number of events the unit has.
    const auto etm = MakeEtmv4({}, 4);
    ASSERT_EQ(etm->modify_register("TRCEVENTCTL0R", 0x11, 0xFFFFFFFF), 0);
    EXPECT_EQ(etm->set_trace_event_output(Id(8, 1), Id(17, 5)), 0);
    EXPECT_EQ(TableValue(*etm, "TRCEVENTCTL0R"), 0x0511u);
    // Event 3 starts at bit 24 and pair 2 encodes as 0x82, hence 0x82000000 on top of the 0x0511
    // already there.
    EXPECT_EQ(etm->set_trace_event_output(Id(8, 3), Id(18, 2)), 0);
    EXPECT_EQ(TableValue(*etm, "TRCEVENTCTL0R"), 0x82000511u);

    const auto twoEvents = MakeEtmv4({}, 2);
    EXPECT_EQ(twoEvents->set_trace_event_output(Id(8, 2), Id(20, 0)), 51) << "the unit has events 0 and 1";
    // An event number far past the end is refused in the same way, before it can be turned into a
    // shift.
    EXPECT_EQ(twoEvents->set_trace_event_output(Id(8, 63), Id(20, 0)), 51);
    EXPECT_EQ(TableValue(*twoEvents, "TRCEVENTCTL0R"), 0u);
}

// Resource selectors

// Selection a is comparator 3 of group 2, b context-ID comparator 1 of group 3.
constexpr arm_debug_etm_resource_ref_t kA{0x20000, 0x20000000 | 1u << 22 | 3u << 16};
// The first member is the group, already in its register position. The second is a resource id
// with its number from bit 16 up, and number n becomes select bit n: comparator 3 gives 0x20000 |
// 1 << 3 = 0x20008, and comparator 1 here gives 0x30000 | 1 << 1 = 0x30002.
constexpr arm_debug_etm_resource_ref_t kB{0x30000, 0x20000000 | 7u << 22 | 1u << 16};
// Inverts the result of one selector.
constexpr uint32_t kInv = 1u << 20;
// Inverts the combined result of a pair; it is expected in the even selector of the pair and not
// in the odd one.
constexpr uint32_t kPairInv = 1u << 21;

// One pair function and the two selector registers it must produce. A refused type expects zero in
// both, the value they have before the call.
struct PairFunction {
    uint32_t type;
    int result;
    uint32_t even;  // TRCRSCTLRn2
    uint32_t odd;   // TRCRSCTLRn3
};

void PrintTo(const PairFunction& row, std::ostream* out)
{
    *out << "type " << row.type;
}

// Feeds the same two selections through every type, so the rows differ in nothing but the
// inversion bits.
class Etm4SelectorPair : public Etm4Settings, public ::testing::WithParamInterface<PairFunction> {};

TEST_P(Etm4SelectorPair, CombinesItsSelectorsWithTheInversionBits)
{
    const PairFunction& row = GetParam();
    const auto etm = MakeEtmv4();
    const arm_debug_resource_t pair = Acquire(*etm, 18);
    // Pair n covers selectors 2n and 2n + 1. Pair 0 is the constant FALSE and TRUE selectors, so
    // the first pair handed out is 1, with registers 2 and 3.
    ASSERT_EQ(pair, Id(18, 1));
    EXPECT_EQ(etm->set_rscsel_pair(pair, {kA, kB, row.type}), row.result);
    EXPECT_EQ(TableValue(*etm, "TRCRSCTLRn2"), row.even);
    EXPECT_EQ(TableValue(*etm, "TRCRSCTLRn3"), row.odd);
}

// Types 2 to 7 give six of the eight combinations of the three inversion bits. The other two, odd
// alone and even with the pair bit, are types 3 and 6 with the selections swapped. Types 0, 1 and
// 8 lie outside that range and answer 2.
INSTANTIATE_TEST_SUITE_P(, Etm4SelectorPair,
                         ::testing::Values(PairFunction{2, 0, 0x20008, 0x30002},
                                           PairFunction{3, 0, 0x20008 | kInv, 0x30002},
                                           PairFunction{4, 0, 0x20008 | kInv, 0x30002 | kInv},
                                           PairFunction{5, 0, 0x20008 | kInv | kPairInv, 0x30002 | kInv},
                                           PairFunction{6, 0, 0x20008 | kPairInv, 0x30002 | kInv},
                                           PairFunction{7, 0, 0x20008 | kPairInv, 0x30002},
                                           PairFunction{0, 2, 0, 0}, PairFunction{1, 2, 0, 0},
                                           PairFunction{8, 2, 0, 0}));

TEST_F(Etm4Settings, ASelectorPairNeedsBothSelectionsAndAPairId)
{
    const auto etm = MakeEtmv4();
    const arm_debug_resource_t pair = Acquire(*etm, 18);
    // A held single selector, so that its refusal below is about its kind and not about a missing
    // acquire.
    const arm_debug_resource_t single = Acquire(*etm, 17);
    const std::vector<std::string> before = Records(*etm);
    // Group 0xFFFFFF marks a selection as unused. A pair needs both, so either one missing answers
    // 71.
    EXPECT_EQ(etm->set_rscsel_pair(pair, {{0xFFFFFF, 0}, kB, 2}), 71);
    // Type 9 alone would answer 2; getting 71 fixes the order of the checks.
    EXPECT_EQ(etm->set_rscsel_pair(pair, {kA, {0xFFFFFF, 0}, 9}), 71) << "before the type";
    EXPECT_EQ(etm->set_rscsel_pair(single, {kA, kB, 2}), 51);
    EXPECT_EQ(etm->set_rscsel_pair(Id(1, 2), {kA, kB, 2}), 51) << "no selectors of a comparator's number";
    EXPECT_EQ(Records(*etm), before);
}

TEST_F(Etm4Settings, ASingleSelectorSelectsOrInverts)
{
    const auto etm = MakeEtmv4();
    const arm_debug_resource_t single = Acquire(*etm, 17);
    // Selectors 0 and 1 are the constants, so the first one free for use is 2.
    ASSERT_EQ(single, Id(17, 2));
    // Type 0 takes the selection as it is and type 1 inverts it; the second selection is not
    // needed.
    EXPECT_EQ(etm->set_rscsel_single(single, {kA, {}, 0}), 0);
    EXPECT_EQ(TableValue(*etm, "TRCRSCTLRn2"), 0x20008u);
    // The register is replaced, not added to: nothing of 0x20008 is left.
    EXPECT_EQ(etm->set_rscsel_single(single, {kB, {}, 1}), 0);
    EXPECT_EQ(TableValue(*etm, "TRCRSCTLRn2"), 0x30002u | kInv);

    const std::vector<std::string> before = Records(*etm);
    // The same marker that a pair refuses with 71 is a success here, and type 7 is not even looked
    // at. With a real selection a type other than 0 or 1 answers 2, as the next call shows.
    EXPECT_EQ(etm->set_rscsel_single(single, {{0xFFFFFF, Id(1, 0)}, {}, 7}), 0) << "not used: nothing to do";
    EXPECT_EQ(etm->set_rscsel_single(single, {kA, {}, 2}), 2);
    EXPECT_EQ(etm->set_rscsel_single(Id(18, 1), {kA, {}, 0}), 51);
    EXPECT_EQ(Records(*etm), before);
}

// Comparators

struct ComparatorContext {
    const char* what;
    // The first number is the count of address comparator pairs, the fifth that of context-ID
    // comparators and the sixth that of VMID comparators. The last two decide whether a comparator
    // number has to be encoded.
    Etmv4Resources resources;
    bool contextIdMatch;
    arm_debug_resource_t contextIdComparator;
    bool vmidMatch;
    arm_debug_resource_t vmidComparator;
    // Expected in the single comparator and in both halves of the range.
    uint64_t attributes;  // TRCACATRn
};

void PrintTo(const ComparatorContext& row, std::ostream* out)
{
    *out << row.what;
}

// Applies one context to a single comparator and to a range on a unit with two address pairs.
class Etm4ComparatorContext : public Etm4Settings, public ::testing::WithParamInterface<ComparatorContext> {};

TEST_P(Etm4ComparatorContext, GoesIntoTheAttributesOfEachComparator)
{
    const ComparatorContext& row = GetParam();
    const auto etm = MakeEtmv4(row.resources);
    const arm_debug_resource_t single = Acquire(*etm, 1);
    const arm_debug_resource_t range = Acquire(*etm, 2);
    // Single comparator 0 occupies pair 0, so the range has to be pair 1, which is comparators 2
    // and 3.
    ASSERT_EQ(range, Id(2, 1));
    const arm_debug_etm_resource_ref_t contextId{0, row.contextIdComparator};
    const arm_debug_etm_resource_ref_t vmid{0, row.vmidComparator};

    // The upper half of the address must survive, which a 32-bit table entry would lose. The
    // nonzero size, access, security and exact-match arguments must leave no trace in the
    // attributes.
    EXPECT_EQ(etm->set_addrcompare(single, {0xFFFF000080001234, 3, 1, 3, row.contextIdMatch, contextId, true,
                                            row.vmidMatch, vmid}),
              0);
    EXPECT_EQ(TableValue(*etm, "TRCACVR0"), 0xFFFF000080001234u);
    EXPECT_EQ(TableValue(*etm, "TRCACATR0"), row.attributes) << "size, access, security and exact match unused";

    // The even comparator takes the start address and the odd one the end address. Both need the
    // same attributes.
    EXPECT_EQ(etm->set_rangeaddrcompare(range, {0x100000000, 0x1FFFFFFFF, 0, 0, 0, row.contextIdMatch, contextId,
                                                false, row.vmidMatch, vmid}),
              0);
    EXPECT_EQ(TableValue(*etm, "TRCACVR2"), 0x100000000u);
    EXPECT_EQ(TableValue(*etm, "TRCACATR2"), row.attributes);
    EXPECT_EQ(TableValue(*etm, "TRCACVR3"), 0x1FFFFFFFFu);
    EXPECT_EQ(TableValue(*etm, "TRCACATR3"), row.attributes);
}

// A context-ID match sets bit 2 and a VMID match sets bit 3. If the unit has more than one
// comparator of a matched kind, the low three bits of its number go in from bit 4: number 2 of
// three gives 0x4 | 2 << 4 = 0x24. With both matched, numbers 1 and 2 merge into 3, giving 0xC | 3
// << 4 = 0x3C. Number 9 is cut to 1, hence 0x14.
INSTANTIATE_TEST_SUITE_P(
    , Etm4ComparatorContext,
    ::testing::Values(ComparatorContext{"no context", {2, 0, 0, 0, 1, 1}, false, Id(7, 0), false, Id(16, 0), 0x0},
                      ComparatorContext{"a context ID of the only comparator", {2, 0, 0, 0, 1, 1}, true, Id(7, 0),
                                        false, Id(16, 0), 0x4},
                      ComparatorContext{"a VMID of the only comparator", {2, 0, 0, 0, 1, 1}, false, Id(7, 0), true,
                                        Id(16, 0), 0x8},
                      ComparatorContext{"one context-ID comparator of three", {2, 0, 0, 0, 3, 1}, true, Id(7, 2),
                                        false, Id(16, 0), 0x24},
                      ComparatorContext{"one VMID comparator of two", {2, 0, 0, 0, 1, 2}, false, Id(7, 0), true,
                                        Id(16, 1), 0x18},
                      ComparatorContext{"both, their numbers OR-ed", {2, 0, 0, 0, 2, 4}, true, Id(7, 1), true,
                                        Id(16, 2), 0x3C},
                      ComparatorContext{"an unmatched comparator's number is not read", {2, 0, 0, 0, 2, 2}, true,
                                        Id(7, 1), false, Id(16, 2), 0x14},
                      ComparatorContext{"three bits of the number", {2, 0, 0, 0, 2, 1}, true, Id(7, 9), false,
                                        Id(16, 0), 0x14}));

TEST_F(Etm4Settings, ComparatorSettingsNeedAnIdOfTheirKindHeldWhereSaid)
{
    // Three address pairs, two context-ID comparators and two VMID comparators, so each kind has
    // an unheld one left to be refused or accepted.
    const auto etm = MakeEtmv4({3, 0, 0, 0, 2, 2});
    const arm_debug_resource_t single = Acquire(*etm, 1);  // 0
    const arm_debug_resource_t range = Acquire(*etm, 2);   // pair 1
    const arm_debug_resource_t contextId = Acquire(*etm, 7);
    const arm_debug_etm_addrcompare_t at{0x1000, 0, 0, 0, false, {}, false, false, {}};
    const arm_debug_etm_rangeaddrcompare_t between{0x2000, 0x2FFF, 0, 0, 0, false, {}, false, false, {}};
    const std::vector<std::string> before = Records(*etm);
    // Comparator 1 is free although its neighbour 0 is held: a single setting looks at that
    // comparator alone.
    EXPECT_EQ(etm->set_addrcompare(Id(1, 1), at), 51) << "not held";
    EXPECT_EQ(etm->set_addrcompare(range, at), 51);
    EXPECT_EQ(etm->set_rangeaddrcompare(Id(2, 2), between), 51) << "not held";
    EXPECT_EQ(etm->set_rangeaddrcompare(single, between), 51);
    EXPECT_EQ(etm->set_contextidcompare(Id(7, 1), {1, 1}), 51) << "not held";
    EXPECT_EQ(etm->set_contextidcompare(single, {1, 1}), 51) << "a held comparator of kind 1";
    // Being held is not enough, as a context-ID comparator cannot stand in for a VMID one.
    EXPECT_EQ(etm->set_vmidcompare(contextId, 5), 51);
    EXPECT_EQ(Records(*etm), before);

    // The range acquire counted a use of comparators 2 and 3. Dropping 3 on its own still leaves
    // the pair usable, so one held half is sufficient for a range setting.
    ASSERT_EQ(etm->release_rsc(Id(1, 3)), 0) << "comparator 2 still holds pair 1";
    EXPECT_EQ(etm->set_rangeaddrcompare(range, between), 0);
    EXPECT_EQ(etm->set_contextidcompare(contextId, {0xDEADBEEF, 0xFF}), 0);
    EXPECT_EQ(TableValue(*etm, "TRCCIDCVR0"), 0xDEADBEEFu);
    EXPECT_EQ(etm->set_vmidcompare(Id(16, 1), 0x42), 0) << "a VMID comparator need not be held";
    EXPECT_EQ(TableValue(*etm, "TRCVMIDCVR1"), 0x42u);
}

// Single-shot comparator controls

TEST_F(Etm4Settings, SingleShotStartsFromTheControlTheUnitHolds)
{
    // Four address pairs and two single-shot controls.
    const auto etm = MakeEtmv4({4, 0, 0, 2, 0, 0});
    // Goes into the unit and not into the table, so bit 8 can appear in the results only if the
    // setting reads the register first.
    Poke(Trcssccr(1), 0x100);
    std::size_t mark = Mark();
    EXPECT_EQ(etm->set_single_shot_cmp(Id(21, 1), {Id(1, 2), false}), 0);
    // Control 1 is at offset 0x280 + 4 * 1.
    EXPECT_EQ(ReadsOf(mark, kEtmBase + 0x284), 1);
    // The 0x100 from the unit, bit 2 for comparator 2 and bit 24 for RST.
    EXPECT_EQ(TableValue(*etm, "TRCSSCCRn1"), 0x01000104u) << "RST, as it may fire again";

    // Range 3 is bit 16 + 3. The unit still holds 0x100 because nothing has been programmed, so
    // comparator 2 and RST from the previous call are gone from the table: settings made before a
    // programming pass do not add up.
    EXPECT_EQ(etm->set_single_shot_cmp(Id(21, 1), {Id(2, 3), true}), 0);
    EXPECT_EQ(TableValue(*etm, "TRCSSCCRn1"), 0x00080100u) << "read again from the unit";

    Poke(Trcssccr(1), 0x01000104);
    mark = Mark();
    EXPECT_EQ(etm->clear_single_shot_cmp(Id(21, 1), Id(1, 2)), 0);
    EXPECT_EQ(ReadsOf(mark, kEtmBase + 0x284), 1);
    // Clearing drops the comparator's own bit and keeps RST and bit 8.
    EXPECT_EQ(TableValue(*etm, "TRCSSCCRn1"), 0x01000100u);
    Poke(Trcssccr(1), 0x00080000);
    EXPECT_EQ(etm->clear_single_shot_cmp(Id(21, 1), Id(2, 3)), 0);
    EXPECT_EQ(TableValue(*etm, "TRCSSCCRn1"), 0u);

    const std::vector<std::string> before = Records(*etm);
    EXPECT_EQ(etm->set_single_shot_cmp(Id(21, 0), {Id(7, 0), true}), 51);
    EXPECT_EQ(etm->set_single_shot_cmp(Id(21, 0), {Id(1, 16), true}), 51) << "beyond the comparator field";
    EXPECT_EQ(etm->clear_single_shot_cmp(Id(21, 0), Id(2, 8)), 51) << "beyond the range field";
    // The fault hits the read that both calls begin with. They answer 4 and leave the table as it
    // was, so no value is made up for a register that could not be read.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, Trcssccr(0), nullptr, 9));
    EXPECT_EQ(etm->set_single_shot_cmp(Id(21, 0), {Id(1, 0), true}), 4);
    EXPECT_EQ(etm->clear_single_shot_cmp(Id(21, 0), Id(1, 0)), 4);
    EXPECT_EQ(Records(*etm), before);
}

// Trace id and options

struct TraceOptions {
    arm_debug_etm_trace_options_t options;
    // The TRCCONFIGR bits that the options must turn on; the other option bits must end up clear.
    uint32_t bits;
};

void PrintTo(const TraceOptions& row, std::ostream* out)
{
    *out << "bits 0x" << std::hex << row.bits;
}

// Tries each option alone, then none and all of them, against a register full of ones.
class Etm4TraceOptions : public Etm4Settings, public ::testing::WithParamInterface<TraceOptions> {};

TEST_P(Etm4TraceOptions, SetTheirBitsAndKeepTheRest)
{
    const auto etm = MakeEtmv4();
    ASSERT_EQ(etm->modify_register("TRCCONFIGR", 0xFFFFFFFF, 0xFFFFFFFF), 0);
    EXPECT_EQ(etm->set_trace_options(GetParam().options), 0);
    // 0xFFFFE73F is all ones without 0x18C0, the four option bits together. Options that are off
    // are therefore cleared, and bits outside the four keep their value.
    EXPECT_EQ(TableValue(*etm, "TRCCONFIGR"), 0xFFFFE73Fu | GetParam().bits);
}

INSTANTIATE_TEST_SUITE_P(, Etm4TraceOptions,
                         ::testing::Values(TraceOptions{{false, false, false, false}, 0},
                                           TraceOptions{{true, false, false, false}, 0x80},
                                           TraceOptions{{false, true, false, false}, 0x40},
                                           TraceOptions{{false, false, true, false}, 0x1000},
                                           TraceOptions{{false, false, false, true}, 0x800},
                                           TraceOptions{{true, true, true, true}, 0x18C0}));

TEST_F(Etm4Settings, TheTraceIdTakesTheWholeRegister)
{
    const auto etm = MakeEtmv4();
    EXPECT_EQ(TableValue(*etm, "TRCTRACEIDR"), kEtmTraceId);
    EXPECT_EQ(etm->set_trace_id(0x35), 0);
    EXPECT_EQ(TableValue(*etm, "TRCTRACEIDR"), 0x35u);
}

// Programming

TEST_F(Etm4Settings, ProgrammingWritesTheListInOrderAndEnablesTheUnit)
{
    // One address pair and one event keep the list short enough to spell out in full.
    const auto etm = MakeEtmv4({1, 0, 0, 0, 0, 0}, 1);
    ASSERT_EQ(etm->set_addrcompare(Acquire(*etm, 1), {0x1122334455667788, 0, 0, 0, false, {}, false, false, {}}), 0);
    const std::size_t mark = Mark();
    EXPECT_EQ(etm->program_etm(), 0);
    // The unit is disabled first and enabled last, with the table in list order in between. The
    // address and attribute registers alternate by comparator, and registers that were never set
    // are written too, with zero.
    EXPECT_THAT(WritesSince(mark),
                ElementsAre("TRCPRGCTLR=0x0", "TRCTRACEIDR=0x21", "TRCCONFIGR=0x0", "TRCEVENTCTL0R=0x0",
                            "TRCEVENTCTL1R=0x0", "TRCSTALLCTLR=0x0", "TRCSYNCPR=0x0", "TRCTSCTLR=0x0",
                            "TRCVICTLR=0x0", "TRCVISSCTLR=0x0", "TRCVIIECTLR=0x0", "TRCACVR0=0x1122334455667788",
                            "TRCACATR0=0x0", "TRCACVR1=0x0", "TRCACATR1=0x0", "TRCPRGCTLR=0x1"));
    // The status was idle at the first poll, so a single read was enough.
    EXPECT_EQ(ReadsOf(mark, kTrcstatr), 1);
    EXPECT_THAT(CallsSince(mark), Contains(::testing::StartsWith("WriteMemory64 page=2 address=0x80030400 ")))
        << "one 64-bit transfer";
    // The lower address holds the low word of the 64-bit value.
    EXPECT_EQ(Word(Trcacvr(0)), 0x55667788u);
    EXPECT_EQ(Word(Trcacvr(0) + 4), 0x11223344u);
    EXPECT_EQ(Word(kTrcprgctlr), 1u);
    EXPECT_TRUE(etm->is_enabled());
}

TEST_F(Etm4Settings, AStuckStatusAnswers3AndLeavesTheUnitDisabled)
{
    const auto etm = MakeEtmv4({1, 0, 0, 0, 0, 0}, 1);
    // Enable the unit beforehand, so that finding it disabled afterwards is an effect of the
    // failed pass.
    ASSERT_EQ(etm->enable(), 0);
    FreezeStatus();
    const std::size_t mark = Mark();
    EXPECT_EQ(etm->program_etm(), 3);
    EXPECT_THAT(WritesSince(mark), ElementsAre("TRCPRGCTLR=0x0")) << "no table written";
    // The wait is bounded: it gives up after 11 reads and the pass ends with 3, before the first
    // table write.
    EXPECT_EQ(ReadsOf(mark, kTrcstatr), 11);
    EXPECT_EQ(Word(kTrcprgctlr), 0u);
    EXPECT_FALSE(etm->is_enabled());
}

TEST_F(Etm4Settings, AFailingTableWriteLeavesTheUnitDisabled)
{
    const auto etm = MakeEtmv4({1, 0, 0, 0, 0, 0}, 1);
    ASSERT_EQ(etm->enable(), 0);
    // TRCACVR1 is in the middle of the table, so writes before it succeed and TRCACATR1 would
    // still follow.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, Trcacvr(1), nullptr, 9));
    const std::size_t mark = Mark();
    EXPECT_EQ(etm->program_etm(), 5);
    // The failed write is the last one: the pass stops there, without the remaining register and
    // without the final enable. The unit stays off because the pass began by disabling it.
    EXPECT_EQ(WritesSince(mark).back(), "TRCACVR1=0x0 failed");
    EXPECT_EQ(Word(kTrcprgctlr), 0u);
    EXPECT_FALSE(etm->is_enabled());

    // The first call of the pass is the disable itself, so this covers a pass that fails before it
    // has changed anything.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, 9));
    EXPECT_EQ(etm->program_etm(), 5) << "TRCPRGCTLR cannot be written";
    EXPECT_FALSE(etm->is_enabled());
}

TEST_F(Etm4Settings, EnableAndDisableWriteTheControlWithoutWaiting)
{
    const auto etm = MakeEtmv4();
    std::size_t mark = Mark();
    EXPECT_EQ(etm->enable(), 0);
    EXPECT_THAT(WritesSince(mark), ElementsAre("TRCPRGCTLR=0x1"));
    // Unlike a programming pass, a plain enable or disable does not poll the status.
    EXPECT_EQ(ReadsOf(mark, kTrcstatr), 0);
    EXPECT_TRUE(etm->is_enabled());

    mark = Mark();
    EXPECT_EQ(etm->disable(), 0);
    EXPECT_THAT(WritesSince(mark), ElementsAre("TRCPRGCTLR=0x0"));
    EXPECT_EQ(ReadsOf(mark, kTrcstatr), 0);
    EXPECT_FALSE(etm->is_enabled());

    // The fault answers the write with 5. The enabled flag follows the outcome of the write and
    // not the request, so it stays false.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kTrcprgctlr, nullptr, 9));
    EXPECT_EQ(etm->enable(), 5);
    EXPECT_FALSE(etm->is_enabled()) << "only a write that worked counts";
}

// The request a Cortex-A53 core target makes to trace every instruction.
TEST_F(Etm4Settings, TheCortexA53RequestTracesFromTheStartedState)
{
    // A unit without a list yet; discover must come before the first acquire.
    const auto etm = MakeEtmv4Unit();
    arm_debug_resource_t viewInst = 0;
    arm_debug_resource_t always = 0;
    ASSERT_EQ(etm->discover(), 0);
    ASSERT_EQ(etm->acquire_rsc(15, &viewInst), 0);
    // Kind 20 is the constant TRUE selector, which makes the ViewInst event hold all the time.
    ASSERT_EQ(etm->acquire_rsc(20, &always), 0);
    ASSERT_EQ(etm->set_ViewInst_event(viewInst, always), 0);
    // Both sets are empty, yet the call matters: it sets the started bit and applies the fixed
    // settings. Without it no comparator would be there to start the trace.
    ASSERT_EQ(etm->set_ViewInst_startstop(viewInst, {Set({}), Set({}), true, false}), 0);
    ASSERT_EQ(etm->set_trace_options({false, true, false, true}), 0);
    EXPECT_EQ(etm->program_etm(), 0);
    // The started bit 0x200 with selector 1, TRUE, in the event field.
    EXPECT_EQ(Word(kTrcvictlr), 0x201u);
    // The second and fourth options, 0x40 | 0x800.
    EXPECT_EQ(Word(kTrcconfigr), 0x840u);
    // This value comes from the fixed settings of the start/stop call; nothing else in this
    // request sets it.
    EXPECT_EQ(Word(kEtmBase + 0x034), 12u) << "TRCSYNCPR";
    EXPECT_EQ(Word(kTrcprgctlr), 1u);
    EXPECT_TRUE(etm->is_enabled());
}

}  // namespace
}  // namespace ArmDebugTests
