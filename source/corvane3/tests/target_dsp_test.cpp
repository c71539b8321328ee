// The DSP core targets' frame: the driver opened on the first job, the small
// hooks, the slot answers, CPU information and the property databases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "EvxPropertyKitTesting.h"
#include "corvane3_testing/dsp_fixture.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using EvxFrameworkTesting::ErrorRecorder;
using EvxFrameworkTesting::NewJob;
using Testing::DspFixture;
using Testing::EvxCallLog;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The hooks the framework calls, open to the tests.
template <typename Target>
class Exposed : public Target {
public:
    using Target::Target;
    using Target::_GetWhatJobCausedHalt;
    using Target::_HasPreciseBP;
    using Target::_IsPreciseBP;
    using Target::_JobRemove;
};
using Q5 = Exposed<TargetQ5_t>;
using Q9 = Exposed<TargetQ9_t>;

// Shared frame for tests that run with an adapter. Targets built here from the recording call
// tables note each driver call in the log instead of reaching a driver, and reports to the error
// callback gather in errors.
class DspTargetTest : public EvxPropertyKitTesting::KitTest {
protected:
    // A job the DSP cores do not take, through the job entry: the driver is
    // connected first, then the framework's hook answers -1 without a
    // driver call.
    void RunUnsupportedJob(JobBase_t& jobs)
    {
        auto job = NewJob("Context Breakpoint");
        // The return value is dropped, since callers judge by the log, the reports and the
        // connection state. The job is destroyed when this function returns.
        jobs.AddJob(job.get(), nullptr, false, 0, errors.Callback());
    }

    DspFixture dsp;
    EvxCallLog log;
    ErrorRecorder errors;
};

TEST_F(DspTargetTest, FirstJobOpensTheDriverOnceAndFreesTheCounters)
{
    ASSERT_TRUE(dsp.Ready());
    Q5 q5(&dsp.Device(), DspFixture::kQ5, Testing::kRecordingQ5Calls);
    RunUnsupportedJob(q5);
    EXPECT_TRUE(q5.IsDriverConnected());
    RunUnsupportedJob(q5);
    // Two jobs, one open: the second finds the driver connected. The job itself adds no entry.
    EXPECT_THAT(log.Calls(), ElementsAre("open"));
    // An owner of -1 marks a counter as free.
    EXPECT_EQ(q5.CounterOwner(0).job, -1);
    EXPECT_EQ(q5.CounterOwner(1).job, -1);
}

// The driver call table holds plain functions, which cannot capture anything, so the parameters
// seen by the open call are kept in globals.
Q9EvxOpenParams g_openParams;
uint8_t g_openPages[2];
int32_t RecordOpen(uint32_t* handle, const Q9EvxOpenParams* params)
{
    // Copied during the call, and the pages are asked for at the same time, so the test does not
    // depend on the pointers staying valid after open returns.
    g_openParams = *params;
    g_openPages[0] = params->register_access->GetPage();
    g_openPages[1] = params->memory_access->GetPage();
    // Passing the call on keeps the recorded behaviour, so the target still ends up connected.
    return Testing::kRecordingQ9Calls.open(handle, params);
}

TEST_F(DspTargetTest, VectorDspOpensWithTwoBundlesAndTheBlockBases)
{
    ASSERT_TRUE(dsp.Ready());
    // A copy of the table with one entry replaced; the shared recording table stays unchanged for
    // the other tests.
    Q9EvxCalls calls = Testing::kRecordingQ9Calls;
    calls.open = RecordOpen;
    Q9 q9(&dsp.Device(), DspFixture::kQ9, calls);
    RunUnsupportedJob(q9);
    ASSERT_TRUE(q9.IsDriverConnected());
    // Registers and memory go through two separate access objects, on page 0 and page 1. The four
    // block bases that follow lie 0x1000 apart.
    EXPECT_EQ(g_openPages[0], 0);
    EXPECT_EQ(g_openPages[1], 1);
    EXPECT_EQ(g_openParams.breakpoint_base, 0x91400000u);
    EXPECT_EQ(g_openParams.unit_base, 0x91401000u);
    EXPECT_EQ(g_openParams.trace_control_base, 0x91402000u);
    EXPECT_EQ(g_openParams.reserved, 0x91403000u);
}

