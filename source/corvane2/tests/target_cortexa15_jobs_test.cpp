// The Cortex-A15 job hooks through the job entry on the Arm debug driver
// over the Arm fixture's simulated units: breakpoints, watchpoints, PMU
// counters, removal, the halt cause and the program-trace jobs. The driver
// calls are recorded (and forwarded) or failed through the call table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "arm_debug_calls.h"
#include "corvane2_testing/arm_fixture.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using EvxFrameworkTesting::AddBoolean;
using EvxFrameworkTesting::AddLocation;
using EvxFrameworkTesting::AddText;
using EvxFrameworkTesting::Choose;
using EvxFrameworkTesting::DatabaseJob;
using EvxFrameworkTesting::ErrorRecorder;
using EvxFrameworkTesting::NewJob;
using EvxFrameworkTesting::Tick;
using ReferenceCounting::Held;
using SocCommon::ArmDebugCalls_t;
using SocCommon::ArmDebugCallsOverride_t;
using TargetOperations::IProperty;
using Testing::ArmFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds property trees, hands them to the target's job entry and checks the outcome in three
// places: the returned job number, the calls noted in the static lists of Seen, and the register
// words of the simulated units. The fixture installs the recording call table before it builds the
// target, then empties the lists, so a test starts with no recorded calls. Trees from the database
// bring its settings along, while trees made with NewJob hold just what the test adds, which lets
// a test leave a setting out. Removal and counter reading take the job number that adding
// returned, and the halt cause is answered with one.
class CortexA15 : public TargetCortexA15_t {
public:
    using TargetCortexA15_t::TargetCortexA15_t;
    using TargetCortexA15_t::_GetWhatJobCausedHalt;
    using TargetCortexA15_t::_JobGetCounterValue;
    using TargetCortexA15_t::_JobRemove;
};

// What the recording entries saw, in order; each forwards to the real
// driver unless told to fail.
struct Seen {
    // Whole configurations are kept by value, because the pointer an entry receives need not
    // outlive the call. A test can compare their fields after the job has been added.
    static inline std::vector<arm_debug_a15_core_breakpoint_config_t> breakpoints;
    static inline std::vector<arm_debug_a15_core_watchpoint_config_t> watchpoints;
    static inline std::vector<arm_debug_pmu_config_t> counters;
    // One text per trace call, in call order across all the trace entries. A single list is what
    // lets a test check that, say, the comparator is set before the event that uses it.
    static inline std::vector<std::string> traceCalls;
    static inline arm_debug_etm_rangeaddrcompare_t lastRange{};
    // A kind the unit refuses as if none were free; 0 none.
    static inline uint32_t refusedKind = 0;

