// The ETMv4 unit's discovery, its register list and its resources: the
// order resources are handed out in, what a release gives back and resets,
// and the identification reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "arm_debug_testing/recording_logger.h"
#include "arm_etm_4.h"
#include "arm_etm_fixture.h"
#include "platform_log.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ArmDebugTesting::Etmv4Resources;

using Etm4 = EtmTest;

// {pairs, data comparators, NUMRSPAIR, single-shot controls, context-ID, VMID}
constexpr Etmv4Resources kOneOfEach{1, 1, 1, 1, 1, 1};

// Discovery

TEST_F(Etm4, DiscoveryOpensTheLocksReadsTheCountsAndLeavesTheUnitDisabled)
{
    // MakeEtmv4Unit hands back a unit that has not been discovered yet, so the accesses recorded
    // after the mark all belong to discover().
    const auto etm = MakeEtmv4Unit();
    // Starts the unit as enabled, so that the closing write of 0 to TRCPRGCTLR has a visible
    // effect and is_enabled() below cannot be false by default.
    Poke(kTrcprgctlr, 1);
    std::size_t mark = Mark();
    EXPECT_EQ(etm->discover(), 0);
    EXPECT_TRUE(etm->is_discovered());
    // The order matters: the software lock is opened first, then the OS lock, and only then is the
    // trace unit disabled.
    EXPECT_THAT(WritesSince(mark), ElementsAre("TRCLAR=0xc5acce55", "TRCOSLAR=0x0", "TRCPRGCTLR=0x0"));
    // Both lock states and both ID registers are read exactly once, so a lock is not read back
    // after it has been opened.
    for (const uint64_t address : {kTrclsr, kTrcoslsr, kTrcidr4, kTrcidr0}) {
        EXPECT_EQ(ReadsOf(mark, address), 1) << std::hex << address;
    }
    EXPECT_EQ(Word(kTrclsr), ArmDebugTesting::CoreSightLock::kUnlocked);
    EXPECT_EQ(Word(kTrcoslsr), 0u);
    EXPECT_FALSE(etm->is_enabled());

    // A discovered unit answers 0 from its own state; a second call must not touch the target, or
    // it would disable a unit that is already tracing.
    mark = Mark();
    EXPECT_EQ(etm->discover(), 0);
    EXPECT_THAT(CallsSince(mark), IsEmpty()) << "discovered once";

    // A new object knows nothing of the first discovery, but the emulated target keeps its state.
    // Both locks therefore read as open and their writes drop out, while the disabling write is
    // made regardless.
    const auto again = std::make_unique<arm_etm_4>(access.get(), kEtmv4Type, kEtmTraceId, kEtmBase);
    mark = Mark();
    EXPECT_EQ(again->discover(), 0);
    EXPECT_THAT(WritesSince(mark), ElementsAre("TRCPRGCTLR=0x0")) << "both locks already open";
}

