// The host edits a job through EVXOperationServer loaded by name: a server
// for the simulated vell2's Q5x_0 over the operation tests' CPU database
// (a table of CPU databases of the test's own names it), an operation made
// a counting job whose "CPU Cycles" the host ticks.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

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
using HostTesting::TestTarget;
using ReferenceCounting::Held;

using GetOperationServerFunction = IOperationServer* (*)(IHostTarget*, std::uint32_t,
                                                         void (*)(std::uint32_t, IHostTarget*));

using EvxHostTesting::TreeOf;

// The folder, table and environment variable are set up before the library is loaded and the
// server made. The locals are declared so that operation and server are released before the target
// and the library go.
TEST(ServerLibraryTree, ACountingJobOfCpuCyclesShowsItsSignalTypeLevelHighLocked)
{
    ConfigManagerTesting::TestProfile();
    LumenTest_Reset();
    const QxTesting::TemporaryFolder folder;
    {
        std::ofstream table(folder / "cpu_databases.txt");
        table << "5100 EVXT_evx_operation_test.xml q5x_core\n";
    }
    QxTesting::ScopedEnvironment environment;
    environment.Set("LUMEN_XMLDB", folder.Path().string());
    const Platform::HeldLibrary library("EVXOperationServer", "EVXOperationServer");
    const auto getOperationServer = library.Bind<GetOperationServerFunction>("GetOperationServer");

    TestTarget target(std::string("vell2/Q5x_0"), 51000);
    target.SetIdWord(EvxTrace::Corvane3::kQ5xProcessorId);
    LumenTest_AddCpu("vell2/Q5x_0", 21);
    Held<IOperationServer> server(getOperationServer(&target, 51000, &TestTarget::Released));
    ASSERT_TRUE(server);
    const Held<IOperation6> operation = EvxHostTesting::NewOperation(*server);
    ASSERT_TRUE(operation);

    // The job type is set in an edit of its own, because "CPU Cycles" is looked up in the tree
    // that a counting job has.
    EvxHostTesting::EditTree(
        *operation, [](IProperty* tree) { Held<IStringProperty>(CastIString(tree))->SetValue("Count Event"); });
    EvxHostTesting::EditCopy(*operation, [](IProperty* copy) {
        IProperty* cycles = EvxPropertyKitTesting::FindNamed(copy, "CPU Cycles");
        // A fatal check inside a lambda leaves only the lambda. It keeps the null from being used,
        // while the rest of the test still runs on a failed result.
        ASSERT_NE(cycles, nullptr) << "the counting job's tree";
        Held<IBooleanProperty>(CastIBoolean(cycles))->SetValue(true);
    });

    Held<IProperty> tree = TreeOf(*operation);
    // The host sizes the array from the count, and GetSubProperties fills it with one reference
    // per child, which the loop has to give back.
    std::vector<IProperty*> children(tree->GetNumSubProperties());
    tree->GetSubProperties(children.data());
    std::string jobName;
    std::string signalType;
    bool locked = false;
    for (IProperty* child : children) {
        // Not every child need be a string property, so the cast result is used only under the two
        // names known to hold text.
        const Held<IStringProperty> text(CastIString(child));
        if (std::string(child->GetName()) == "Job Name") {
            jobName = text->GetValue();
        } else if (std::string(child->GetName()) == "Signal Type") {
            signalType = text->GetValue();
            locked = child->IsLocked();
        }
        // Without this release the children would outlive the tree. The name, value and lock state
        // are copied out before it.
        child->Release();
    }
    // The locals start empty and false, so a child that is missing from the tree fails these
    // checks too.
    EXPECT_EQ(jobName, "Count Event");
    EXPECT_EQ(signalType, "Level High");
    EXPECT_TRUE(locked);
    EXPECT_STREQ(operation->GetLastError(nullptr), "");
    LumenTest_Reset();
}

}  // namespace