    // The lists are static and outlive a fixture, so without this a size check such as two
    // counters would also count the requests of earlier tests. Clearing refusedKind keeps a
    // refusal set by one test out of the next.
    static void Reset()
    {
        breakpoints.clear();
        watchpoints.clear();
        counters.clear();
        traceCalls.clear();
        refusedKind = 0;
    }
    // The request is noted before the driver is called, so a breakpoint the driver refuses is in
    // the list too. The driver's return code goes back unchanged.
    static int AddBreakpoint(int handle, const arm_debug_a15_core_breakpoint_config_t* config,
                             arm_debug_resource_t* id)
    {
        breakpoints.push_back(*config);
        return ARM_DEBUG_A15_core_add_breakpoint(handle, config, id);
    }
    static int AddWatchpoint(int handle, const arm_debug_a15_core_watchpoint_config_t* config,
                             arm_debug_resource_t* id)
    {
        watchpoints.push_back(*config);
        return ARM_DEBUG_A15_core_add_watchpoint(handle, config, id);
    }
    static int AddCounter(int handle, const arm_debug_pmu_config_t* config, arm_debug_resource_t* id)
    {
        counters.push_back(*config);
        return ARM_DEBUG_pmu_add(handle, config, id);
    }
    // A refused kind is still logged, which is why "acquire 2" appears in the expected calls of a
    // failed job. The refusal returns 70 without calling the driver and leaves id unwritten, so
    // the caller must not use it.
    static int Acquire(int handle, uint32_t kind, arm_debug_resource_t* id)
    {
        traceCalls.push_back("acquire " + std::to_string(kind));
        return kind == refusedKind ? 70 : ARM_DEBUG_etm_acquire_rsc(handle, kind, id);
    }
    static int Release(int handle, arm_debug_resource_t id)
    {
        // The kind is read back from bits 22 to 27 of the resource id, since a release is given no
        // kind. For example 0x3000000 >> 22 is 12, so the text pairs with "acquire 12".
        traceCalls.push_back("release " + std::to_string(id >> 22 & 0x3F));
        return ARM_DEBUG_etm_release_rsc(handle, id);
    }
    static int Point(int handle, arm_debug_resource_t id, arm_debug_etm_addrcompare_t compare)
    {
        // The address is written in decimal, and the other comparator settings are left out of the
        // text. Trace jobs at location 0 therefore give "point 0" whatever their access type or
        // width.
        traceCalls.push_back("point " + std::to_string(compare.address));
        return ARM_DEBUG_etm_set_addrcompare(handle, id, compare);
    }
    static int Range(int handle, arm_debug_resource_t id, arm_debug_etm_rangeaddrcompare_t compare)
    {
        traceCalls.push_back("range");
        lastRange = compare;
        return ARM_DEBUG_etm_set_rangeaddrcompare(handle, id, compare);
    }
    static int Event(int handle, arm_debug_resource_t id, arm_debug_etm_event_t event)
    {
        // The function joining the two resources is not in the text; the ETMTEEVR word checked by
        // the trace rows covers it.
        traceCalls.push_back("event " + std::to_string(event.a.base) + " " + std::to_string(event.b.base));
        return ARM_DEBUG_etm_set_TraceEnable_event(handle, id, event);
    }
    static int StartStop(int handle, arm_debug_resource_t id, arm_debug_etm_startstop_t points)
    {
        // The counts tell which side has comparators: "1 0" is a start point, "0 1" a stop point.
        // "0 0 started" has neither and begins in the started state, as the Trace On row expects.
        traceCalls.push_back("startstop " + std::to_string(points.start.count) + " " +
                             std::to_string(points.stop.count) + (points.started ? " started" : ""));
        return ARM_DEBUG_etm_set_TraceEnable_startstop(handle, id, points);
    }
    static int Include(int handle, arm_debug_resource_t id, arm_debug_etm_comparator_set_t set)
    {
        traceCalls.push_back("include");
        return ARM_DEBUG_etm_set_TraceEnable_include(handle, id, set);
    }
    static int Exclude(int handle, arm_debug_resource_t id, arm_debug_etm_comparator_set_t set)
    {
        traceCalls.push_back("exclude");
        return ARM_DEBUG_etm_set_TraceEnable_exclude(handle, id, set);
    }
    static int Options(int handle, bool stall, bool returnStack, bool branchBroadcast, bool cycleAccurate,
                       bool contextId, bool vmid, bool timestamp)
    {
        // Of the seven options the text shows the timestamp alone, so a change in another option
        // passes through to the driver without altering the expected call lists.
        traceCalls.push_back(std::string("options") + (timestamp ? " timestamp" : ""));
        return ARM_DEBUG_A15_etm_set_trace_options(handle, stall, returnStack, branchBroadcast, cycleAccurate,
                                                   contextId, vmid, timestamp);
    }
    static int Program(int handle, arm_debug_etm_program_options_t options)
    {
        // "forced" marks a program call with update_control set. The rows expect it for Start
        // Trace and Trace in Range and its absence for the other three actions.
        traceCalls.push_back(std::string("program") + (options.update_control ? " forced" : ""));
        return ARM_DEBUG_etm_program_etm(handle, options);
    }
};

// Entries that are not replaced here keep what ArmDebugCalls_t is constructed with. A new
// recording function in Seen has no effect until it is assigned here, and its signature must match
// the table's pointer type.
ArmDebugCalls_t SeeingCalls()
{
    ArmDebugCalls_t calls;
    calls.A15_core_add_breakpoint = &Seen::AddBreakpoint;
    calls.A15_core_add_watchpoint = &Seen::AddWatchpoint;
    calls.pmu_add = &Seen::AddCounter;
    calls.etm_acquire_rsc = &Seen::Acquire;
    calls.etm_release_rsc = &Seen::Release;
    calls.etm_set_addrcompare = &Seen::Point;
    calls.etm_set_rangeaddrcompare = &Seen::Range;
    calls.etm_set_TraceEnable_event = &Seen::Event;
    calls.etm_set_TraceEnable_startstop = &Seen::StartStop;
    calls.etm_set_TraceEnable_include = &Seen::Include;
    calls.etm_set_TraceEnable_exclude = &Seen::Exclude;
    calls.A15_etm_set_trace_options = &Seen::Options;
    calls.etm_program_etm = &Seen::Program;
    return calls;
}