// Failing to find the adapter must not be remembered: once the processor is registered, the same
// target opens its driver on the next job.
TEST(DspTargetAdapter, MissingAdapterIsReportedWithoutDriverCallAndRetried)
{
    DspFixture dsp(false);
    EvxCallLog log;
    ErrorRecorder errors;
    Q5 q5(&dsp.Device(), DspFixture::kQ5, Testing::kRecordingQ5Calls);
    auto job = NewJob("Context Breakpoint");
    // Called directly and not through a helper, because the -1 returned for the missing adapter is
    // part of the check.
    EXPECT_EQ(q5.AddJob(job.get(), nullptr, false, 0, errors.Callback()), -1);
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_EQ(errors.Reports()[0].code, 20007);
    EXPECT_THAT(errors.Reports()[0].message,
                HasSubstr("Internal Error: Could get target adapter for Q5x_0 in the corvane3 database"));
    EXPECT_THAT(errors.Reports()[0].message, HasSubstr("[20007]"));
    // The adapter is looked up before the driver is opened, so nothing was called.
    EXPECT_THAT(log.Calls(), IsEmpty());

    // Registers the processor that was missing, which gives the second AddJob an adapter to find.
    dsp.Device().RegisterGlobalComponent(DspFixture::kQ5Processor, kQ5xProcessorId, 0, 0, 0);
    q5.AddJob(job.get(), nullptr, false, 0, errors.Callback());
    EXPECT_THAT(log.Calls(), ElementsAre("open"));
}

TEST_F(DspTargetTest, FailedOpenIsReportedAndLeavesTheTargetUnconnected)
{
    Q5 q5(&dsp.Device(), DspFixture::kQ5, Testing::kRecordingQ5Calls);
    // Makes the recorded open return 3, which is reported as code 20003 along with the name of the
    // failing call.
    log.Fail("open", 3);
    RunUnsupportedJob(q5);
    EXPECT_FALSE(q5.IsDriverConnected());
    ASSERT_FALSE(errors.Reports().empty());
    EXPECT_THAT(errors.Reports()[0].message, HasSubstr("ConnectDriver::Q5_DEBUG_open: "));
    EXPECT_EQ(errors.Reports()[0].code, 20003);
}

// Set by the test before each query; ScriptedStatus hands it out as the status kind.
int32_t g_statusKind;
int32_t ScriptedStatus(uint32_t, Q5EvxJobStatus* status)
{
    // Replacing the recorded entry also bypasses its logging, so the name is added by hand.
    Testing::CurrentEvxCalls().calls.emplace_back("utility_job_status");
    status->status = g_statusKind;
    // The same job number for each kind, so an answer of -1 can come from the kind alone and not
    // from the job field.
    status->job = 3;
    return 0;
}

TEST_F(DspTargetTest, JobThatCausedTheHaltIsThatOfStatusKindTwo)
{
    Q5EvxCalls calls = Testing::kRecordingQ5Calls;
    calls.utility_job_status = ScriptedStatus;
    Q5 q5(&dsp.Device(), DspFixture::kQ5, calls);
    // The first entry names std::pair, and the plain braces after it take their type from there.
    // Kind 2 yields job 3; kinds 0 and 1 yield -1.
    for (const auto& [kind, job] : {std::pair{2, 3}, {0, -1}, {1, -1}}) {
        g_statusKind = kind;
        EXPECT_EQ(q5._GetWhatJobCausedHalt(errors.Callback()), job) << kind;
    }

    Q5 failing(&dsp.Device(), DspFixture::kQ5, Testing::kRecordingQ5Calls);
    log.Fail("utility_job_status", 29);
    EXPECT_EQ(failing._GetWhatJobCausedHalt(errors.Callback()), -1);
    // Exactly one report: the recorder also served the loop above, so kinds without a job are not
    // errors.
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_THAT(errors.Reports()[0].message, HasSubstr("Error retrieving job status: "));
}