TEST_F(Etm4, TheListFollowsTheCountsInDiscoveryOrderWithTheirWidths)
{
    // One comparator pair yields the two comparators 0 and 1, and NUMRSPAIR 1 yields the selectors
    // 2 and 3. Selector n sits at 0x200 + 4 * n, so the first one listed is at 0x208. The order of
    // the list is part of the expectation, not just its content.
    const auto etm = MakeEtmv4(kOneOfEach, 2);
    EXPECT_THAT(Records(*etm),
                ElementsAre("TRCTRACEIDR@0x40=0x21", "TRCCONFIGR@0x10=0x0", "TRCEVENTCTL0R@0x20=0x0",
                            "TRCEVENTCTL1R@0x24=0x0", "TRCSTALLCTLR@0x2c=0x0", "TRCSYNCPR@0x34=0x0",
                            "TRCTSCTLR@0x30=0x0", "TRCVICTLR@0x80=0x0", "TRCVISSCTLR@0x88=0x0",
                            "TRCVIIECTLR@0x84=0x0", "TRCACVR0@0x400=0x0", "TRCACATR0@0x480=0x0",
                            "TRCACVR1@0x408=0x0", "TRCACATR1@0x488=0x0", "TRCDVCVR0@0x500=0x0",
                            "TRCDVCMR0@0x580=0x0", "TRCCIDCVR0@0x600=0x0", "TRCVMIDCVR0@0x640=0x0",
                            "TRCRSCTLRn2@0x208=0x0", "TRCRSCTLRn3@0x20c=0x0", "TRCSSCCRn0@0x280=0x0",
                            "TRCSSCSRn0@0x2a0=0x0"));
    // The names whose records are 64 bits wide: the address, data, context-ID and VMID comparator
    // registers. Every other record in the list has to be 32 bits wide.
    const std::set<std::string> wide = {"TRCACVR0",  "TRCACATR0", "TRCACVR1",   "TRCACATR1",  "TRCDVCVR0",
                                        "TRCDVCMR0", "TRCCIDCVR0", "TRCVMIDCVR0"};
    for (const etm_register_t& record : etm->register_table()) {
        EXPECT_EQ(record.width, wide.count(record.name) != 0 ? etm_register_t::kWidth64 : etm_register_t::kWidth32)
            << record.name;
        // Fresh records start out as changed, so the rule of writing only on change does not hold
        // back their first write.
        EXPECT_TRUE(record.write_only_when_changed && record.changed) << record.name;
    }
    // The control register is kept apart from the table and has both flags clear; it does not
    // appear in the list checked above.
    const etm_register_t& control = etm->control_register();
    EXPECT_EQ(control.name, "TRCPRGCTLR");
    EXPECT_EQ(control.offset, 0x4u);
    EXPECT_FALSE(control.write_only_when_changed || control.changed);
}

TEST_F(Etm4, ThePoolHoldsOneFreeEntryPerCountedResource)
{
    // In the order of kOneOfEach this is 2 pairs, 1 data comparator, NUMRSPAIR 2, 2 single-shot
    // controls, 1 context-ID and 3 VMID comparators, plus 3 events. Entry {15, 0} is there without
    // a count of its own.
    const auto etm = MakeEtmv4({2, 1, 2, 2, 1, 3}, 3);
    std::set<std::pair<uint32_t, uint32_t>> expected = {{15, 0}, {4, 0}, {7, 0}, {21, 0}, {21, 1}};
    // Two pairs are four address comparators, each with its own entry. Pairs themselves (kind 2)
    // get none, because their state follows from their two halves.
    for (uint32_t n = 0; n < 4; ++n) {
        expected.insert({1, n});
    }
    for (uint32_t n = 0; n < 3; ++n) {
        expected.insert({16, n});
        expected.insert({8, n});  // events
    }
    // NUMRSPAIR 2 leaves four selectors to hand out, numbered 2 to 5.
    for (uint32_t n = 2; n < 6; ++n) {
        expected.insert({17, n});  // selectors 0 and 1 are fixed
    }
    std::set<std::pair<uint32_t, uint32_t>> entries;
    // The mapped value is the number of holders, so 0 means that the resource is free.
    for (const auto& [id, count] : etm->resource_pool()) {
        EXPECT_EQ(count, 0);
        entries.insert({arm_etm_base::rsc_kind(id), arm_etm_base::rsc_instance(id)});
    }
    // Comparing whole sets catches a surplus entry as well as a missing one.
    EXPECT_EQ(entries, expected);
}

