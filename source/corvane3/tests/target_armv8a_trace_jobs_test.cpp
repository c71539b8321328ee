// The Cortex-A core-trace jobs through the job entry on the Arm debug
// driver: the core's ETMv4 unit simulated behind the cell fixture's debug
// port. Acquisitions, releases and single driver calls are recorded or
// failed through the call table.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "arm_debug_calls.h"
#include "corvane3_testing/cell_fixture.h"
#include "cortex_a_etm_testing.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "arm_job_log.h"
#include "target_armv8a.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using EvxFrameworkTesting::AddBoolean;
using EvxFrameworkTesting::AddInteger;
using EvxFrameworkTesting::AddLocation;
using EvxFrameworkTesting::AddText;
using EvxFrameworkTesting::ErrorRecorder;
using EvxFrameworkTesting::NewJob;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using Testing::CellFixture;
using Testing::CortexAEtmModel;
using Testing::kAddressKind;
using Testing::kContextKind;
using Testing::KindOf;
using Testing::kRangeKind;
using Testing::kTrueSelectorKind;
using Testing::kUnitKind;
using Testing::kVmidKind;
using Seen = Testing::EtmCalls;

// Trace jobs are built as property trees, added to a target and then checked from several sides:
// the kinds of resource the job holds or the driver calls saw, the configuration word left in the
// simulated unit, and the errors reported. Resource lists are compared as exact sequences, so the
// order of acquiring and releasing is part of what is checked. The recorder behind Seen is static;
// the fixture resets it, and a test clears a list itself when it wants only the next step. This
// struct carries the option values for a job, all off unless a test sets them.
struct TraceOptions {
    bool returnStack = false;
    bool vmid = false;
    bool contextId = false;
    bool timestamp = false;
};

class CortexATraceJobs : public EvxPropertyKitTesting::KitTest {
protected:
    // The reset runs after target_ is built, so each test starts with empty lists and no scripted
    // failure.
    CortexATraceJobs() : override_(Seen::Table()) { Seen::Reset(); }

    // A trace job of the action with "Program Address" and the four options.
    static Held<IProperty> TraceJob(const char* action, bool program = true, const TraceOptions& options = {})
    {
        // All four options are added even when false, because a missing one is an error and not
        // the same as off.
        Held<IProperty> job = NewJob("Trace");
        AddText(job.get(), "Actions", action);
        AddBoolean(job.get(), "Program Address", program);
        AddBoolean(job.get(), "Return Stack Tracing", options.returnStack);
        AddBoolean(job.get(), "Virtual Machine ID Tracing", options.vmid);
        AddBoolean(job.get(), "Context ID Tracing", options.contextId);
        AddBoolean(job.get(), "Global Timestamp", options.timestamp);
        return job;
    }
    // The ID values are present even when their match is off, so it is the flags alone that decide
    // whether a comparator is taken.
    static void AddMatches(IProperty* job, bool context, bool vm)
    {
        AddBoolean(job, "Match Context", context);
        AddInteger(job, "Context ID", 0x42);
        AddBoolean(job, "Match VM", vm);
        AddInteger(job, "Virtual Machine ID", 7);
    }
    // Gives a single location, unlike RangeJob, which gives a start and an end.
    static Held<IProperty> PointJob(const char* action, bool context = false, bool vm = false)
    {
        Held<IProperty> job = TraceJob(action);
        AddLocation(job.get(), "Location", 0x80001000);
        AddMatches(job.get(), context, vm);
        return job;
    }
    static Held<IProperty> RangeJob(const char* action)
    {
        Held<IProperty> job = TraceJob(action);
        AddLocation(job.get(), "Start Location", 0x80001000);
        AddLocation(job.get(), "End Location", 0x80002000);
        AddMatches(job.get(), false, false);
        return job;
    }
    int32_t Add(IProperty* job) { return target_.AddJob(job, nullptr, false, 0, errors_.Callback()); }
    // Keeps the order of the job's record. The job must have been added successfully, since at()
    // offers no fallback for an unknown number.
    std::vector<uint32_t> RecordedKinds(int32_t job) const
    {
        std::vector<uint32_t> kinds;
        for (const arm_debug_resource_t id : target_.JobResources().at(job)) {
            kinds.push_back(KindOf(id));
        }
        return kinds;
    }

