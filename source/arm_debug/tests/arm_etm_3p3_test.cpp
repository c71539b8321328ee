// The ETMv3.3 unit's register list and its resources: what discovery builds,
// the order resources are handed out in, and what a release gives back and
// resets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "arm_etm_3p3.h"
#include "arm_etm_fixture.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using Etm3p3 = EtmTest;

// One discovery case: the block counts given to the emulated unit and the register list that must
// follow from them.
struct ListLayout {
    const char* what;
    EtmCounts counts;
    // An entry reads name@offset=value, with offset and value in hex. The entries stand in list
    // order, so a missing, moved or wrongly initialised register makes the case fail.
    std::vector<std::string> records;
};

// googletest finds this overload through argument-dependent lookup and prints the description for
// a failing row instead of its raw bytes.
void PrintTo(const ListLayout& row, std::ostream* out)
{
    *out << row.what;
}

class Etm3p3List : public Etm3p3, public ::testing::WithParamInterface<ListLayout> {};

TEST_P(Etm3p3List, FollowsTheCountsInDiscoveryOrder)
{
    const auto etm = MakeEtm(GetParam().counts);
    EXPECT_THAT(Records(*etm), ElementsAreArray(GetParam().records));
}

// Registers that are listed whatever the counts are; both rows start with them. The event
// registers begin at 0x406f, the event that never fires, and the trace id at 0x21, while the
// others begin at zero.
const std::vector<std::string> kFixedRecords = {
    "ETMTRACEIDR@0x200=0x21", "ETMTRIGGER@0x8=0x406f", "ETMSR@0x10=0x0", "ETMTEEVR@0x20=0x406f",
    "ETMTECR1@0x24=0x0",      "ETMTECR2@0x1c=0x0"};

// Takes the first list by value, so the shared kFixedRecords stays as it is while the copy grows.
std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The two rows bracket the optional blocks. Without any counts ETMTSSCR disappears along with the
// comparators, counter, sequencer and outputs, but the four ViewData registers remain. Register
// spacing differs by block: address comparator 2 sits 4 bytes after comparator 1 (0x40, 0x44),
// data comparator 2 sits 8 bytes after (0xc0, 0xc8).
INSTANTIATE_TEST_SUITE_P(
    , Etm3p3List,
    ::testing::Values(
        ListLayout{"every block",
                   {1, 2, 1, true, 1, 2, 2, true},
                   Joined(kFixedRecords,
                          {"ETMTSSCR@0x18=0x0",        "ETMVDEVR@0x30=0x406f",     "ETMVDCR1@0x34=0x0",
                           "ETMVDCR2@0x38=0x0",        "ETMVDCR3@0x3c=0x0",        "ETMACVR1@0x40=0x0",
                           "ETMACTR1@0x80=0x0",        "ETMACVR2@0x44=0x0",        "ETMACTR2@0x84=0x0",
                           "ETMDCVR1@0xc0=0x0",        "ETMDCMR1@0x100=0x0",       "ETMDCVR2@0xc8=0x0",
                           "ETMDCMR2@0x108=0x0",       "ETMCNTRLDVR1@0x140=0x0",   "ETMCNTENR1@0x150=0x0",
                           "ETMCNTRLDEVR1@0x160=0x0",  "ETMCNTVR1@0x170=0x0",      "ETMSQ12EVR@0x180=0x406f",
                           "ETMSQ21EVR@0x184=0x406f",  "ETMSQ23EVR@0x188=0x406f",  "ETMSQ31EVR@0x18c=0x406f",
                           "ETMSQ32EVR@0x190=0x406f",  "ETMSQ13EVR@0x194=0x406f",  "ETMSQR@0x19c=0x0",
                           "ETMEXTINSELR@0x1ec=0x0",   "ETMEXTOUTEVRn@0x1a0=0x0",  "ETMEXTOUTEVRn@0x1a4=0x0",
                           "ETMCIDCVR1@0x1b0=0x0",     "ETMCIDCVR2@0x1b4=0x0",     "ETMCIDCMR@0x1bc=0x0"})},
        ListLayout{"nothing counted",
                   {0, 0, 0, false, 0, 0, 0, false},
                   Joined(kFixedRecords,
                          {"ETMVDEVR@0x30=0x406f", "ETMVDCR1@0x34=0x0", "ETMVDCR2@0x38=0x0", "ETMVDCR3@0x3c=0x0"})}));