TEST_F(Etm4, AFailedAccessEndsDiscoveryWithItsCode)
{
    // TRCLSR, TRCLAR, TRCOSLSR, TRCOSLAR, TRCIDR4, TRCIDR0, TRCPRGCTLR.
    const int results[] = {4, 5, 4, 5, 4, 4, 5};
    // One round for each target access of a discovery, failing at that access. A failed read
    // answers 4 and a failed write 5, whatever the step.
    for (int call = 1; call <= 7; ++call) {
        // Each round needs a new unit with both locks closed again. If a lock stayed open, its
        // write would be skipped and the call numbers would shift: call 4 would no longer be the
        // TRCOSLAR write.
        const auto etm = MakeEtmv4Unit();
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, call, nullptr, 9));
        EXPECT_EQ(etm->discover(), results[call - 1]) << "call " << call;
        EXPECT_FALSE(etm->is_discovered()) << "call " << call;
        // The list is built between the ID reads and the closing TRCPRGCTLR write. Only a failure
        // at call 7 therefore leaves records behind, and they do not make the unit count as
        // discovered.
        EXPECT_EQ(etm->register_table().empty(), call < 7) << "call " << call;
    }
}

TEST_F(Etm4, ARetryAfterAFailedFinalWriteBuildsOneList)
{
    const auto etm = MakeEtmv4Unit(kOneOfEach);
    // TRCLSR, TRCLAR, TRCOSLSR, TRCOSLAR, TRCIDR4, TRCIDR0, then TRCPRGCTLR.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 7, nullptr, 9));
    // The seventh call fails after the list and the pool have been filled, which is the one state
    // in which a retry could add everything a second time.
    EXPECT_EQ(etm->discover(), 5);
    EXPECT_FALSE(etm->is_discovered());
    const std::size_t firstAttempt = etm->register_table().size();
    const std::size_t firstPool = etm->resource_pool().size();

    // The fault hits a single call, so the retry runs through to its end.
    EXPECT_EQ(etm->discover(), 0);
    EXPECT_TRUE(etm->is_discovered());
    EXPECT_EQ(etm->register_table().size(), firstAttempt);
    EXPECT_EQ(etm->resource_pool().size(), firstPool);
    // Equal sizes alone would miss a record that is doubled while another is lost; counting by
    // name finds that too.
    std::map<std::string, int> occurrences;
    for (const etm_register_t& record : etm->register_table()) {
        ++occurrences[record.name];
    }
    for (const auto& [name, count] : occurrences) {
        EXPECT_EQ(count, 1) << name;
    }
}

// A unit whose descriptor table lacks a row it builds a record from.
class etm_4_without_row : public arm_etm_4 {
public:
    using arm_etm_4::arm_etm_4;

protected:
    // The qualified call to the base class is what keeps this override from calling itself. The
    // reduced rows live in a function-local static, so the returned reference stays valid and the
    // filter runs only on the first call.
    const std::vector<etm_register_descriptor_t>& register_descriptors() const override
    {
        static const std::vector<etm_register_descriptor_t> rows = [this] {
            std::vector<etm_register_descriptor_t> kept;
            for (const etm_register_descriptor_t& row : arm_etm_4::register_descriptors()) {
                if (std::strcmp(row.name, "TRCSSCSRn") != 0) {
                    kept.push_back(row);
                }
            }
            return kept;
        }();
        return rows;
    }
};

TEST_F(Etm4, AnExceptionWhileBuildingAnswers7AndLeavesTheUnitAlone)
{
    const auto etm = MakeEtmv4Unit<etm_4_without_row>();
    // A nonzero value makes it possible to tell "never written" from "written with 0".
    Poke(kTrcprgctlr, 1);
    const std::size_t mark = Mark();
    // The exception does not leave discover(); it turns into the code 7. Both locks have been
    // opened by then and stay open, but the disabling write comes after the building and is never
    // reached.
    EXPECT_EQ(etm->discover(), 7);
    EXPECT_FALSE(etm->is_discovered());
    EXPECT_THAT(WritesSince(mark), ElementsAre("TRCLAR=0xc5acce55", "TRCOSLAR=0x0")) << "TRCPRGCTLR untouched";
    EXPECT_EQ(Word(kTrcprgctlr), 1u);
}

// Acquisition

// What an acquire answers: 0 and the id, or a failure code.
struct Acquired {
    int result;
    arm_debug_resource_t id;
};