// The driver is asked for a precise breakpoint when the job halts at a single address. A range, an
// interrupt action or a cycle count is answered with false by the target itself.
TEST_F(DspTargetTest, PreciseBreakpointIsAskedOnlyForAHaltAtOneAddressWithoutCycles)
{
    Q5 q5(&dsp.Device(), DspFixture::kQ5, Testing::kRecordingQ5Calls);
    {
        auto range = NewJob("Breakpoint");
        EvxFrameworkTesting::AddLocation(range.get(), "Start Location", 0x100);
        EvxFrameworkTesting::AddLocation(range.get(), "End Location", 0x200);
        EXPECT_FALSE(q5._HasPreciseBP(range.get(), errors.Callback()));
    }
    {
        auto interrupt = NewJob("Breakpoint");
        // The action node is added before the flag that belongs under it.
        EvxFrameworkTesting::AddNode(interrupt.get(), "Action Type");
        EvxFrameworkTesting::AddBoolean(interrupt.get(), "Generate Interrupt", true);
        EXPECT_FALSE(q5._HasPreciseBP(interrupt.get(), errors.Callback()));
    }
    {
        auto cycles = NewJob("Breakpoint");
        EvxFrameworkTesting::AddInteger(cycles.get(), "Cycle Count", 5);
        EXPECT_FALSE(q5._HasPreciseBP(cycles.get(), errors.Callback()));
    }
    // Three refusals and one entry: the hook connects the driver first, but asks it nothing about
    // these jobs.
    EXPECT_THAT(log.Calls(), ElementsAre("open"));

    auto halt = NewJob("Breakpoint");
    EvxFrameworkTesting::AddLocation(halt.get(), "Location", 0x100);
    EXPECT_TRUE(q5._HasPreciseBP(halt.get(), errors.Callback()));
    EXPECT_THAT(log.Calls(), ElementsAre("open", "has_precise_bp"));
}

// Stands in for the driver's removal call, so that it succeeds for job numbers that were never
// added. The signature fits the call tables of both core kinds.
int32_t RemoveSucceeds(uint32_t, int32_t)
{
    return 0;
}

// Runs the same check for both core kinds. Two jobs name the same category; the one stored last is
// visible, and removing it must bring the earlier text back.
template <typename Target, typename Calls>
void ExpectRemovalDropsCategories(DspFixture& dsp, const char* name, Calls calls, ErrorRecorder& errors)
{
    calls.remove_job = RemoveSucceeds;
    Target target(&dsp.Device(), name, calls);
    // The settings type belongs to the target kind, so typename is needed to name it inside the
    // template.
    typename Target::JobSettings_t settings;
    settings.categoryMap[1].text = "kept";
    target.StoreEventCategories(1, settings);
    // The same settings object is reused on purpose: job 1 must keep the text it was stored with,
    // as the check after the first removal shows.
    settings.categoryMap[1].text = "removed";
    target.StoreEventCategories(2, settings);
    EXPECT_EQ(target.EventCategories().EventCategories().at(1), "removed");
    EXPECT_EQ(target._JobRemove(2, errors.Callback()), 0);
    EXPECT_EQ(target.EventCategories().EventCategories().at(1), "kept") << name;
    EXPECT_EQ(target._JobRemove(1, errors.Callback()), 0);
    // With its last owner gone the category disappears altogether, and no empty entry is left
    // behind.
    EXPECT_TRUE(target.EventCategories().EventCategories().empty()) << name;
}

TEST_F(DspTargetTest, RemovedJobsLoseTheirCategoriesOnBothKinds)
{
    ExpectRemovalDropsCategories<Q5>(dsp, DspFixture::kQ5, Testing::kRecordingQ5Calls, errors);
    ExpectRemovalDropsCategories<Q9>(dsp, DspFixture::kQ9, Testing::kRecordingQ9Calls, errors);
}

TEST_F(DspTargetTest, FailedRemovalIsReported)
{
    Q9 q9(&dsp.Device(), DspFixture::kQ9, Testing::kRecordingQ9Calls);
    log.Fail("remove_job", 17);
    // The driver's code does not reach the caller as the return value, which is -1. It shows in
    // the report, where 17 becomes 21017.
    EXPECT_EQ(q9._JobRemove(4, errors.Callback()), -1);
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_THAT(errors.Reports()[0].message, HasSubstr("Remove job failed: "));
    EXPECT_EQ(errors.Reports()[0].code, 21017);
}

