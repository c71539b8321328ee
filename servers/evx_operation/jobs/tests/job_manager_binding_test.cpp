// Binding lumen's job manager: the library and its export, the CPU id, the
// client's registration and unregistration, and what an interface without a
// job manager does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "evx_jobs_fixture.h"
#include "platform/environment.h"
#include "platform/dynamic_library.h"
#include "qx_testing/in_child_process.h"

namespace {

using namespace EvxJobsTesting;
using QxTesting::ChildRequire;
using TargetOperations::kJobManagerFailureText;
using TargetOperations::kNoJobManagerText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class JobManagerBinding : public JobManagerTest {};

// Without a job manager an interface is built and destroyed without a call
// of lumen; its questions fail quietly and a job request fails with a text.
// Each row runs in a fresh process, so that lumen is not loaded already.
TEST_F(JobManagerBinding, WithoutAJobManagerNothingIsCalledAndAJobRequestFails)
{
    // A library that fails to load has no export to ask, hence 0 calls; a loaded one is asked once
    // and answers null, hence 1.
    const struct {
        const char* what;
        bool unloadable;
        int exportCalls;
    } rows[] = {
        {"lumen cannot be loaded", true, 0},
        {"the export hands out no job manager", false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QxTesting::InFreshProcess([&row] {
            if (row.unloadable) {
                // Has to be set before MakeInterface, because constructing the interface is what
                // loads lumen. The setting stays in the child process and cannot reach the next
                // row.
                Platform::SetEnvironmentVariable(Platform::kUnloadableLibrariesVariable, "lumen");
            }
            // Set for both rows, but it matters only in the second: in the first the export is not
            // reached.
            LumenTest_SetNullJobManager(true);
            {
                // The inner scope releases the interface before the call log is read, so the empty
                // log covers destruction as well as the requests.
                Held<JobManagerInterface> jobs = MakeInterface();
                ChildRequire(LumenTest_ExportCalls() == row.exportCalls, "the export's calls");
                ChildRequire(!jobs->GetClient().IsRegistered() && jobs->GetClient().Owner() == nullptr,
                             "no registration");
                ChildRequire(!jobs->IsModifiableWhileRunning(), "IsModifiableWhileRunning false");

                Held<IProperty> breakpoint = JobProperty("Breakpoint");
                DisabledItem* item = nullptr;
                const char* error = nullptr;
                ChildRequire(jobs->CreateJob(breakpoint.get(), &item, &error, false, -1) == -1, "job request -1");
                ChildRequire(error != nullptr && std::string(error) == kNoJobManagerText, "the job request's text");
                ChildRequire(jobs->GetLastError() == kNoJobManagerText, "the text is the last error");
                ChildRequire(item == nullptr, "no item");

                // error still holds the job request's text at this point, so finding it null
                // afterwards shows that GetWhatJobTriggered clears the out and does not merely
                // leave it alone.
                ChildRequire(jobs->GetWhatJobTriggered(1, breakpoint.get(), &error) == -1 && error == nullptr,
                             "GetWhatJobTriggered -1 without a text");
                ChildRequire(
                    !jobs->IsPreciseBP(1, &error) && !jobs->HasPreciseBP(breakpoint.get(), &error) && error == nullptr,
                    "precise-breakpoint questions false without a text");
                ChildRequire(jobs->QueryCpu() == nullptr, "QueryCpu null");
                jobs->KillJob(1, &error, true);
                jobs->UpdateJobs();
                jobs->NotifyCpu();
                ChildRequire(error == nullptr, "KillJob without a text");
            }
            ChildRequire(LumenTest_CallLog() == std::string(), "no call of the job manager");
        });
    }
}

TEST_F(JobManagerBinding, BindsTheJobManagerAndRegistersTheClientForTheCpu)
{
    // Captured before the interface is made and read after it is gone, so the final check covers
    // error records of construction and of release.
    const QxTesting::TraceLogCapture log;
    {
        Held<JobManagerInterface> jobs = MakeInterface();
        EXPECT_EQ(LumenTest_ExportCalls(), 1);
        EXPECT_EQ(jobs->GetCpuName(), kCpu);
        EXPECT_EQ(jobs->GetCpuId(), kCpuId);
        EXPECT_EQ(jobs->GetLastError(), "");
        EXPECT_TRUE(jobs->GetClient().IsRegistered());
        EXPECT_EQ(jobs->GetClient().Owner(), jobs.get());
        EXPECT_EQ(LumenTest_ClientCount(kCpuId), 1);
        EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("GetCpuID(vell2/Q9x_0)", "RegisterClient(9)"));
        // Drops the two construction calls, so that the check after the scope sees only what the
        // release adds.
        LumenTest_ClearCallLog();
    }
    EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("UnregisterClient(9)"));
    EXPECT_EQ(LumenTest_ClientCount(kCpuId), 0);
    EXPECT_THAT(ErrorTexts(log), IsEmpty());
}