Acquired Got(arm_debug_resource_t id)
{
    return {0, id};
}

// A failure carries the id 0, matching what the test stores for a failed acquire, so that the
// comparison rests on the code alone.
Acquired Fails(int result)
{
    return {result, 0};
}

// ElementsAreArray compares the answers with this operator.
bool operator==(const Acquired& left, const Acquired& right)
{
    return left.result == right.result && left.id == right.id;
}

// Lets a failed expectation print code and id, for example 70/0x0. The stream is set back to
// decimal because std::hex would otherwise stick.
std::ostream& operator<<(std::ostream& out, const Acquired& acquired)
{
    return out << acquired.result << "/0x" << std::hex << acquired.id << std::dec;
}

// One row: a unit with the given counts, the kind asked for, and the answer to each acquire in
// turn.
struct AcquireOrder {
    const char* what;
    Etmv4Resources resources;
    uint32_t events;
    uint32_t kind;
    std::vector<Acquired> answers;  // of repeated acquires
    // Compared only when the first answer is a success; in rows that start with a failure the
    // value has no effect.
    int32_t useCount;               // of the first id afterwards (-1: no pool entry)
};

// Makes the test framework name the row by its description instead of dumping its bytes.
void PrintTo(const AcquireOrder& row, std::ostream* out)
{
    *out << row.what;
}

class Etm4Acquire : public Etm4, public ::testing::WithParamInterface<AcquireOrder> {};

TEST_P(Etm4Acquire, HandsOutInstancesInOrder)
{
    const AcquireOrder& row = GetParam();
    const auto etm = MakeEtmv4(row.resources, row.events);
    std::vector<Acquired> answers;
    // Acquires as often as the row has answers, without any release in between, so the last
    // answers of many rows show an exhausted kind.
    for (std::size_t attempt = 0; attempt < row.answers.size(); ++attempt) {
        arm_debug_resource_t id = 0;
        const int result = etm->acquire_rsc(row.kind, &id);
        // Drops the id of a failed acquire, so that this test makes no statement about it;
        // PairsSkipGroupsWithAHeldPart does.
        answers.push_back({result, result == 0 ? id : 0});
    }
    EXPECT_THAT(answers, ElementsAreArray(row.answers));
    if (row.answers.front().result == 0) {
        EXPECT_EQ(UseCount(*etm, row.answers.front().id), row.useCount);
    }
}