// The two kinds differ in their answers: jobs of the first cannot be modified while the core runs,
// those of the second can.
TEST_F(DspTargetTest, SlotAnswersOfBothKinds)
{
    auto q5 = dsp.MakeQ5();
    auto q9 = dsp.MakeQ9();
    EXPECT_FALSE(q5->IsModifiableWhileRunning());
    EXPECT_FALSE(q5->IsModifiableRegardlessOfExecution());
    EXPECT_TRUE(q9->IsModifiableWhileRunning());
    EXPECT_TRUE(q9->IsModifiableRegardlessOfExecution());
    EXPECT_EQ(q5->GetTraceModule()->GetTypeName(), "Q5");
    EXPECT_EQ(q9->GetTraceModule()->GetTypeName(), "q9");
    EXPECT_EQ(q5->GetTraceModule()->GetName(), "Q5x_0");
    EXPECT_EQ(q9->GetTraceModule()->GetVersion(), "1.0");
    // The target is its own job manager. The cast gives both sides the same base type, so that the
    // pointers can be compared.
    EXPECT_EQ(q5->GetEvxJobManager(), static_cast<JobBase_t*>(q5.get()));
    EXPECT_THAT(q9->GetTraceSource()->AvailableReceivers(), ElementsAre("ETB", "Vanta Trace"));
    EXPECT_TRUE(q9->GetTraceSource()->IsStmMaster());
    const Q9TrcEnableConfig& trace = q9->TraceEnableConfig();
    for (unsigned flag = 0; flag < 19; ++flag) {
        // Flags 12 to 16 are on and the remaining fourteen of the nineteen are off.
        EXPECT_EQ(trace.flags[flag], flag >= 12 && flag <= 16 ? 1 : 0) << flag;
    }
    EXPECT_EQ(trace.syncPeriod, 1024u);
}

TEST_F(DspTargetTest, DatabasesAreTheKitsAnswerUnchanged)
{
    auto q5 = dsp.MakeQ5();
    auto q9 = dsp.MakeQ9();
    EXPECT_EQ(q5->LoadEvxDatabase(), CreatePropertyDBByName("EVXT_property_cvn3_q5.xml", 0));
    EXPECT_EQ(q9->LoadEvxDatabase(), CreatePropertyDBByName("EVXT_property_cvn3_q9.xml", 0));
    // The equality above would also hold if both calls failed with the same negative value, so
    // success is checked separately.
    EXPECT_GE(q9->LoadEvxDatabase(), 0) << EvxPropertyKitTest_LastDatabaseError();
    EvxPropertyKitTest_RefuseDatabase("EVXT_property_cvn3_q5.xml", true);
    // A refused database comes back as -1, with no exception and no substitute.
    EXPECT_EQ(q5->LoadEvxDatabase(), -1);
}

// Makes one job of each kind from the database and reads its type back. The lists differ in one
// entry: "Chained Breakpoint" is expected from the first database alone.
TEST_F(DspTargetTest, DatabasesOfferTheJobKinds)
{
    const struct {
        const char* database;
        std::vector<const char*> kinds;
    } databases[] = {
        {"EVXT_property_cvn3_q5.xml",
         {"Breakpoint", "Chained Breakpoint", "Watchpoint", "Watchdog Timer", "Profile Cycles", "Count Event",
          "Data Access Count", "Trace"}},
        {"EVXT_property_cvn3_q9.xml",
         {"Breakpoint", "Watchpoint", "Watchdog Timer", "Profile Cycles", "Count Event", "Data Access Count",
          "Trace"}},
    };
    for (const auto& entry : databases) {
        const int database = CreatePropertyDBByName(entry.database, 0);
        // Fatal, since a negative handle would make each of the job checks below fail for the same
        // reason.
        ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
        for (const char* kind : entry.kinds) {
            auto job = EvxFrameworkTesting::DatabaseJob(database, kind);
            ASSERT_NE(job, nullptr);
            EXPECT_STREQ(GetStringProperty(job.get(), "Type"), kind) << entry.database;
        }
    }
}

// A component name without a detail record makes the constructor throw, so no half-made target
// exists.
TEST_F(DspTargetTest, CoreWithoutDetailRecordIsNotMade)
{
    try {
        TargetQ5_t target(&dsp.Device(), "CsDap_0");
        // Reached if nothing was thrown; without it the test would pass silently. Exceptions of
        // other types are not caught here and fail the test as well.
        ADD_FAILURE() << "made";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Internal error : Component ID could not be found in Target Detail");
    }
    std::string error;
    // The device still hands out a valid target after the failed construction.
    EXPECT_NE(dsp.Device().GetTarget(DspFixture::kQ5, error), nullptr) << error;
}