TEST_F(JobManagerBinding, AFailedIdQueryOrRegistrationEndsTheConstructionUnregistered)
{
    // The failing step decides what is left. When GetCpuID fails, registration is not tried and
    // the id stays 0; when RegisterClient fails, the id was already stored, so it stays 9 and both
    // calls are in the log. In either case the client has no owner.
    const struct {
        const char* operation;
        int kind;
        const char* lastError;
        const char* record;
        Texts calls;
        std::uint32_t cpuId;
    } rows[] = {
        {"GetCpuID",
         LumenTesting::kLumenError,
         "no CPU",
         "EVXOperationServer: Exception when call GetCpuID: no CPU",
         {"GetCpuID(vell2/Q9x_0)"},
         0},
        {"GetCpuID",
         LumenTesting::kOtherError,
         kJobManagerFailureText,
         "EVXOperationServer: Exception when call GetCpuID: Exception error from JobMgr member function call",
         {"GetCpuID(vell2/Q9x_0)"},
         0},
        {"RegisterClient",
         LumenTesting::kLumenError,
         "no room",
         "EVXOperationServer: Exception when call RegisterClient: no room",
         {"GetCpuID(vell2/Q9x_0)", "RegisterClient(9)"},
         kCpuId},
        {"RegisterClient",
         LumenTesting::kOtherError,
         kJobManagerFailureText,
         "EVXOperationServer: Exception when call RegisterClient: Exception error from JobMgr member function call",
         {"GetCpuID(vell2/Q9x_0)", "RegisterClient(9)"},
         kCpuId},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.operation) + " " + row.lastError);
        LumenTest_ClearCallLog();
        // The failure must be in place before MakeInterface, since both operations run during
        // construction.
        LumenTest_Fail(row.operation, row.kind, row.lastError);
        const QxTesting::TraceLogCapture log;
        {
            // Leaving this scope destroys the interface, so the comparison of the call log below
            // would show an UnregisterClient entry if one were made.
            Held<JobManagerInterface> jobs = MakeInterface();
            EXPECT_EQ(jobs->GetLastError(), row.lastError);
            EXPECT_EQ(jobs->GetCpuId(), row.cpuId);
            EXPECT_FALSE(jobs->GetClient().IsRegistered());
            EXPECT_EQ(jobs->GetClient().Owner(), nullptr);
            EXPECT_THAT(ErrorTexts(log), ElementsAre(row.record));
        }
        EXPECT_EQ(LumenTesting::CallLog(), row.calls) << "a client never registered is not unregistered";
        EXPECT_EQ(LumenTest_ClientCount(kCpuId), 0);
        // Lifts the failure so that each row meets only the one it names; a RegisterClient row has
        // to get past GetCpuID first.
        LumenTest_Fail(row.operation, LumenTesting::kNoFailure, nullptr);
    }
}

TEST_F(JobManagerBinding, TwoInterfacesOfOneCpuRegisterTwoClientsWithOneId)
{
    Held<JobManagerInterface> first = MakeInterface();
    Held<JobManagerInterface> second = MakeInterface();
    // The binding is shared, while the CPU id and the client belong to each interface: one export
    // call, but GetCpuID and RegisterClient are logged twice.
    EXPECT_EQ(LumenTest_ExportCalls(), 1) << "the second finds the job manager bound";
    EXPECT_EQ(second->GetCpuId(), kCpuId);
    EXPECT_EQ(LumenTest_ClientCount(kCpuId), 2);
    EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("GetCpuID(vell2/Q9x_0)", "RegisterClient(9)",
                                                     "GetCpuID(vell2/Q9x_0)", "RegisterClient(9)"));
    // Both clients carry id 9, yet each release takes away just one: the count goes from 2 to 1 to
    // 0.
    first.reset();
    EXPECT_EQ(LumenTest_ClientCount(kCpuId), 1);
    second.reset();
    EXPECT_EQ(LumenTest_ClientCount(kCpuId), 0);
}

TEST_F(JobManagerBinding, AfterTheResetTheNextInterfaceAsksTheExportAgain)
{
    Held<JobManagerInterface> first = MakeInterface();
    TargetOperations::ResetJobManagerBinding();
    EXPECT_EQ(TargetOperations::BoundJobManager(), nullptr);
    Held<JobManagerInterface> second = MakeInterface();
    EXPECT_EQ(LumenTest_ExportCalls(), 2) << "one library, asked twice";
    EXPECT_TRUE(second->GetClient().IsRegistered());
    EXPECT_NE(TargetOperations::BoundJobManager(), nullptr);
}