// 70 means that no instance is left or the unit has none; 71 means that the kind cannot be
// acquired at all, even where the pool has an entry for it (kind 4). Exclusive kinds move on to
// the next instance, while kinds 15 and 21 hand out instance 0 again and count their holders,
// hence the use count 2. NUMRSPAIR 2 offers the selector pairs 1 and 2, so the third acquire
// fails.
INSTANTIATE_TEST_SUITE_P(
    , Etm4Acquire,
    ::testing::Values(
        AcquireOrder{"comparators from 0", {1, 0, 0, 0, 0, 0}, 1, 1, {Got(Id(1, 0)), Got(Id(1, 1)), Fails(70)}, 1},
        AcquireOrder{"ranges from pair 0", {2, 0, 0, 0, 0, 0}, 1, 2, {Got(Id(2, 0)), Got(Id(2, 1)), Fails(70)}, -1},
        AcquireOrder{"context-ID comparators", {0, 0, 0, 0, 2, 0}, 1, 7, {Got(Id(7, 0)), Got(Id(7, 1)), Fails(70)}, 1},
        AcquireOrder{"VMID comparators", {0, 0, 0, 0, 0, 1}, 1, 16, {Got(Id(16, 0)), Fails(70)}, 1},
        AcquireOrder{"events", {}, 2, 8, {Got(Id(8, 0)), Got(Id(8, 1)), Fails(70)}, 1},
        AcquireOrder{"selectors from 2", {0, 0, 1, 0, 0, 0}, 1, 17, {Got(Id(17, 2)), Got(Id(17, 3)), Fails(70)}, 1},
        AcquireOrder{"selector pairs from 1", {0, 0, 2, 0, 0, 0}, 1, 18, {Got(Id(18, 1)), Got(Id(18, 2)), Fails(70)}, -1},
        AcquireOrder{"FALSE, no pool entry", {}, 1, 19, {Got(Id(19, 0)), Got(Id(19, 0))}, -1},
        AcquireOrder{"TRUE, no pool entry", {}, 1, 20, {Got(Id(20, 0)), Got(Id(20, 0))}, -1},
        AcquireOrder{"ViewInst at instance 0", {}, 1, 15, {Got(Id(15, 0)), Got(Id(15, 0))}, 2},
        AcquireOrder{"single-shot control 0 only", {0, 0, 0, 3, 0, 0}, 1, 21, {Got(Id(21, 0)), Got(Id(21, 0))}, 2},
        AcquireOrder{"no single-shot control", {0, 0, 0, 0, 0, 0}, 1, 21, {Fails(70)}, 0},
        AcquireOrder{"NUMRSPAIR 0: no selector", {0, 0, 0, 0, 0, 0}, 1, 17, {Fails(70)}, 0},
        AcquireOrder{"NUMRSPAIR 0: no selector pair", {0, 0, 0, 0, 0, 0}, 1, 18, {Fails(70)}, 0},
        AcquireOrder{"NUMRSPAIR 0: TRUE still", {0, 0, 0, 0, 0, 0}, 1, 20, {Got(Id(20, 0))}, -1},
        AcquireOrder{"counters", {}, 1, 6, {Fails(70)}, 0},
        AcquireOrder{"data value comparators are pool only", {0, 2, 0, 0, 0, 0}, 1, 4, {Fails(71)}, 0},
        AcquireOrder{"a kind of ETMv3 only", {}, 1, 12, {Fails(71)}, 0},
        AcquireOrder{"kind 0", {}, 1, 0, {Fails(71)}, 0},
        AcquireOrder{"kind 63", {}, 1, 63, {Fails(71)}, 0}));

TEST_F(Etm4, PairsSkipGroupsWithAHeldPart)
{
    // Two comparator pairs give comparators 0 to 3, and NUMRSPAIR 2 gives selectors 2 to 5.
    const auto etm = MakeEtmv4({2, 0, 2, 0, 0, 0});
    EXPECT_EQ(Acquire(*etm, 1), Id(1, 0));
    EXPECT_EQ(Acquire(*etm, 2), Id(2, 1)) << "comparator 0 holds pair 0";
    // Group n consists of the members 2 * n and 2 * n + 1, so holding pair 1 shows as one use each
    // of comparators 2 and 3.
    EXPECT_EQ(UseCount(*etm, Id(1, 2)), 1);
    EXPECT_EQ(UseCount(*etm, Id(1, 3)), 1);

    EXPECT_EQ(Acquire(*etm, 17), Id(17, 2));
    EXPECT_EQ(Acquire(*etm, 18), Id(18, 2)) << "selector 2 holds pair 1";
    arm_debug_resource_t id = 0x5A5A;
    // Pair 2 is taken and pair 1 has lost selector 2. Selector 3 is still free, but one free half
    // is not enough for a pair.
    EXPECT_EQ(etm->acquire_rsc(18, &id), 70);
    EXPECT_EQ(id, 0x5A5Au) << "a failed acquire hands out nothing";
    // A missing output pointer is a caller error and throws instead of answering a code.
    EXPECT_THROW(etm->acquire_rsc(1, nullptr), std::invalid_argument);
}

// Release

struct ReleaseCase {
    uint32_t kind;
    std::vector<std::string> registers;  // what the resource's release resets
};

void PrintTo(const ReleaseCase& row, std::ostream* out)
{
    *out << "kind " << row.kind;
}