class CortexA15Jobs : public EvxPropertyKitTesting::KitTest {
protected:
    // The body runs after all members are constructed, so calls recorded while the target was
    // being built or the database loaded are dropped too.
    CortexA15Jobs() : override_(SeeingCalls()) { Seen::Reset(); }

    Held<IProperty> Job(const char* kind) { return DatabaseJob(database_, kind); }
    // A program-trace job of the action, with global timestamps; its point
    // or range keeps the database's location 0.
    Held<IProperty> TraceJob(const char* action)
    {
        Held<IProperty> job = Job("Trace");
        Choose(database_, job.get(), "Actions", action);
        Tick(EvxTrace::FindProperty(job.get(), "Global Timestamp"));
        return job;
    }
    // Gives the new job's number, or -1 when the job was not added. Messages pile up in errors_
    // across calls, so a test that expects an exact list later must clear it first.
    int32_t Add(IProperty* job) { return target_.AddJob(job, nullptr, false, 0, errors_.Callback()); }

    // Member order matters here. The target points at this fixture's device and reaches the driver
    // through the override, so both are declared before it; destruction runs in reverse, and the
    // target goes while both still exist.
    ArmFixture arm_;
    ArmDebugCallsOverride_t override_;
    CortexA15 target_{&arm_.Device(), ArmFixture::kA15};
    // Initialized from target_, so it must stay declared after it. A negative value means the
    // database did not load, and jobs made from it would then be of no use; the first test asserts
    // this.
    const int database_ = target_.LoadEvxDatabase();
    ErrorRecorder errors_;
};

TEST_F(CortexA15Jobs, BreakpointsAndWatchpointsTakeTheirKindModeAndContextFromTheSettings)
{
    ASSERT_TRUE(arm_.Ready());
    ASSERT_GE(database_, 0) << EvxPropertyKitTest_LastDatabaseError();
    // With neither an address nor a context setting the tree describes no breakpoint, and it is
    // turned down before the driver is reached.
    Held<IProperty> neither = NewJob("Breakpoint");
    AddText(neither.get(), "Access Mode", "Any");
    EXPECT_EQ(Add(neither.get()), -1);
    EXPECT_TRUE(Seen::breakpoints.empty()) << "no driver call";
    EXPECT_THAT(errors_.Messages(), ElementsAre("Internal error : invalid HWBP request: Undefined Error[21999]"));

    Held<IProperty> context = Job("Context Breakpoint");
    ASSERT_TRUE(EvxTrace::SetIntegerValue(EvxTrace::FindProperty(context.get(), "Context ID"), 0x42));
    ASSERT_EQ(Add(context.get()), 0) << ::testing::PrintToString(errors_.Messages());
    ASSERT_EQ(Seen::breakpoints.size(), 1u);
    // Type 0 is the context request and type 1, below, the address request. The context job leaves
    // the access mode at its database setting, which arrives as privilege 3.
    EXPECT_EQ(Seen::breakpoints[0].type, 0u);
    EXPECT_EQ(Seen::breakpoints[0].context_id, 0x42u);
    EXPECT_EQ(Seen::breakpoints[0].privilege, 3u);
    EXPECT_EQ(Seen::breakpoints[0].access_size, 32u);

    // The same tree as a hardware breakpoint and as a context breakpoint.
    for (const char* kind : {"Breakpoint", "Context Breakpoint"}) {
        // Both trees hold an address and an unticked "Match Context", and both must give type 1.
        // The settings present decide the request, not the name of the job's kind.
        Held<IProperty> job = NewJob(kind);
        AddLocation(job.get(), "Location", 0x2000);
        AddText(job.get(), "Access Mode", "Privileged");
        AddBoolean(job.get(), "Match Context", false);
        // The result is not checked here, but the two jobs take numbers 1 and 2, and the later
        // watchpoint can be number 3 only if both succeeded.
        Add(job.get());
    }
    ASSERT_EQ(Seen::breakpoints.size(), 3u);
    for (const auto& request : {Seen::breakpoints[1], Seen::breakpoints[2]}) {
        EXPECT_EQ(request.type, 1u);
        EXPECT_EQ(request.address, 0x2000u);
        EXPECT_EQ(request.privilege, 1u);
    }

    // "Word" is not an accepted width text; the accepted form is like "16 Bit". The job fails
    // while its settings are read, so the later check still finds a single recorded watchpoint.
    Held<IProperty> word = NewJob("Watchpoint");
    AddText(word.get(), "Memory", "Write");
    AddText(word.get(), "Access Width", "Word");
    AddText(word.get(), "Access Mode", "Any");
    errors_.Clear();
    EXPECT_EQ(Add(word.get()), -1);
    EXPECT_THAT(errors_.Messages(),
                ElementsAre("Internal error : invalid access_size encoding: Undefined Error[21999]"));

    Held<IProperty> watchpoint = Job("Watchpoint");
    Choose(database_, watchpoint.get(), "Range Mask", "8 Bytes");
    Choose(database_, watchpoint.get(), "Memory", "Any");
    Choose(database_, watchpoint.get(), "Access Width", "16 Bit");
    Choose(database_, watchpoint.get(), "Access Mode", "User");
    ASSERT_EQ(Add(watchpoint.get()), 3) << "failed jobs take no number";
    ASSERT_EQ(Seen::watchpoints.size(), 1u);
    EXPECT_EQ(Seen::watchpoints[0].type, 3u);
    // The mask holds the address bits to ignore: a range of 8 bytes gives 8 - 1 = 7. Reads and
    // writes together arrive as access type 3, and "User" as privilege 2, next to 1 for
    // "Privileged".
    EXPECT_EQ(Seen::watchpoints[0].add_mask, 7u);
    EXPECT_EQ(Seen::watchpoints[0].access_type, 3u);
    EXPECT_EQ(Seen::watchpoints[0].access_size, 16u);
    EXPECT_EQ(Seen::watchpoints[0].privilege, 2u);
}