// A client is unregistered with the job manager that knows it, also when a
// later interface found none.
TEST_F(JobManagerBinding, ARegisteredClientIsUnregisteredAfterAFailedRebinding)
{
    Held<JobManagerInterface> registered = MakeInterface();
    TargetOperations::ResetJobManagerBinding();
    // Takes effect only because the binding was forgotten just before; with a job manager still
    // bound, the next interface would not ask the export.
    LumenTest_SetNullJobManager(true);
    Held<JobManagerInterface> unbound = MakeInterface();
    EXPECT_FALSE(unbound->GetClient().IsRegistered());
    LumenTest_ClearCallLog();
    registered.reset();
    EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("UnregisterClient(9)"));
    EXPECT_EQ(LumenTest_ClientCount(kCpuId), 0);
    unbound.reset();
    // The same single entry as before: releasing the interface that never registered adds no call.
    EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("UnregisterClient(9)"));
}

TEST_F(JobManagerBinding, AFailedUnregistrationIsLoggedAndGoesNoFurther)
{
    Held<JobManagerInterface> jobs = MakeInterface();
    LumenTest_Fail("UnregisterClient", LumenTesting::kLumenError, "busy");
    const QxTesting::TraceLogCapture log;
    // The failure happens while the interface is being released. Its last error goes with it, so
    // the trace record is the only place left to see the message.
    jobs.reset();
    EXPECT_THAT(ErrorTexts(log), ElementsAre("EVXOperationServer: Exception when call UnregisterClient: busy"));
}

TEST_F(JobManagerBinding, NotifyCpuAsksTheIdAfreshAndHandsItOn)
{
    Held<JobManagerInterface> jobs = MakeInterface();
    // The same CPU name now answers 12, while the interface still keeps the 9 it got at
    // construction. NotifyCpu asks by name, so 12 is what it hands to NotifyCpuJobs.
    LumenTest_AddCpu(kCpu, 12);
    LumenTest_ClearCallLog();
    jobs->NotifyCpu();
    EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("GetCpuID(vell2/Q9x_0)", "NotifyCpuJobs(12)"));
    EXPECT_EQ(jobs->GetCpuId(), kCpuId) << "the id kept does not change";

    LumenTest_Fail("NotifyCpuJobs", LumenTesting::kLumenError, "stopped");
    const QxTesting::TraceLogCapture log;
    jobs->NotifyCpu();
    EXPECT_EQ(jobs->GetLastError(), "stopped");
    EXPECT_THAT(ErrorTexts(log), ElementsAre("EVXOperationServer: Exception when call GetCpuID: stopped"));
}

TEST_F(JobManagerBinding, IsModifiableWhileRunningAsksForTheCpuAndOnlyLogsAFailure)
{
    Held<JobManagerInterface> jobs = MakeInterface();
    // Only id 12 is marked modifiable. The interface was made with id 9, so a true answer is
    // possible only if it asks for the id again.
    LumenTest_SetModifiableWhileRunning(12, true);
    LumenTest_AddCpu(kCpu, 12);
    LumenTest_ClearCallLog();
    EXPECT_TRUE(jobs->IsModifiableWhileRunning());
    EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("GetCpuID(vell2/Q9x_0)", "IsModifiableWhileRunning(12)"));

    // Both failures are given the text "gone", but only lumen's own error type carries it into the
    // record; the other kind is logged with the fixed text. Unlike a failure in NotifyCpu, neither
    // reaches GetLastError.
    const struct {
        int kind;
        const char* record;
    } failures[] = {
        {LumenTesting::kLumenError, "EVXOperationServer: Exception when call GetCpuID: gone"},
        {LumenTesting::kOtherError,
         "EVXOperationServer: Exception when call GetCpuID: Exception error from JobMgr member function call"},
    };
    for (const auto& failure : failures) {
        LumenTest_Fail("GetCpuID", failure.kind, "gone");
        const QxTesting::TraceLogCapture log;
        EXPECT_FALSE(jobs->IsModifiableWhileRunning());
        EXPECT_EQ(jobs->GetLastError(), "") << "the last error stays";
        EXPECT_THAT(ErrorTexts(log), ElementsAre(failure.record));
    }
}

TEST_F(JobManagerBinding, QueryCpuHandsOutTheCpusObjectAndLetsAFailurePass)
{
    Held<JobManagerInterface> jobs = MakeInterface();
    int cpuObject = 0;
    LumenTest_SetCpuObject(kCpuId, &cpuObject, 3);
    LumenTest_ClearCallLog();
    EXPECT_EQ(jobs->QueryCpu(), &cpuObject);
    // QueryCpu uses the id kept since construction, so no GetCpuID call precedes it, unlike in
    // NotifyCpu and IsModifiableWhileRunning.
    EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("QueryCpu(9)"));
    LumenTest_Fail("QueryCpu", LumenTesting::kLumenError, "no CPU object");
    // QueryCpu does not catch lumen's error, so a direct caller must be ready for the exception.
    // InitializeForTarget, called next, answers false instead of throwing.
    EXPECT_THROW(jobs->QueryCpu(), Qx::Kel::Lumen::lumenToolsError) << "the server's set-up handles it";
    EXPECT_FALSE(jobs->InitializeForTarget(nullptr, "lumenarm_api", false));
}

}  // namespace