class Etm4Release : public Etm4, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(Etm4Release, GivesBackAndResetsTheRegistersOfTheResource)
{
    const ReleaseCase& row = GetParam();
    // Counts chosen so that every kind in the rows below has at least one instance to acquire.
    const auto etm = MakeEtmv4({2, 0, 2, 1, 1, 1});
    const arm_debug_resource_t id = Acquire(*etm, row.kind);
    // Fills the records with ones, all 64 bits of them, so that a reset that misses part of a wide
    // record would show.
    for (const std::string& name : row.registers) {
        ASSERT_EQ(etm->set_register_64(name.c_str(), 0xFFFFFFFFFFFFFFFF), 0) << name;
    }
    // Belongs to none of the resources in the rows and serves as the witness that a release does
    // not clear the whole table.
    ASSERT_EQ(etm->set_register_64("TRCEVENTCTL1R", 0xFF), 0);
    // A copy, not a reference: it has to keep the counts from before the release for the
    // comparison further down.
    const std::map<arm_debug_resource_t, int32_t> heldPool = etm->resource_pool();

    EXPECT_EQ(etm->release_rsc(id), 0);
    for (const std::string& name : row.registers) {
        EXPECT_EQ(TableValue(*etm, name), 0u) << name;
    }
    EXPECT_EQ(TableValue(*etm, "TRCEVENTCTL1R"), 0xFFu) << "only the resource's registers";
    for (const auto& [entry, count] : etm->resource_pool()) {
        EXPECT_EQ(count, 0) << std::hex << entry;
    }
    // Guards against an empty success: had the acquire counted nothing, all counts would be 0 here
    // as well.
    EXPECT_NE(heldPool, etm->resource_pool());
    EXPECT_EQ(etm->release_rsc(id), 51) << "nobody holds it any more";
}

// The records follow from the first instance handed out. Pair 0 covers comparators 0 and 1,
// whereas the first selector pair is pair 1 and covers selectors 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    , Etm4Release,
    ::testing::Values(ReleaseCase{1, {"TRCACVR0", "TRCACATR0"}},
                      ReleaseCase{2, {"TRCACVR0", "TRCACATR0", "TRCACVR1", "TRCACATR1"}},
                      ReleaseCase{7, {"TRCCIDCVR0"}}, ReleaseCase{16, {"TRCVMIDCVR0"}},
                      ReleaseCase{17, {"TRCRSCTLRn2"}}, ReleaseCase{18, {"TRCRSCTLRn2", "TRCRSCTLRn3"}},
                      ReleaseCase{15, {"TRCVICTLR", "TRCVIIECTLR", "TRCVISSCTLR"}},
                      ReleaseCase{21, {"TRCSSCCRn0", "TRCSSCSRn0"}}));

TEST_F(Etm4, ReleasingAnEventClearsOnlyItsField)
{
    const auto etm = MakeEtmv4({}, 4);
    Acquire(*etm, 8);
    // The second acquire yields event 1, whose field is not the lowest one, so the position of the
    // cleared bits is tested too.
    const arm_debug_resource_t event = Acquire(*etm, 8);
    ASSERT_EQ(event, Id(8, 1));
    ASSERT_EQ(etm->modify_register("TRCEVENTCTL0R", 0xFFFFFFFF, 0xFFFFFFFF), 0);
    EXPECT_EQ(etm->release_rsc(event), 0);
    // Each event has 8 bits, so event 1 owns bits 8 to 15: 0xFFFFFFFF becomes 0xFFFF00FF and the
    // fields of events 0, 2 and 3 survive.
    EXPECT_EQ(TableValue(*etm, "TRCEVENTCTL0R"), 0xFFFF00FFu);
    EXPECT_EQ(UseCount(*etm, event), 0);
    // Events are numbered 0 to 3 here. An id without a pool entry answers 69, not the 51 of a
    // resource that nobody holds.
    EXPECT_EQ(etm->release_rsc(Id(8, 4)), 69) << "no fifth event";
}