TEST_F(CortexA15Jobs, ARefusedBreakpointIsReportedWithTheDriversNumber)
{
    // Two context breakpoints use up what the unit offers for this kind. The third refusal comes
    // from the driver itself, not from a failing entry in the call table.
    for (int job = 0; job < 2; ++job) {
        Held<IProperty> context = Job("Context Breakpoint");
        ASSERT_EQ(Add(context.get()), job);
    }
    Held<IProperty> third = Job("Context Breakpoint");
    EXPECT_EQ(Add(third.get()), -1);
    EXPECT_THAT(errors_.Messages(), ElementsAre("Add breakpoint failed: All resources are in use.[22065]"));
    // The refused job must leave no record behind, so the count stays at the two that were added.
    EXPECT_EQ(target_.JobResources().size(), 2u);
}

TEST_F(CortexA15Jobs, CountersCountCyclesOrAnEventAndAreReadBack)
{
    // The event text is plain and carries no event number from the database, so the target cannot
    // tell which event to program and reports an internal error.
    Held<IProperty> unmarked = NewJob("Count Event");
    AddText(unmarked.get(), "Event to Count", "Anything");
    EXPECT_EQ(Add(unmarked.get()), -1);
    EXPECT_THAT(errors_.Messages(),
                ElementsAre("Internal error : Event enum is not properly encoded: Undefined Error[21999]"));

    // Left as the database gives it, the job counts cycles and arrives as type 0. Choosing "Data
    // Read" turns the next one into type 1 with event 0x06.
    Held<IProperty> cycles = Job("Count Event");
    ASSERT_EQ(Add(cycles.get()), 0) << ::testing::PrintToString(errors_.Messages());
    Held<IProperty> reads = Job("Count Event");
    Choose(database_, reads.get(), "Event to Count", "Data Read");
    ASSERT_EQ(Add(reads.get()), 1);
    ASSERT_EQ(Seen::counters.size(), 2u);
    EXPECT_EQ(Seen::counters[0].type, 0u) << "the cycle counter";
    EXPECT_EQ(Seen::counters[1].type, 1u);
    EXPECT_EQ(Seen::counters[1].event, 0x06u);

    // Puts a known value into the simulated counter that job 0 uses, so the read-back has to come
    // from the unit and not from a value the target already held.
    ASSERT_TRUE(EmuTgtLinkTesting::Poke(ArmFixture::kDapProcessor, ArmFixture::kPage, ArmFixture::kPmuBase + 0x07C,
                                        1234));
    uint64_t count = 0;
    // Starts at 9 so that the 0 expected afterwards proves the call wrote it.
    uint8_t overflow = 9;
    EXPECT_EQ(target_._JobGetCounterValue(0, &count, &overflow, errors_.Callback()), 0);
    EXPECT_EQ(count, 1234u);
    EXPECT_EQ(overflow, 0u);
    // A read also stores the count in the target's own record of the job, not just in the caller's
    // variable.
    EXPECT_EQ(target_.JobCounters().at(0).count, 1234u);
    errors_.Clear();
    // Two jobs were added, numbers 0 and 1, so no counter belongs to 7.
    EXPECT_EQ(target_._JobGetCounterValue(7, &count, &overflow, errors_.Callback()), -1);
    EXPECT_THAT(errors_.Messages(),
                ElementsAre("Internal Error: Unable to identify assigned counter: Undefined Error[21999]"));
}