TEST_F(DspTargetTest, DeviceCreatesBothKinds)
{
    std::string error;
    // The cast gives null for a missing target and for one of the wrong type, so a single check
    // covers both.
    EXPECT_NE(dynamic_cast<TargetQ5_t*>(dsp.Device().GetTarget(DspFixture::kQ5, error)), nullptr) << error;
    EXPECT_NE(dynamic_cast<TargetQ9_t*>(dsp.Device().GetTarget(DspFixture::kQ9, error)), nullptr) << error;
}

TEST_F(DspTargetTest, DestructionClosesOnlyAnOpenDriverOnce)
{
    // The temporary's pointer is reset at once, destroying a target that never had a job. As no
    // driver was opened, none may be closed.
    dsp.MakeQ5().reset();
    dsp.MakeQ9().reset();
    EXPECT_THAT(log.Calls(), IsEmpty());
    {
        auto q9 = dsp.MakeQ9();
        RunUnsupportedJob(*q9);
    }
    // The target went out of scope just above, and its destructor closed the driver exactly once.
    EXPECT_THAT(log.Calls(), ElementsAre("open", "close"));
}

// With no adapter to ask, the name falls back to the component's, and the identification comes
// from constants with a revision of 0.
TEST(DspTargetCpuInfo, WithoutAdapterTheComponentNameAndFixedValues)
{
    DspFixture dsp(false);
    // The name is the target's own buffer.
    auto q5Target = dsp.MakeQ5();
    CpuInfo_t q5;
    q5Target->GetCpuInfo(q5);
    EXPECT_STREQ(q5.name, "Q5x_0");
    EXPECT_EQ(q5.cpuId, kQ5xCpuId);
    EXPECT_EQ(q5.family, kQ5xFamily);
    EXPECT_EQ(q5.subfamily, kQ5xSubfamily);
    EXPECT_EQ(q5.revision, 0u);
    EXPECT_EQ(q5.kind, 5u);
    auto target = dsp.MakeQ9();
    CpuInfo_t q9;
    target->GetCpuInfo(q9);
    EXPECT_STREQ(q9.name, "Q9x_0");
    EXPECT_EQ(q9.family, kQ9xFamily);
    EXPECT_EQ(q9.subfamily, kQ9xSubfamily);
    // No revision is known, so the ID is the bare base value; with an adapter the revision is
    // added to it.
    EXPECT_EQ(q9.cpuId, kQ9xCpuIdBase);
    EXPECT_EQ(q9.extra, kQ9xDefaultExtra);
    EXPECT_EQ(q9.kind, 0u);
}

TEST(DspTargetCpuInfo, WithAdapterTheProcessorsNameAndIdentification)
{
    DspFixture dsp;
    // Three fields packed at bits 22, 10 and 3, giving 0x554AAEA8. The values differ from one
    // another, so a wrong shift or mask when unpacking would show in the family, subfamily or
    // revision.
    const uint32_t word = (0x155u << 22) | (0x2ABu << 10) | (0x55u << 3);
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(DspFixture::kQ9Processor, word, 7, "vector core"));
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(DspFixture::kQ5Processor, 0, 0, "dsp core"));
    auto q9Target = dsp.MakeQ9();
    CpuInfo_t q9;
    q9Target->GetCpuInfo(q9);
    EXPECT_STREQ(q9.name, "vector core");
    EXPECT_EQ(q9.family, 0x155u);
    EXPECT_EQ(q9.subfamily, 0x2ABu);
    EXPECT_EQ(q9.revision, 0x55u);
    // The revision is added to the base, so the ID changes with the silicon's revision field.
    EXPECT_EQ(q9.cpuId, 0x55u + kQ9xCpuIdBase);
    // Here the value is the adapter's processor number, where the target without an adapter gives
    // the fixed default.
    EXPECT_EQ(q9.extra, EmuTgtLinkTesting::Adapter(DspFixture::kQ9Processor)->GetProcessorNumber());
    // The name is the target's own buffer.
    auto q5Target = dsp.MakeQ5();
    CpuInfo_t q5;
    q5Target->GetCpuInfo(q5);
    EXPECT_STREQ(q5.name, "dsp core");
    // The name comes from the adapter, but the CPU ID of this kind is the same constant as without
    // one, even though the identification word was set to 0.
    EXPECT_EQ(q5.cpuId, kQ5xCpuId);
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