    // target_ is declared after the cells, the model and the override, so it is built last of
    // these and destroyed while they still exist.
    CellFixture cells_;
    CortexAEtmModel etm_;
    ArmDebugCallsOverride_t override_;
    TargetArmV8a_t target_{&cells_.Device(), "Armv8a_0"};
    ErrorRecorder errors_;
};

TEST_F(CortexATraceJobs, SettingsDecideWhetherTheJobReachesTheDriver)
{
    // Program address and all four options are off, so there is nothing to trace: the job fails
    // silently before any acquisition.
    Held<IProperty> nothing = TraceJob("Trace On", false);
    EXPECT_EQ(Add(nothing.get()), -1);
    EXPECT_TRUE(Seen::acquiredKinds.empty());
    EXPECT_TRUE(errors_.Reports().empty());

    // Built by hand because TraceJob always adds every option. The other three are present, so
    // only the timestamp can be what is missing.
    Held<IProperty> noTimestamp = NewJob("Trace");
    AddText(noTimestamp.get(), "Actions", "Trace On");
    AddBoolean(noTimestamp.get(), "Program Address", true);
    AddBoolean(noTimestamp.get(), "Return Stack Tracing", true);
    AddBoolean(noTimestamp.get(), "Virtual Machine ID Tracing", true);
    AddBoolean(noTimestamp.get(), "Context ID Tracing", true);
    EXPECT_EQ(Add(noTimestamp.get()), -1);
    ASSERT_EQ(errors_.Reports().size(), 1u);
    EXPECT_EQ(errors_.Reports()[0].code, 22000 - 1) << "-1 on the target's code base";
    EXPECT_EQ(errors_.Reports()[0].message.rfind("Internal error : Trace option Global Timestamp not found", 0), 0u)
        << errors_.Reports()[0].message;
    EXPECT_TRUE(Seen::acquiredKinds.empty());

    TraceOptions returnStack;
    returnStack.returnStack = true;
    // The temporary job lives until the end of this full expression, so the pointer from get()
    // stays valid during the call.
    const arm_debug_etm_trace_options_t options =
        target_.ReadTraceOptions(TraceJob("Trace On", true, returnStack).get());
    uint32_t word = 0;
    static_assert(sizeof(options) == sizeof(word), "one byte per option");
    // Copying the bytes shows which one was set: on a little-endian host, byte 2 is bits 16 to 23,
    // so a value of 1 there reads as 0x10000.
    std::memcpy(&word, &options, sizeof(word));
    EXPECT_EQ(word, 1u << 16) << "byte 2";
}

TEST_F(CortexATraceJobs, TraceOnWritesTheOptionsIntoTheUnitsConfiguration)
{
    // Four bits for four options, 0x18C0 together. The mask keeps the register's other bits out of
    // the comparison.
    const uint32_t kOptionBits = 1u << 6 | 1u << 7 | 1u << 11 | 1u << 12;
    Held<IProperty> all = TraceJob("Trace On", true, {true, true, true, true});
    ASSERT_EQ(Add(all.get()), 0) << ::testing::PrintToString(errors_.Messages());
    EXPECT_EQ(etm_.Word(etm_.kTrcconfigr) & kOptionBits, kOptionBits);
    EXPECT_EQ(RecordedKinds(0), (std::vector<uint32_t>{kTrueSelectorKind, kUnitKind}));

    // Job 0 is still present with all its options on, yet adding this one clears the four bits.
    Held<IProperty> none = TraceJob("Trace On");
    ASSERT_EQ(Add(none.get()), 1);
    EXPECT_EQ(etm_.Word(etm_.kTrcconfigr) & kOptionBits, 0u) << "the last job programmed decides";
    // Trace On jobs are not entered in the list of start jobs.
    EXPECT_TRUE(target_.TraceStartJobs().empty());
}