TEST_F(CortexA15Jobs, ARemovalGivesBackTheJobsUnitsAndAnUnknownJobIsReported)
{
    Held<IProperty> breakpoint = Job("Breakpoint");
    ASSERT_EQ(Add(breakpoint.get()), 0);
    // The control word is nonzero while the breakpoint is set and 0 once it is removed, which
    // shows that the unit was released and not merely the target's record.
    EXPECT_NE(ArmFixture::Word(ArmFixture::kCoreBase + 0x144), 0u) << "DBGBCR1";
    EXPECT_EQ(target_._JobRemove(0, errors_.Callback()), 0);
    EXPECT_EQ(ArmFixture::Word(ArmFixture::kCoreBase + 0x144), 0u);
    EXPECT_TRUE(target_.JobBreakpoints().empty());
    EXPECT_THAT(errors_.Messages(), IsEmpty());
    // Removing the same number again still returns 0. The unknown job shows in the reported
    // message alone, so a caller that looks at the return value will not notice it.
    EXPECT_EQ(target_._JobRemove(0, errors_.Callback()), 0);
    EXPECT_THAT(errors_.Messages(),
                ElementsAre("Unable to locate resources associated with specified job: Undefined Error[21999]"));
}

TEST_F(CortexA15Jobs, TheHaltingJobIsTheHighestAddressBreakpointAtThePc)
{
    // A second target on the same device that has added no job and read no PC.
    CortexA15 unconnected(&arm_.Device(), ArmFixture::kA15);
    EXPECT_EQ(unconnected._GetWhatJobCausedHalt(nullptr), -1) << "no PC, no cause";
    // Jobs 0 and 2 share 0x1000. With the PC there the answer is 2, so among equal addresses the
    // later job wins, and job 1 at 0x2000 is passed over.
    const uint64_t locations[] = {0x1000, 0x2000, 0x1000};
    for (const uint64_t location : locations) {
        Held<IProperty> job = NewJob("Breakpoint");
        AddLocation(job.get(), "Location", location);
        AddText(job.get(), "Access Mode", "Any");
        ASSERT_GE(Add(job.get()), 0) << ::testing::PrintToString(errors_.Messages());
    }
    Held<IProperty> context = Job("Context Breakpoint");
    ASSERT_EQ(Add(context.get()), 3);
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(ArmFixture::kA15Processor, "PC", 0x1000));
    EXPECT_EQ(target_._GetWhatJobCausedHalt(nullptr), 2);
    // PC 0 is the telling case: a context breakpoint whose missing address was taken as 0 would
    // match here and be blamed for the halt.
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(ArmFixture::kA15Processor, "PC", 0));
    EXPECT_EQ(target_._GetWhatJobCausedHalt(nullptr), -1) << "the context breakpoint has no address";
    // Makes the lookup of the PC register fail on the simulated core. Without a PC the answer is
    // -1, as for no match.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(ArmFixture::kA15Processor, kEmuTgtLinkFaultRegisterLookup, 0, "PC", 7));
    EXPECT_EQ(target_._GetWhatJobCausedHalt(nullptr), -1);
}