// Acquisition

TEST_F(Etm3p3, ComparatorsComeFromTheTopAndRangesSkipPairsWithAHeldComparator)
{
    // The default unit has eight address comparators, numbered from 1. Pair n is made of
    // comparators 2n-1 and 2n, so pair 4 is 7 and 8.
    const auto etm = MakeEtm();
    EXPECT_EQ(Acquire(*etm, 1), Id(1, 8));
    EXPECT_EQ(Acquire(*etm, 1), Id(1, 7));
    EXPECT_EQ(Acquire(*etm, 2), Id(2, 3)) << "pair 4 is held";
    // Taking range 3 also counts as a use of comparators 5 and 6, which is what keeps a later
    // single acquire away from them.
    EXPECT_EQ(UseCount(*etm, Id(1, 5)), 1);
    EXPECT_EQ(UseCount(*etm, Id(1, 6)), 1);

    // Half a pair is not enough for a range: 8 is free again but 7 is held, so the search goes on
    // to pair 2. The next single acquire then picks up 8, the highest free comparator.
    EXPECT_EQ(etm->release_rsc(Id(1, 8)), 0);
    EXPECT_EQ(Acquire(*etm, 2), Id(2, 2)) << "comparator 7 still holds pair 4";
    EXPECT_EQ(Acquire(*etm, 1), Id(1, 8));
    EXPECT_EQ(Acquire(*etm, 2), Id(2, 1));
    // A recognisable starting value, so that a write to the output on the failing path would show.
    // By now 7 and 8 are held singly and 1 to 6 through ranges.
    arm_debug_resource_t id = 0x5A5A;
    EXPECT_EQ(etm->acquire_rsc(2, &id), 70);
    EXPECT_EQ(id, 0x5A5Au) << "a failed acquire hands out nothing";
}

TEST_F(Etm3p3, ADataComparatorTakesTheFreeComparatorOfItsPair)
{
    const auto etm = MakeEtm();
    // Take all eight, then give back comparator 2, so that the data comparator has exactly one
    // possible partner.
    for (int held = 0; held < 8; ++held) {
        Acquire(*etm, 1);
    }
    ASSERT_EQ(etm->release_rsc(Id(1, 2)), 0);
    const arm_debug_resource_t dataComparator = Acquire(*etm, 3);
    // The third argument is the address comparator chosen from the pair: data comparator 1
    // together with address comparator 2. The data comparator's own use is counted under Id(4, 1),
    // the id that the whole-pair kind uses as well.
    EXPECT_EQ(dataComparator, Id(3, 1, 2));
    EXPECT_EQ(UseCount(*etm, Id(1, 2)), 1);
    EXPECT_EQ(UseCount(*etm, Id(4, 1)), 1);
    arm_debug_resource_t id = 0;
    EXPECT_EQ(etm->acquire_rsc(3, &id), 70) << "no comparator left beside data value comparator 2";

    // Poke changes the emulated unit and not the register table, so the zeros read back below must
    // have been written by the release or the programming pass.
    for (const uint64_t address : {Etmacvr(2), Etmactr(2), Etmdcvr(1), Etmdcmr(1)}) {
        Poke(address, 0xFFFF);
    }
    EXPECT_EQ(etm->release_rsc(dataComparator), 0);
    EXPECT_EQ(UseCount(*etm, Id(1, 2)), 0);
    EXPECT_EQ(UseCount(*etm, Id(4, 1)), 0);
    EXPECT_EQ(etm->program_etm({false, false, 0}), 0);
    for (const uint64_t address : {Etmacvr(2), Etmactr(2), Etmdcvr(1), Etmdcmr(1)}) {
        EXPECT_EQ(Word(address), 0u) << std::hex << address;
    }
}