TEST_F(CortexATraceJobs, AStartJobRecordsItsComparatorsBeforeTheSelectorAndUnitAndReleasesThemSo)
{
    // Used for both the record and the releases: removal walks the record from front to back, so
    // the comparators go first and the unit last.
    const std::vector<uint32_t> order{kContextKind, kVmidKind, kAddressKind, kTrueSelectorKind, kUnitKind};
    Held<IProperty> start = PointJob("Start Trace", true, true);
    ASSERT_EQ(Add(start.get()), 0) << ::testing::PrintToString(errors_.Messages());
    EXPECT_EQ(RecordedKinds(0), order);
    ASSERT_EQ(Seen::comparators.size(), 1u);
    EXPECT_EQ(Seen::comparators[0].address, 0x80001000u);
    EXPECT_EQ(Seen::comparators[0].access_type, 1u);
    // The address comparator's request carries the ids of the context and VMID comparators, so
    // those two must be acquired before it is programmed.
    EXPECT_EQ(KindOf(Seen::comparators[0].context_id_comparator.resource), kContextKind);
    EXPECT_EQ(KindOf(Seen::comparators[0].vmid_comparator.resource), kVmidKind);
    EXPECT_EQ(target_.TraceStartJobs(), std::list<int32_t>{0});

    target_.RemoveJob(0, false, errors_.Callback());
    EXPECT_EQ(Seen::releasedKinds, order);
    EXPECT_TRUE(target_.TraceStartJobs().empty());
    EXPECT_TRUE(errors_.Reports().empty());
}

TEST_F(CortexATraceJobs, AFailedStepGivesBackWhatTheJobHoldsUnreported)
{
    // A VMID comparator refused: the context comparator and the unit go back.
    Seen::refusedKind = kVmidKind;
    Held<IProperty> start = PointJob("Start Trace", true, true);
    EXPECT_EQ(Add(start.get()), -1);
    // No address comparator or selector appears, since the job failed before it acquired them.
    EXPECT_EQ(Seen::releasedKinds, (std::vector<uint32_t>{kContextKind, kUnitKind}));
    EXPECT_TRUE(errors_.Reports().empty()) << "the driver logs its failures";
    EXPECT_TRUE(target_.JobResources().empty());
    EXPECT_TRUE(target_.TraceStartJobs().empty());

    // A comparator granted but not programmed is given back too.
    Seen::refusedKind = 0;
    // The acquisition succeeds and the programming after it fails, so here the address comparator
    // itself must be given back.
    Seen::addressCompareResult = 51;
    Seen::releasedKinds.clear();
    // Both matches are off, so the job takes no context or VMID comparator and just two kinds are
    // released.
    Held<IProperty> stop = PointJob("End Trace");
    EXPECT_EQ(Add(stop.get()), -1);
    EXPECT_EQ(Seen::releasedKinds, (std::vector<uint32_t>{kAddressKind, kUnitKind}));

    // A job that reached the driver logs its number, -1 too.
    EXPECT_EQ(Testing::JobNumbersLogged(target_, [&] { Add(stop.get()); }),
              std::vector<std::string>{"my_jobid = -1"});

    Seen::addressCompareResult = 0;
    EXPECT_EQ(Add(stop.get()), 0) << "the failed jobs took no number";
}

TEST_F(CortexATraceJobs, IncludeAndExcludeTakeOnlyARange)
{
    // The action needs a start and an end, but this job has a single location. It is turned away
    // before the driver is asked for anything, and nothing is reported.
    Held<IProperty> point = PointJob("Trace in Range");
    EXPECT_EQ(Add(point.get()), -1);
    EXPECT_TRUE(Seen::acquiredKinds.empty());
    EXPECT_TRUE(errors_.Reports().empty());

    Held<IProperty> exclude = RangeJob("Don't Trace in Range");
    ASSERT_EQ(Add(exclude.get()), 0) << ::testing::PrintToString(errors_.Messages());
    // The two ends take one resource of the range kind, not two address comparators.
    EXPECT_EQ(RecordedKinds(0), (std::vector<uint32_t>{kRangeKind, kTrueSelectorKind, kUnitKind}));
    Held<IProperty> include = RangeJob("Trace in Range");
    ASSERT_EQ(Add(include.get()), 1) << ::testing::PrintToString(errors_.Messages());
    EXPECT_EQ(RecordedKinds(1), (std::vector<uint32_t>{kRangeKind, kTrueSelectorKind, kUnitKind}));

    arm_debug_etm_rangeaddrcompare_t range{};
    target_.ReadTraceRangeSettings(exclude.get(), range);
    EXPECT_EQ(range.start_address, 0x80001000u);
    // The end stays 0x80002000 and is not lowered to 0x80001FFF.
    EXPECT_EQ(range.end_address, 0x80002000u) << "taken as it is";
    EXPECT_EQ(range.size, 3u);
    EXPECT_EQ(range.access_type, 1u);
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