// Each action's driver calls, in order, and the PTM words they leave:
// ETMTEEVR (event: function << 14 | B << 7 | A), ETMTSSCR (stop comparators
// << 16 | start comparators), ETMTECR1 (bit 24 exclude, 25 start/stop
// enable, bit p - 1 range pair p) and ETMCR bit 28 (timestamps). The unit
// hands out its highest free comparator: 8, or range pair 4.
struct TraceRow {
    const char* action;
    std::vector<std::string> calls;
    // Example for Trace On: bases 95 and 111 with function 0 give 111 << 7 | 95 = 0x37DF. A base
    // of 255 leaves 127 in its seven-bit field, so 95 and 255 give 0x3FDF.
    uint32_t etmteevr;
    // Comparator 8 is bit 7 on the start side, 0x80, and bit 16 + 7 = 23 on the stop side,
    // 0x800000.
    uint32_t etmtsscr;
    // 0x3000000 is bits 24 and 25 together. Range pair 4 is bit 3, 0x8, and with the exclude bit
    // it becomes 0x1000008.
    uint32_t etmtecr1;
    // False for End Trace although its job ticks "Global Timestamp" like the others: that action
    // makes no options call, so the setting does not reach the unit.
    bool timestamps;
};

class CortexA15TraceJobs : public CortexA15Jobs, public ::testing::WithParamInterface<TraceRow> {};

TEST_P(CortexA15TraceJobs, ProgramThePtmInTheOrderOfTheirPlan)
{
    Held<IProperty> job = TraceJob(GetParam().action);
    ASSERT_EQ(Add(job.get()), 0) << ::testing::PrintToString(errors_.Messages());
    EXPECT_EQ(Seen::traceCalls, GetParam().calls);
    EXPECT_EQ(ArmFixture::Word(ArmFixture::kPtmBase + 0x020), GetParam().etmteevr) << "ETMTEEVR";
    EXPECT_EQ(ArmFixture::Word(ArmFixture::kPtmBase + 0x018), GetParam().etmtsscr) << "ETMTSSCR";
    EXPECT_EQ(ArmFixture::Word(ArmFixture::kPtmBase + 0x024), GetParam().etmtecr1) << "ETMTECR1";
    EXPECT_EQ((ArmFixture::Word(ArmFixture::kEtmcr) & 1u << 28) != 0, GetParam().timestamps) << "ETMCR";
    // A removal gives back the comparator, then the control.
    Seen::traceCalls.clear();
    target_.RemoveJob(0, false, errors_.Callback());
    // The second call tells whether the action took a comparator. For Trace On it is already the
    // event, so just the control, kind 12, is released.
    const bool comparator = GetParam().calls.size() > 1 && GetParam().calls[1].rfind("acquire", 0) == 0;
    std::vector<std::string> releases;
    if (comparator) {
        // "acquire " is 8 characters long, so the rest is the kind: "acquire 2" gives "release 2".
        releases.push_back("release " + GetParam().calls[1].substr(8));
    }
    releases.push_back("release 12");
    EXPECT_EQ(Seen::traceCalls, releases);
}

INSTANTIATE_TEST_SUITE_P(
    , CortexA15TraceJobs,
    ::testing::Values(
        TraceRow{"Trace On", {"acquire 12", "event 95 111", "startstop 0 0 started", "options timestamp", "program"},
                 0x37DF, 0, 0x3000000, true},
        TraceRow{"Start Trace",
                 {"acquire 12", "acquire 1", "point 0", "event 95 255", "startstop 1 0", "options timestamp",
                  "program forced"},
                 0x3FDF, 0x80, 0x3000000, true},
        TraceRow{"End Trace", {"acquire 12", "acquire 1", "point 0", "event 95 255", "startstop 0 1", "program"},
                 0x3FDF, 0x800000, 0x3000000, false},
        TraceRow{"Trace in Range",
                 {"acquire 12", "acquire 2", "range", "event 111 255", "include", "options timestamp",
                  "program forced"},
                 0x3FEF, 0, 0x8, true},
        TraceRow{"Don't Trace in Range",
                 {"acquire 12", "acquire 2", "range", "exclude", "options timestamp", "program"}, 0x406F, 0,
                 0x1000008, true}),
    [](const ::testing::TestParamInfo<TraceRow>& info) {
        // Test names may hold letters and digits but no spaces or apostrophes, so "Don't Trace in
        // Range" becomes "DontTraceinRange". Two actions that differ only in dropped characters
        // would collide.
        std::string name;
        for (const char c : std::string(info.param.action)) {
            // The cast is needed because isalnum is undefined for a negative char value.
            if (std::isalnum(static_cast<unsigned char>(c))) {
                name += c;
            }
        }
        return name;
    });