TEST_F(Etm4, ControlsAreResetOnlyByTheirLastHolder)
{
    const auto etm = MakeEtmv4();
    for (const uint32_t kind : {15u, 21u}) {
        const arm_debug_resource_t control = Acquire(*etm, kind);
        // The second acquire shares the same instance, so each control now has two holders.
        EXPECT_EQ(Acquire(*etm, kind), control);
    }
    for (const char* name : {"TRCVICTLR", "TRCVIIECTLR", "TRCVISSCTLR", "TRCSSCCRn0", "TRCSSCSRn0"}) {
        ASSERT_EQ(etm->modify_register(name, 0x11, 0xFFFFFFFF), 0);
    }
    const std::vector<std::string> configured = Records(*etm);
    // The first release only lowers the count from 2 to 1. Clearing the registers here would
    // destroy the setup of the remaining holder.
    EXPECT_EQ(etm->release_rsc(Id(15, 0)), 0);
    EXPECT_EQ(etm->release_rsc(Id(21, 0)), 0);
    EXPECT_EQ(Records(*etm), configured);

    // This release brings the count to 0, and only now are the registers cleared.
    EXPECT_EQ(etm->release_rsc(Id(15, 0)), 0);
    EXPECT_EQ(etm->release_rsc(Id(21, 0)), 0);
    for (const char* name : {"TRCVICTLR", "TRCVIIECTLR", "TRCVISSCTLR", "TRCSSCCRn0", "TRCSSCSRn0"}) {
        EXPECT_EQ(TableValue(*etm, name), 0u) << name;
    }
}

TEST_F(Etm4, ASelectorPairIsGivenBackWholeAndAnswersTheFirstFailure)
{
    // NUMRSPAIR 1 leaves just the selectors 2 and 3, which together are pair 1.
    const auto etm = MakeEtmv4({0, 0, 1, 0, 0, 0});
    const arm_debug_resource_t pair = Acquire(*etm, 18);
    ASSERT_EQ(pair, Id(18, 1));
    // Marks the register of the second half, so that its reset can be seen after the first half
    // has failed.
    ASSERT_EQ(etm->modify_register("TRCRSCTLRn3", 0x11, 0xFFFFFFFF), 0);
    ASSERT_EQ(etm->release_rsc(Id(17, 2)), 0) << "selector 2 let go on its own";

    // The release goes through both halves and keeps the first failure: selector 2 answers 51,
    // selector 3 is released normally, and the caller gets 51. Stopping at the first half would
    // leave selector 3 held for good.
    EXPECT_EQ(etm->release_rsc(pair), 51);
    EXPECT_EQ(UseCount(*etm, Id(17, 3)), 0) << "the second selector is still given back";
    EXPECT_EQ(TableValue(*etm, "TRCRSCTLRn3"), 0u);
}

TEST_F(Etm4, ReleasingWhatNobodyHoldsChangesNothing)
{
    const auto etm = MakeEtmv4(kOneOfEach);
    // Nonzero values in the registers, since a wrongly triggered reset would go unnoticed on
    // records that are still 0.
    for (const char* name : {"TRCACVR0", "TRCCIDCVR0", "TRCVMIDCVR0", "TRCRSCTLRn2", "TRCVICTLR", "TRCSSCCRn0",
                             "TRCEVENTCTL0R"}) {
        ASSERT_EQ(etm->modify_register(name, 0x11, 0xFFFFFFFF), 0);
    }
    const std::vector<std::string> before = Records(*etm);
    // Pairs are judged by their halves. Kinds 3 and 12 answer 51 as well, although the pool test
    // lists no entry for them, so 51 does not prove that a resource exists.
    for (const arm_debug_resource_t id : {Id(1, 0), Id(2, 0), Id(7, 0), Id(8, 0), Id(15, 0), Id(16, 0), Id(17, 2),
                                          Id(18, 1), Id(21, 0), Id(4, 0), Id(3, 0), Id(12, 0)}) {
        EXPECT_EQ(etm->release_rsc(id), 51) << std::hex << id;
    }
    // One comparator pair ends at comparator 1, which puts Id(1, 2) outside the unit.
    for (const arm_debug_resource_t id : {Id(6, 0), Id(10, 0), Id(1, 2)}) {
        EXPECT_EQ(etm->release_rsc(id), 69) << std::hex << id << ": the unit has none";
    }
    // The constants FALSE and TRUE are not counted, so releasing them succeeds even without an
    // acquire.
    EXPECT_EQ(etm->release_rsc(Id(19, 0)), 0);
    EXPECT_EQ(etm->release_rsc(Id(20, 0)), 0);
    EXPECT_EQ(Records(*etm), before);
}