TEST_F(Etm3p3, ADataRangeComparatorTakesItsWholePair)
{
    const auto etm = MakeEtm();
    // Unlike kinds 1 and 2, this kind is handed out from the lowest number upwards. It holds data
    // comparator 1 and address comparators 1 and 2.
    EXPECT_EQ(Acquire(*etm, 4), Id(4, 1));
    for (const arm_debug_resource_t part : {Id(4, 1), Id(1, 1), Id(1, 2)}) {
        EXPECT_EQ(UseCount(*etm, part), 1) << std::hex << part;
    }
    Acquire(*etm, 1);  // 8
    Acquire(*etm, 1);  // 7
    Acquire(*etm, 1);  // 6
    EXPECT_EQ(Acquire(*etm, 4), Id(4, 2)) << "pair 2 is free";
    arm_debug_resource_t id = 0;
    // Both data comparators are in use now, so 70 comes back although address comparator 5 is
    // still free.
    EXPECT_EQ(etm->acquire_rsc(4, &id), 70);

    EXPECT_EQ(etm->release_rsc(Id(4, 1)), 0);
    for (const arm_debug_resource_t part : {Id(4, 1), Id(1, 1), Id(1, 2)}) {
        EXPECT_EQ(UseCount(*etm, part), 0) << std::hex << part;
    }
    // With the pair free again, the lower of its two address comparators is chosen.
    EXPECT_EQ(Acquire(*etm, 3), Id(3, 1, 1));
}

TEST_F(Etm3p3, ControlsAreSingletonsAndOnlyTheOfferedKindsAreHandedOut)
{
    const auto etm = MakeEtm();
    // A control has the single number 0, and a second acquire returns the same id and raises its
    // use count instead of failing.
    for (const uint32_t kind : {10u, 12u, 13u, 14u}) {
        EXPECT_EQ(Acquire(*etm, kind), Id(kind, 0));
        EXPECT_EQ(Acquire(*etm, kind), Id(kind, 0));
        EXPECT_EQ(UseCount(*etm, Id(kind, 0)), 2) << "kind " << kind;
    }
    // 71 means that this unit does not offer the kind at all; 70 means that the kind is known but
    // nothing is available.
    for (const uint32_t kind : {0u, 5u, 8u, 9u, 11u, 15u, 16u, 17u, 20u, 21u, 63u}) {
        arm_debug_resource_t id = 0;
        EXPECT_EQ(etm->acquire_rsc(kind, &id), 71) << "kind " << kind;
    }
    EXPECT_THROW(etm->acquire_rsc(1, nullptr), std::invalid_argument);
}

TEST_F(Etm3p3, AUnitWithoutAResourceAnswers70)
{
    const auto etm = MakeEtm({0, 0, 0, false, 0, 0, 0, false});
    // Having none of a resource gives the same answer as having all of them taken. Kind 10, the
    // sequencer, is a control but still depends on its block being there.
    for (const uint32_t kind : {1u, 2u, 3u, 4u, 6u, 7u, 10u}) {
        arm_debug_resource_t id = 0;
        EXPECT_EQ(etm->acquire_rsc(kind, &id), 70) << "kind " << kind;
    }
}

// Shared resources and their releases