TEST_F(CortexA15Jobs, TraceJobsReadWhatToTraceAndTheirOptionsFirst)
{
    // Unticking "Program Address" leaves no kind of trace selected. The job is not added, but no
    // message is given, so -1 alone does not mean that an error was reported.
    Held<IProperty> quiet = TraceJob("Trace On");
    Tick(EvxTrace::FindProperty(quiet.get(), "Program Address"), false);
    EXPECT_EQ(Add(quiet.get()), -1);
    EXPECT_THAT(errors_.Messages(), IsEmpty()) << "nothing to trace is no error";
    EXPECT_THAT(Seen::traceCalls, IsEmpty());

    Held<IProperty> noTimestamp = NewJob("Trace");
    AddText(noTimestamp.get(), "Actions", "Trace On");
    AddBoolean(noTimestamp.get(), "Program Address", true);
    // Adds the other options so that the timestamp is the one missing and the message must name
    // it. The empty call list shows that options are read before any resource is acquired, leaving
    // nothing to give back.
    for (const char* option : {"Return Stack Tracing", "Branch Broadcast", "Cycle Accurate Tracing",
                               "Context ID Tracing", "Virtual Machine ID Tracing"}) {
        AddBoolean(noTimestamp.get(), option, false);
    }
    EXPECT_EQ(target_.AddJob(noTimestamp.get(), nullptr, false, 0, errors_.Callback()), -1);
    EXPECT_THAT(errors_.Messages(),
                ElementsAre("Internal error : Trace option 'Global Timestamp' not found: Undefined Error[21999]"));
    EXPECT_THAT(Seen::traceCalls, IsEmpty());

    // Without the control no comparator is taken.
    Seen::refusedKind = 12;
    Held<IProperty> start = TraceJob("Start Trace");
    EXPECT_EQ(Add(start.get()), -1);
    // The attempt on the control is the sole call: no comparator is requested and nothing is
    // released, since nothing was obtained.
    EXPECT_EQ(Seen::traceCalls, std::vector<std::string>{"acquire 12"});
    EXPECT_TRUE(target_.JobResources().empty());

    // A refused comparator gives the control back.
    Seen::refusedKind = 2;
    Seen::traceCalls.clear();
    Held<IProperty> range = TraceJob("Trace in Range");
    EXPECT_EQ(Add(range.get()), -1);
    // The range comparator was refused and so is not released; the control taken before it is. A
    // missing release here would keep the control from later jobs.
    EXPECT_EQ(Seen::traceCalls, (std::vector<std::string>{"acquire 12", "acquire 2", "release 12"}));
}

TEST_F(CortexA15Jobs, AContextMatchLinksAContextComparatorReleasedWithTheJob)
{
    Held<IProperty> start = TraceJob("Start Trace");
    Tick(EvxTrace::FindProperty(start.get(), "Match Context"));
    // The sub-properties are brought up to date after the tick and before "Context ID" is looked
    // up, since they depend on the state of the box.
    ASSERT_TRUE(UpdateSubProperties(database_, EvxTrace::FindProperty(start.get(), "Match Context")));
    ASSERT_TRUE(EvxTrace::SetIntegerValue(EvxTrace::FindProperty(start.get(), "Context ID"), 0x42));
    ASSERT_EQ(Add(start.get()), 0) << ::testing::PrintToString(errors_.Messages());
    // The context comparator, kind 7, is acquired before the address comparator is programmed,
    // because the address comparator's settings link to it. The later calls are left to the trace
    // rows.
    EXPECT_EQ(std::vector<std::string>(Seen::traceCalls.begin(), Seen::traceCalls.begin() + 4),
              (std::vector<std::string>{"acquire 12", "acquire 1", "acquire 7", "point 0"}));
    EXPECT_EQ(ArmFixture::Word(ArmFixture::kPtmBase + 0x1B0), 0x42u) << "ETMCIDCVR1";
    Seen::traceCalls.clear();
    target_.RemoveJob(0, false, errors_.Callback());
    // Releases run in the reverse of the acquire order 12, 1, 7, so the linked context comparator
    // goes first and the control last.
    EXPECT_EQ(Seen::traceCalls, (std::vector<std::string>{"release 7", "release 1", "release 12"}));
    EXPECT_THAT(errors_.Messages(), IsEmpty());
}