// Identification registers

TEST_F(Etm4, ReadMmrReadsTheTraceUnitRegistersZeroExtended)
{
    const auto etm = MakeEtmv4();
    // Maps the name a caller passes to the name expected in the access log and the offset from the
    // unit's base.
    const std::map<std::string, std::pair<std::string, uint64_t>> readable = {
        {"ETMTRCCONFIGR", {"TRCCONFIGR", 0x010}}, {"ETMTRCIDR0", {"TRCIDR0", 0x1E0}},
        {"ETMTRCIDR1", {"TRCIDR1", 0x1E4}},       {"ETMTRCIDR2", {"TRCIDR2", 0x1E8}},
        {"ETMTRCIDR8", {"TRCIDR8", 0x180}},       {"ETMTRCIDR9", {"TRCIDR9", 0x184}},
        {"ETMTRCIDR10", {"TRCIDR10", 0x188}},     {"ETMTRCIDR11", {"TRCIDR11", 0x18C}},
        {"ETMTRCIDR12", {"TRCIDR12", 0x190}},     {"ETMTRCIDR13", {"TRCIDR13", 0x194}},
    };
    for (const auto& [name, target] : readable) {
        const uint64_t address = kEtmBase + target.second;
        // The offset makes the value different for each register, and the set top bit would expose
        // a sign extension: ETMTRCIDR0 holds 0x800001E0.
        Poke(address, 0x80000000 | static_cast<uint32_t>(target.second));
        // Starts with a filled upper half, so that clearing it is visible: 0xAAAAAAAA00000000 has
        // to become 0x00000000800001E0.
        uint64_t value = 0xAAAAAAAA00000000;
        const std::size_t mark = Mark();
        EXPECT_EQ(etm->read_mmr(name.c_str(), &value), 0) << name;
        EXPECT_EQ(ReadsOf(mark, address), 1) << name;
        EXPECT_EQ(value, Word(address)) << name << ": the upper half is cleared";
        // Reads a second time, now with the log recorded; the count of reads above is already
        // taken. The capture with an initializer is needed because a structured binding cannot be
        // captured by plain name in C++17.
        const auto lines = ArmDebugTesting::MessagesAt(
            ArmDebugTesting::RecordPlatformLog(PLATFORM_LOG_TARGET_ACCESS,
                                               [&, &name = name] { etm->read_mmr(name.c_str(), &value); }),
            PLATFORM_LOG_TARGET_ACCESS);
        // The trailing space ends the name, so that TRCIDR1 does not also match TRCIDR10 to
        // TRCIDR13.
        EXPECT_THAT(lines, ElementsAre(HasSubstr("mem.name=" + target.first + " "))) << name;
    }
    // The name must match exactly, including its ETM prefix and its case. An unknown name answers
    // 2 before any target access and leaves the output alone.
    for (const char* name : {"TRCIDR0", "ETMTRCIDR4", "ETMIDR", "etmtrcidr0", ""}) {
        uint64_t value = 7;
        const std::size_t mark = Mark();
        EXPECT_EQ(etm->read_mmr(name, &value), 2) << name;
        EXPECT_EQ(value, 7u);
        EXPECT_THAT(CallsSince(mark), IsEmpty()) << name;
    }
}

}  // namespace
}  // namespace ArmDebugTests