TEST_F(Etm3p3, ACounterIsSharedAndResetOnlyByItsLastHolder)
{
    const auto etm = MakeEtm();
    const arm_debug_resource_t counter = Acquire(*etm, 6);
    EXPECT_EQ(counter, Id(6, 1));
    EXPECT_EQ(Acquire(*etm, 6), counter);
    EXPECT_EQ(UseCount(*etm, counter), 2);
    // Fill the counter's four registers with a nonzero value, so that both keeping and resetting
    // them can be seen.
    for (const char* name : {"ETMCNTRLDVR1", "ETMCNTENR1", "ETMCNTRLDEVR1", "ETMCNTVR1"}) {
        ASSERT_EQ(etm->modify_register(name, 0x100, 0xFFFFFFFF), 0);
    }

    EXPECT_EQ(etm->release_rsc(counter), 0);
    EXPECT_EQ(UseCount(*etm, counter), 1);
    EXPECT_EQ(TableValue(*etm, "ETMCNTRLDVR1"), 0x100u) << "the other holder still counts";

    EXPECT_EQ(etm->release_rsc(counter), 0);
    for (const char* name : {"ETMCNTRLDVR1", "ETMCNTENR1", "ETMCNTRLDEVR1", "ETMCNTVR1"}) {
        EXPECT_EQ(TableValue(*etm, name), 0u) << name;
    }
    // The count is back at zero, so one release too many is refused with 51.
    EXPECT_EQ(etm->release_rsc(counter), 51);
}

TEST_F(Etm3p3, AContextIdComparatorIsSharedAndResetOnlyByItsLastHolder)
{
    const auto etm = MakeEtm();
    const arm_debug_resource_t comparator = Acquire(*etm, 7);
    EXPECT_EQ(comparator, Id(7, 1));
    EXPECT_EQ(Acquire(*etm, 7), comparator);
    ASSERT_EQ(etm->set_contextidcompare(comparator, {0x55, 0xFF}), 0);

    EXPECT_EQ(etm->release_rsc(comparator), 0);
    EXPECT_EQ(TableValue(*etm, "ETMCIDCVR1"), 0x55u);
    EXPECT_EQ(etm->release_rsc(comparator), 0);
    EXPECT_EQ(TableValue(*etm, "ETMCIDCVR1"), 0u);
    // Both context-ID comparators use the one ETMCIDCMR, so clearing it here would change what the
    // other comparator matches.
    EXPECT_EQ(TableValue(*etm, "ETMCIDCMR"), 0xFFu) << "the shared mask stays";
}

TEST_F(Etm3p3, TraceEnableIsResetOnlyByItsLastHolder)
{
    const auto etm = MakeEtm();
    const arm_debug_resource_t traceEnable = Acquire(*etm, 12);
    EXPECT_EQ(Acquire(*etm, 12), traceEnable);
    // A set is a count followed by its ids; here a single comparator and a range.
    const arm_debug_etm_comparator_set_t comparators{2, {Id(1, 1), Id(2, 2)}};
    ASSERT_EQ(etm->set_TraceEnable_include(traceEnable, comparators), 0);
    ASSERT_EQ(etm->set_TraceEnable_startstop(traceEnable, {{1, {Id(1, 3)}}, {1, {Id(1, 4)}}, true, false}), 0);
    ASSERT_EQ(etm->set_TraceEnable_event(traceEnable, {{0x5F, 0}, {0x6F, 0}, 0}), 0);
    // Snapshot of the whole list, so that the first release is checked against every register and
    // not just those of TraceEnable.
    const std::vector<std::string> configured = Records(*etm);

    EXPECT_EQ(etm->release_rsc(traceEnable), 0);
    EXPECT_EQ(Records(*etm), configured);

    EXPECT_EQ(etm->release_rsc(traceEnable), 0);
    // The reset value depends on the register: the event goes back to 0x406F, since zero would
    // name a different event, and the control registers go to zero.
    EXPECT_EQ(TableValue(*etm, "ETMTEEVR"), 0x406Fu);
    for (const char* name : {"ETMSR", "ETMTSSCR", "ETMTECR1", "ETMTECR2"}) {
        EXPECT_EQ(TableValue(*etm, name), 0u) << name;
    }
}