TEST_F(CortexA15Jobs, ARangeEndsPastItsLastAccessAndAtTheTopOfMemory)
{
    // The programmed end is the last address plus the access width: 0x1FFC + 4 and 0x1FFE + 2 both
    // give 0x2000. An end that would pass the top of memory, or one below the start, becomes
    // 0xFFFFFFFF. An empty width counts as 32 bits. Each row that ends at 0xFFFFFFFF expects size
    // 3, even with "8 Bit".
    const struct {
        uint64_t start;
        uint64_t end;
        const char* width;
        uint64_t programmedEnd;
        uint32_t size;
    } rows[] = {
        {0x1000, 0x1FFC, "32 Bit", 0x2000, 3},
        {0x1000, 0x1FFE, "16 Bit", 0x2000, 1},
        {0xFFFFFF00, 0xFFFFFFFE, "8 Bit", 0xFFFFFFFF, 3},
        {0xFFFFFF00, 0xFFFFFFFF, "32 Bit", 0xFFFFFFFF, 3},
        {0x2000, 0x1000, "8 Bit", 0xFFFFFFFF, 3},
        {0x1000, 0x1FFC, "", 0x2000, 3},
    };
    for (const auto& row : rows) {
        Held<IProperty> job = NewJob("Trace");
        AddLocation(job.get(), "Start Location", row.start);
        AddLocation(job.get(), "End Location", row.end);
        AddText(job.get(), "Access Width", row.width);
        AddBoolean(job.get(), "Memory Read", true);
        arm_debug_etm_rangeaddrcompare_t range{};
        // Calls the settings reader directly, with no job added and no driver call, so the rows
        // can hold ranges that need not be programmable.
        target_.ReadRangeTraceSettings(job.get(), range);
        EXPECT_EQ(range.start_address, row.start);
        EXPECT_EQ(range.end_address, row.programmedEnd) << row.width << " " << row.end;
        EXPECT_EQ(range.size, row.size) << row.width;
        EXPECT_EQ(range.access_type, 5u) << "loads";
    }
    Held<IProperty> word = NewJob("Trace");
    AddText(word.get(), "Access Width", "Word");
    arm_debug_etm_addrcompare_t point{};
    // The reader throws on a width it does not know. The job entry below turns the same mistake
    // into a reported message and -1.
    EXPECT_THROW(target_.ReadDataTraceSettings(word.get(), point), std::invalid_argument);

    // A settings error of the comparator is reported with 2.
    Held<IProperty> job = TraceJob("Start Trace");
    EvxFrameworkTesting::SetText(EvxTrace::FindProperty(job.get(), "Access Width"), "Word");
    EXPECT_EQ(Add(job.get()), -1);
    EXPECT_THAT(errors_.Messages(),
                ElementsAre("Internal error : Invalid Trace Setting (Access Width): Bad parameter passed to IP "
                            "driver[22002]"));
}

TEST_F(CortexA15Jobs, PrintsTheAdapterAccessesOfOneWatchpointJob)
{
    // The first job pays for opening the driver and finding the unit. Without it those accesses
    // would be counted as part of the measured job.
    Held<IProperty> warmUp = Job("Watchpoint");
    ASSERT_EQ(Add(warmUp.get()), 0) << "the driver is open and the unit discovered";
    Held<IProperty> watchpoint = Job("Watchpoint");
    // Taken after the second tree is built and right before it is added, so the difference covers
    // the adding alone.
    const std::size_t dapMark = EmuTgtLinkTesting::AccessLogLines(ArmFixture::kDapProcessor).size();
    ASSERT_EQ(Add(watchpoint.get()), 1);
    const std::vector<std::string> lines = EmuTgtLinkTesting::AccessLogLines(ArmFixture::kDapProcessor);
    std::cout << "Adapter accesses of one watchpoint job (each a probe round trip):\n";
    for (std::size_t line = dapMark; line < lines.size(); ++line) {
        std::cout << "  " << lines[line] << "\n";
    }
    // The log is printed before this check, so a changed count comes with the accesses that caused
    // it. More than two means extra round trips for each watchpoint on a real probe.
    EXPECT_EQ(lines.size() - dapMark, 2u) << "DBGWVR1, DBGWCR1";
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
