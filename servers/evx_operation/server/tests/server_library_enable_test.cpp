// Whole operations through EVXOperationServer loaded by name, for the
// simulated vell2's Q5x_0 over the operation tests' CPU database: a counter
// enabled into lumen, its count read back, reset and removed, a breakpoint
// beside it in the server's enabled list, and a second trace job of another
// trace type refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "LumenTesting.h"
#include "TargetOperationsHost.h"
#include "config_manager_testing/test_profile.h"
#include "corvane3_ids.h"
#include "evx_host_testing/host_edit.h"
#include "evx_property_kit_testing/kit_test.h"
#include "host_testing/test_target.h"
#include "platform/held_library.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace TargetOperations;
using EvxPropertyKitTesting::FindNamed;
using HostTesting::TestTarget;
using ReferenceCounting::Held;
using ::testing::Contains;
using ::testing::StartsWith;

using GetOperationServerFunction = IOperationServer* (*)(IHostTarget*, std::uint32_t,
                                                         void (*)(std::uint32_t, IHostTarget*));

// The number the simulated CPU is registered under in lumen. It is separate from the debugger's
// CPU id 51000, which goes to the library's export.
constexpr std::uint32_t kLumenCpu = 21;

// Member order carries the teardown: members are destroyed in reverse, so operations and server go
// before the target they were given and before the library that holds their code. Adding a member
// that uses the server means placing it after server_.
class ServerLibraryEnable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConfigManagerTesting::TestProfile();
        LumenTest_Reset();
        {
            // The inner scope closes the stream, so the row is on disk before the library can look
            // for it.
            std::ofstream table(folder_ / "cpu_databases.txt");
            table << "5100 EVXT_evx_operation_test.xml q5x_core\n";
        }
        environment_.Set("LUMEN_XMLDB", folder_.Path().string());
        // The library is held in an optional so that it loads here, after LUMEN_XMLDB is set; a
        // plain member would load it before SetUp runs.
        library_.emplace("EVXOperationServer", "EVXOperationServer");
        const auto getOperationServer = library_->Bind<GetOperationServerFunction>("GetOperationServer");
        // The id word must be in place before the export is called, because the target is asked
        // for its identification while the server is made.
        target_.SetIdWord(EvxTrace::Corvane3::kQ5xProcessorId);
        LumenTest_AddCpu("vell2/Q5x_0", kLumenCpu);
        server_.reset(getOperationServer(&target_, 51000, &TestTarget::Released));
        ASSERT_TRUE(server_);
    }

    void TearDown() override
    {
        // The order matters: operations first, then the server, and only then the count of live
        // kit objects, which would otherwise include the trees still held.
        operations_.clear();
        server_.reset();
        EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), 0u) << "every property released";
        LumenTest_Reset();
    }

    // A new operation's primary face, held for the test.
    IOperation6& Create()
    {
        // The vector may move its holders as it grows, but callers get a reference to the
        // operation itself, so earlier references stay valid until TearDown.
        operations_.push_back(EvxHostTesting::NewOperation(*server_));
        EXPECT_TRUE(operations_.back());
        return *operations_.back();
    }

    static void SetText(IProperty* tree, const char* name, const char* value)
    {
        Held<IStringProperty>(CastIString(FindNamed(tree, name)))->SetValue(value);
    }

    // An operation of that job type.
    IOperation6& OfType(const char* jobType)
    {
        IOperation6& operation = Create();
        // The job type is the value of the tree's root, so the root is cast directly instead of
        // being searched for by name.
        EvxHostTesting::EditCopy(
            operation, [&](IProperty* tree) { Held<IStringProperty>(CastIString(tree))->SetValue(jobType); });
        return operation;
    }

    static std::uint64_t ShownCount(IOperation6& operation)
    {
        const Held<IProperty> tree = EvxHostTesting::TreeOf(operation);
        return Held<IIntegerProperty>(CastIInteger(FindNamed(tree.get(), "Current Count")))->GetValue();
    }

    const QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
    std::optional<Platform::HeldLibrary> library_;
    TestTarget target_{std::string("vell2/Q5x_0"), 51000};
    Held<IOperationServer> server_;
    std::vector<Held<IOperation6>> operations_;
};

TEST_F(ServerLibraryEnable, ACounterIsEnabledReadResetAndRemovedBesideABreakpoint)
{
    IOperation6& counter = OfType("Count Event");
    ASSERT_TRUE(counter.Enable(true)) << counter.GetLastError(nullptr);
    ASSERT_EQ(LumenTest_JobCount(), 1) << "lumen holds the job";
    const std::int32_t job = LumenTesting::Job(0).jobNumber;

    // The number is planted in lumen, so reading 1234 through both the tree and GetCounter shows
    // that each fetches lumen's count.
    LumenTest_SetCounter(job, 1234, false);
    EXPECT_EQ(ShownCount(counter), 1234u);
    std::uint64_t count = 0;
    EXPECT_TRUE(counter.GetCounter(&count));
    EXPECT_EQ(count, 1234u);

    // Clearing the log first makes StartsWith speak of the first call SetCounter causes: the old
    // job is removed before the new one is made.
    LumenTest_ClearCallLog();
    EXPECT_TRUE(counter.SetCounter(0));
    EXPECT_THAT(std::string(LumenTest_CallLog()), StartsWith("RemoveJob(" + std::to_string(job) + ")\n"))
        << "the counter's job made again";
    // The removed job still counts in the simulation, so the total is 2 and the remade job is at
    // index 1. Its number has to be read again, as later calls name the new job.
    ASSERT_EQ(LumenTest_JobCount(), 2);
    const std::int32_t remade = LumenTesting::Job(1).jobNumber;
    LumenTest_SetCounter(remade, 0, false);
    EXPECT_TRUE(counter.GetCounter(&count));
    EXPECT_EQ(count, 0u);

    IOperation6& breakpoint = Create();
    ASSERT_TRUE(breakpoint.Enable(true)) << breakpoint.GetLastError(nullptr);
    EXPECT_EQ(server_->GetNumOperations(), 2u);

    LumenTest_ClearCallLog();
    EXPECT_TRUE(counter.Enable(false));
    EXPECT_THAT(LumenTesting::CallLog(), Contains("KillJob(" + std::to_string(remade) + ", 0, 0)"))
        << "removed through the job manager's removal with two zero arguments";
    EXPECT_TRUE(breakpoint.Enable(false));
    EXPECT_EQ(server_->GetNumOperations(), 0u);
    EXPECT_STREQ(counter.GetLastError(nullptr), "");
}

// The first job keeps its default trace type and the second asks for "Event". The refusal must
// leave the server's list at one operation and put the reason in the refused operation's own last
// error.
TEST_F(ServerLibraryEnable, ASecondTraceJobOfAnotherTraceTypeIsRefused)
{
    IOperation6& standard = OfType("Trace");
    ASSERT_TRUE(standard.Enable(true)) << standard.GetLastError(nullptr);
    IOperation6& event = OfType("Trace");
    EvxHostTesting::EditCopy(event, [](IProperty* tree) { SetText(tree, "Trace Type", "Event"); });

    EXPECT_FALSE(event.Enable(true));
    EXPECT_STREQ(event.GetLastError(nullptr), "Trace Type in conflict with enabled Trace operations.");
    EXPECT_EQ(server_->GetNumOperations(), 1u);
    EXPECT_TRUE(standard.Enable(false));
}

}  // namespace