TEST_F(Etm3p3, TraceEnableIsReleasedOnAUnitWithoutTheStartStopBlock)
{
    EtmCounts counts;
    counts.startStop = false;
    const auto etm = MakeEtm(counts);
    const arm_debug_resource_t traceEnable = Acquire(*etm, 12);
    ASSERT_EQ(etm->set_TraceEnable_exclude(traceEnable, {1, {Id(1, 2)}}), 0);
    // A setting whose register is not in the list answers 69.
    EXPECT_EQ(etm->set_TraceEnable_startstop(traceEnable, {{0, {}}, {0, {}}, true, false}), 69)
        << "no ETMTSSCR";

    // The release has to cope with the absent ETMTSSCR: it still succeeds and clears the registers
    // that do exist.
    EXPECT_EQ(etm->release_rsc(traceEnable), 0);
    EXPECT_EQ(TableValue(*etm, "ETMTECR1"), 0u);
    EXPECT_EQ(TableValue(*etm, "ETMTECR2"), 0u);
}

TEST_F(Etm3p3, TheSequencerViewDataAndTriggerReturnToNever)
{
    const auto etm = MakeEtm();
    const arm_debug_resource_t sequencer = Acquire(*etm, 10);
    const arm_debug_resource_t viewData = Acquire(*etm, 14);
    const arm_debug_resource_t trigger = Acquire(*etm, 13);
    // Mark registers of the three controls with 0x11, a value that none of them resets to.
    for (const char* name : {"ETMSQ12EVR", "ETMSQ13EVR", "ETMSQR", "ETMVDEVR", "ETMVDCR1", "ETMTRIGGER"}) {
        ASSERT_EQ(etm->modify_register(name, 0x11, 0xFFFFFFFF), 0);
    }
    EXPECT_EQ(etm->release_rsc(sequencer), 0);
    EXPECT_EQ(etm->release_rsc(viewData), 0);
    EXPECT_EQ(etm->release_rsc(trigger), 0);
    EXPECT_EQ(TableValue(*etm, "ETMSQ12EVR"), 0x406Fu);
    EXPECT_EQ(TableValue(*etm, "ETMSQ13EVR"), 0x406Fu);
    EXPECT_EQ(TableValue(*etm, "ETMSQR"), 0u);
    EXPECT_EQ(TableValue(*etm, "ETMVDEVR"), 0x406Fu);
    EXPECT_EQ(TableValue(*etm, "ETMVDCR1"), 0x11u) << "the ViewData comparator sets stay";
    EXPECT_EQ(TableValue(*etm, "ETMTRIGGER"), 0x406Fu);
}

TEST_F(Etm3p3, ReleasingWhatNobodyHoldsAnswers51AndChangesNothing)
{
    const auto etm = MakeEtm();
    // Nonzero marks in registers that the releases below could reset; with everything at its
    // initial value a wrong reset would go unnoticed.
    for (const char* name : {"ETMACVR1", "ETMACVR2", "ETMDCVR1", "ETMCNTVR1", "ETMCIDCVR1", "ETMSQR", "ETMTECR2",
                             "ETMVDEVR", "ETMTRIGGER"}) {
        ASSERT_EQ(etm->modify_register(name, 0x11, 0xFFFFFFFF), 0);
    }
    const std::vector<std::string> before = Records(*etm);
    // The last two ids are of kinds this unit never hands out, and they get 51 like the rest.
    for (const arm_debug_resource_t id : {Id(1, 1), Id(2, 1), Id(3, 1, 1), Id(4, 1), Id(6, 1), Id(7, 1), Id(10, 0),
                                          Id(12, 0), Id(13, 0), Id(14, 0), Id(15, 0), Id(21, 0)}) {
        EXPECT_EQ(etm->release_rsc(id), 51) << std::hex << id;
    }
    EXPECT_EQ(Records(*etm), before);
    // A number beyond the unit's resources is told apart from one that is merely not held: 69
    // instead of 51.
    EXPECT_EQ(etm->release_rsc(Id(1, 9)), 69) << "no ninth comparator";
}

}  // namespace
}  // namespace ArmDebugTests
