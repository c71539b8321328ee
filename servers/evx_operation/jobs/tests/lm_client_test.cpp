// The client lumen calls back: the operations that hear of halts, in order,
// then the interface that owns the client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "evx_jobs_fixture.h"

namespace {

using namespace EvxJobsTesting;
using TargetOperations::LMClientIF;
using ::testing::ElementsAre;

// Checks who hears of a halt and in what order: through a recording interface, through a client
// without an owner, and through a made interface whose callback list is read back. The recording
// callbacks and the recording interface append to one shared sequence, so a single comparison
// shows the order across both.
class LMClient : public JobManagerTest {};

TEST_F(LMClient, AHaltReachesEveryOperationInOrderThenTheOwnersUpdateJobs)
{
    Texts sequence;
    Held<RecordingInterface> jobs(new RecordingInterface(kCpu, &sequence));
    RecordingCallback first("first", sequence);
    RecordingCallback second("second", sequence);
    jobs->AddCallback(&first);
    jobs->AddCallback(&second);
    // Calls logged while the interface was set up are dropped, so the log compared below holds the
    // halt's alone.
    LumenTest_ClearCallLog();

    EXPECT_EQ(LumenTest_FireHalt(kCpuId), 1);
    EXPECT_THAT(sequence, ElementsAre("first", "second", "UpdateJobs"));
    EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("UpdateJobs(9)"));
}

TEST_F(LMClient, WithoutAnOwnerAHaltReachesTheOperationsOnly)
{
    Texts sequence;
    RecordingCallback only("only", sequence);
    LMClientIF client;
    client.AddCallback(&only);
    EXPECT_EQ(client.HandleHalt(), 0);
    EXPECT_THAT(sequence, ElementsAre("only"));
    EXPECT_EQ(LumenTest_CallLog(), std::string());

    // An empty list is a valid state: the halt has nothing to call and still returns 0.
    LMClientIF empty;
    EXPECT_EQ(empty.HandleHalt(), 0);
}

TEST_F(LMClient, AddingSkipsNullAndDuplicatesAndRemovingKeepsTheOrder)
{
    Texts sequence;
    RecordingCallback a("a", sequence);
    RecordingCallback b("b", sequence);
    RecordingCallback c("c", sequence);
    Held<JobManagerInterface> jobs = MakeInterface();
    const LMClientIF& client = jobs->GetClient();

    jobs->AddCallback(&a);
    jobs->AddCallback(nullptr);
    jobs->AddCallback(&b);
    // The second a is neither appended nor moved, so the list stays a, b, c.
    jobs->AddCallback(&a);
    jobs->AddCallback(&c);
    EXPECT_THAT(client.Callbacks(), ElementsAre(&a, &b, &c));

    jobs->RemoveCallback(&b);
    EXPECT_THAT(client.Callbacks(), ElementsAre(&a, &c));
    // Since b is already gone, this removal and the null one must leave a, c untouched.
    jobs->RemoveCallback(&b);
    jobs->RemoveCallback(nullptr);
    EXPECT_THAT(client.Callbacks(), ElementsAre(&a, &c));
    jobs->RemoveCallback(&a);
    jobs->RemoveCallback(&c);
    EXPECT_TRUE(client.Callbacks().empty());
}

}  // namespace
