// The two roads of Enable that do not lead to the job manager: an "XTM
// Function" job's XTM counter and a system-trace function's sub-operation,
// with the trace export's limit of four system-trace masters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "operation_fixture.h"
#include "setup_services.h"

namespace {

using namespace EvxOperationTesting;
using namespace TargetOperations;
using EvxServerTesting::TestXtmOperation;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::uint32_t kProbe = 0x80000006;
// The tests rely on this function's module belonging to one operation, which gives it a job
// number, while the module of kProbe is shared and gives none.
constexpr std::uint32_t kOwnProbe = 0x4000000A;
// Not in the fixture's function table: the trace export is made through the factory when there are
// masters to pass on, or put in the cache by a test.
constexpr std::uint32_t kTraceExport = 0x8000000F;

// What the test factory made, by function number, in order.
std::vector<std::pair<std::uint32_t, TestSubOperation*>>& Made()
{
    // Plain pointers without a reference: an entry is valid only while the cache or an operation
    // keeps the object. The list outlives a test, so SetUp has to empty it.
    static std::vector<std::pair<std::uint32_t, TestSubOperation*>> made;
    return made;
}

// The master id each number's new sub-operation reports while programmed.
std::map<std::uint32_t, std::uint32_t>& Masters()
{
    // Filled by a test before the enable, since the factory looks here once, when it makes the
    // object.
    static std::map<std::uint32_t, std::uint32_t> masters;
    return masters;
}

// Stands in for the server's own factory and hands the new object with its first reference to the
// caller. It also notes the object in Made(), so a test can reach one that it did not create.
SubOperation* TestFactory(std::uint32_t number, IHostTarget*, OperationServer* server)
{
    auto* made = new TestSubOperation(server);
    made->SetModuleId(number);
    // The master counts only between Program(1) and Program(0), so a disabled module no longer
    // takes up one of the four places.
    made->masterWhileActive = true;
    const auto master = Masters().find(number);
    // A number without an entry keeps the default master of the test sub-operation.
    if (master != Masters().end()) {
        made->masterId = master->second;
    }
    // Given as the job number by a module of one operation. A shared module is set up the same
    // way, but its operation stays at -1.
    made->jobToGive = 12;
    Made().emplace_back(number, made);
    return made;
}

// Gives the first object made for the number, or null when the factory was never asked for it,
// which the tests check before using it.
TestSubOperation* MadeFor(std::uint32_t number)
{
    for (const auto& entry : Made()) {
        if (entry.first == number) {
            return entry.second;
        }
    }
    return nullptr;
}

// Puts the test factory, a small function table and the scripted XTM object into the process-wide
// setup state. That state outlasts a test, so each change made here is undone in TearDown.
class EnableRoads : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        // Both lists are static, and their pointers from an earlier test in the same process would
        // be stale.
        Made().clear();
        Masters().clear();
        TestXtmOperation::TheScript() = {};
        SetupState& state = ServerSetupState();
        state.subOperationFactory = &TestFactory;
        state.functionTable = {{kFunctionRoot, "", "Functions", "", 0},
                               {kProbe, "", "Performance Probe", "", 0},
                               {kOwnProbe, "", "Own Probe", "", 0}};
    }

    void TearDown() override
    {
        // The operations are locals of the test and already gone. The sub-operations were built
        // with the server's pointer, so they are released before the base takes the server down.
        SetupState& state = ServerSetupState();
        state.subOperationFactory = nullptr;
        state.xtmOperationMaker = nullptr;
        state.functionTable.clear();
        // Puts at least one entry in the cache, so that the release never starts from an empty
        // one, also after a test that made no sub-operation.
        state.subOperationCache.emplace_back(0, new SubOperation());
        ReleaseSubOperations();
        OperationTest::TearDown();
    }

    // A programmed shared sub-operation of the number with that master.
    static void Programmed(std::uint32_t number, std::uint32_t master)
    {
        // The cache takes over the object's only reference, and TearDown releases it with the
        // others.
        auto* subOperation = new TestSubOperation();
        // Reported at once without a call to Program, unlike the factory's objects, which have
        // masterWhileActive set.
        subOperation->masterId = master;
        ServerSetupState().subOperationCache.emplace_back(number, subOperation);
    }
};

// On this road the counter number takes the place of the job number. The operation is still
// registered for halts with the job manager, which is asked for no job.
TEST_F(EnableRoads, AnXtmFunctionsCounterIsItsJobNumber)
{
    ServerSetupState().xtmOperationMaker = &TestXtmOperation::Make;
    TestXtmOperation::Script& script = TestXtmOperation::TheScript();
    Held<TestOperation> operation = FromDatabase("XTM Function");
    script.counter = 3;

    EXPECT_TRUE(operation->Enable(true));
    EXPECT_EQ(operation->JobNumber(), 3);
    EXPECT_THAT(script.calls, ElementsAre("XTMEnable", "UpdateCounterValue(3)")) << "read by a second object";
    // One object enables and the other reads the counter, and both write to the same script, so
    // the calls appear in one list.
    EXPECT_EQ(script.made, 2u);
    EXPECT_THAT(jobManager_->GetClient().Callbacks(), ElementsAre(operation.get()));
    EXPECT_THAT(jobManager_->created, IsEmpty());
    EXPECT_EQ(operation->EnabledSnapshot(), nullptr) << "nothing else changes";

    script.calls.clear();
    EXPECT_EQ(operation->HaltUpdate(), 0);
    EXPECT_THAT(script.calls, ElementsAre("UpdateCounterValue(3)")) << "a notification reads the counter";

    // Emptied so that the next check sees the calls of the disable alone.
    script.calls.clear();
    script.disableError = "counter stuck";
    script.disableResult = false;
    EXPECT_FALSE(operation->Enable(false));
    EXPECT_THAT(script.calls, ElementsAre("XTMDisable(3)"));
    EXPECT_STREQ(operation->GetLastError(), "counter stuck");
    // The failed disable has to release its object as well, so the count is taken after it.
    EXPECT_EQ(script.alive, 0u) << "every XTM object released";
}

TEST_F(EnableRoads, AFailedXtmCounterReadsNothing)
{
    ServerSetupState().xtmOperationMaker = &TestXtmOperation::Make;
    TestXtmOperation::Script& script = TestXtmOperation::TheScript();
    Held<TestOperation> operation = FromDatabase("XTM Function");
    script.counter = -1;
    script.enableError = "XTMOperation: Error 0 in XTMEnable() - no counter";

    // The scripted -1 is both the failure and the job number, and everything that reads a counter
    // has to stop at a negative number.
    EXPECT_FALSE(operation->Enable(true));
    EXPECT_EQ(operation->JobNumber(), -1);
    EXPECT_STREQ(operation->GetLastError(), "XTMOperation: Error 0 in XTMEnable() - no counter");
    EXPECT_THAT(script.calls, ElementsAre("XTMEnable")) << "no counter read for a negative number";
    EXPECT_THAT(jobManager_->GetClient().Callbacks(), ElementsAre(operation.get())) << "registered all the same";
    // The operation is registered, so a halt does reach it, and the list of calls must not grow.
    operation->HaltUpdate();
    EXPECT_THAT(script.calls, ElementsAre("XTMEnable"));

    // Without a maker the job goes to the job manager.
    ServerSetupState().xtmOperationMaker = nullptr;
    // The same operation and job type are used again: whether a maker is set decides the road, and
    // it is read at each enable.
    jobManager_->scripted = true;
    jobManager_->nextJob = 4;
    EXPECT_TRUE(operation->Enable(true));
    EXPECT_EQ(jobManager_->created.size(), 1u);
}

// Follows one shared module through enable, disable and a failed enable. The probe pointer stays
// good throughout because the cache keeps the object between the calls.
TEST_F(EnableRoads, ASharedModuleIsProgrammedAndItsFlagAndSnapshotFollow)
{
    Held<TestOperation> operation = FromDatabase("Performance Probe");
    ASSERT_TRUE(operation->Enable(true)) << operation->GetLastError();
    TestSubOperation* probe = MadeFor(kProbe);
    ASSERT_NE(probe, nullptr);
    EXPECT_THAT(probe->calls, ElementsAre("Program(1)"));
    EXPECT_TRUE(probe->IsActive());
    EXPECT_NE(probe->RootProperty(), nullptr) << "the new sub-operation took the tree";
    EXPECT_EQ(probe->JobManager(), server_->JobManager());
    EXPECT_NE(operation->EnabledSnapshot(), nullptr);
    EXPECT_EQ(operation->JobNumber(), -1) << "a shared module gives no job number";
    // The operation keeps no reference to a shared module and finds it through the cache each
    // time.
    EXPECT_THAT(operation->SubOperations(), IsEmpty());

    ASSERT_TRUE(operation->Enable(false));
    EXPECT_THAT(probe->calls, ElementsAre("Program(1)", "Program(0)"));
    EXPECT_FALSE(probe->IsActive());
    EXPECT_EQ(operation->EnabledSnapshot(), nullptr);
    EXPECT_EQ(Made().size(), 1u) << "found again, not made";

    // The failure is set on the object already in the cache, so the enable meets it without a new
    // one being made.
    probe->programResult = false;
    probe->programError = "module busy";
    EXPECT_FALSE(operation->Enable(true));
    EXPECT_STREQ(operation->GetLastError(), "module busy");
    EXPECT_FALSE(probe->IsActive());
    // A module that could not be programmed leaves neither the active flag nor a snapshot behind.
    EXPECT_EQ(operation->EnabledSnapshot(), nullptr);
}

TEST_F(EnableRoads, AModuleOfOneOperationGivesTheJobNumberAndStaysWithIt)
{
    Held<TestOperation> operation = FromDatabase("Own Probe");
    ASSERT_TRUE(operation->Enable(true)) << operation->GetLastError();
    TestSubOperation* own = MadeFor(kOwnProbe);
    ASSERT_NE(own, nullptr);
    // The 12 is the factory's jobToGive, returned through ProgramJob instead of Program.
    EXPECT_EQ(operation->JobNumber(), 12);
    EXPECT_THAT(own->calls, ElementsAre("ProgramJob(1)"));
    EXPECT_THAT(operation->SubOperations(), ElementsAre(own)) << "kept, so that the disable finds it";
    EXPECT_EQ(References(own), 2u) << "the cache's and the operation's";

    ASSERT_TRUE(operation->Enable(false));
    EXPECT_THAT(own->calls, ElementsAre("ProgramJob(1)", "ProgramJob(0)"));
    EXPECT_FALSE(own->IsActive());
    EXPECT_EQ(Made().size(), 1u);
}

// Masters 1, 2 and 3 are in the cache and the probe adds 4, which just fits. After the disable,
// master 5 takes the free place, so the next enable of the probe makes five and is refused.
TEST_F(EnableRoads, AFifthSystemTraceMasterIsRefusedAndTheModuleReleased)
{
    Programmed(0x80000001, 1);
    Programmed(0x80000002, 2);
    Programmed(0x80000003, 3);
    Masters()[kProbe] = 4;
    Held<TestOperation> fourth = FromDatabase("Performance Probe");
    ASSERT_TRUE(fourth->Enable(true)) << "four masters pass";
    TestSubOperation* traceExport = MadeFor(kTraceExport);
    ASSERT_NE(traceExport, nullptr) << "the trace export made for the masters";
    // Cache order: the three entries put in first, then the probe that the enable added.
    EXPECT_THAT(traceExport->masterLists.back(), ElementsAre(1, 2, 3, 4));
    ASSERT_TRUE(fourth->Enable(false));

    // With the probe disabled the masters are 1, 2, 3 and 5, still within the limit until the
    // probe is programmed again.
    Programmed(0x80000005, 5);
    Held<TestOperation> fifth = FromDatabase("Performance Probe");
    EXPECT_FALSE(fifth->Enable(true));
    EXPECT_STREQ(fifth->GetLastError(), "Number of enabled system trace functiond exceeds the supported limit");
    TestSubOperation* probe = MadeFor(kProbe);
    // Both operations use the same cached probe, so its calls add up. The module is programmed
    // before the masters are counted, as it reports its master only then, and a refusal has to
    // undo that.
    EXPECT_THAT(probe->calls, ElementsAre("Program(1)", "Program(0)", "Program(1)", "Program(0)"))
        << "disabled again";
    EXPECT_FALSE(probe->IsActive());
    EXPECT_NE(fifth->EnabledSnapshot(), nullptr) << "the snapshot of the attempt stays";
    // The one list is from the first enable: neither its disable nor the refused enable passed
    // another.
    EXPECT_EQ(traceExport->masterLists.size(), 1u) << "nothing configured";
}

TEST_F(EnableRoads, TheTraceExportTakesTheMastersWithEqualNeighboursMerged)
{
    // First in the cache, at index 0, which the cut at the end of each row relies on.
    auto* traceExport = new TestSubOperation();
    ServerSetupState().subOperationCache.emplace_back(kTraceExport, traceExport);
    // The masters of the shared modules are taken first, then those of the own ones. In the first
    // row 3, 3, 5 and 3 become 3, 5, 3, because only equal neighbours merge. The limit is applied
    // after the merging: 1, 2, 2, 3, 4 leaves four and passes, while five different ones give -1.
    const struct {
        const char* what;
        std::vector<std::uint32_t> shared;
        std::vector<std::uint32_t> own;
        std::int32_t result;
        std::vector<std::uint32_t> passed;  // empty: nothing configured
    } rows[] = {
        {"neighbours merge, others stay", {3, 3, 5}, {3}, 0, {3, 5, 3}},
        {"no master, no configuration", {0xFFFFFFFF}, {}, 0, {}},
        {"negative ids are none", {0x80000001, 2}, {}, 0, {2}},
        {"four distinct", {1, 2}, {3, 4}, 0, {1, 2, 3, 4}},
        {"five distinct", {1, 2, 3}, {4, 5}, -1, {}},
        {"five merged to four", {1, 2, 2}, {3, 4}, 0, {1, 2, 3, 4}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetupState& state = ServerSetupState();
        // Owns the sub-operations of the row. The cache and the uncached list get plain pointers
        // to them.
        std::vector<Held<TestSubOperation>> held;
        const auto add = [&](std::uint32_t master, bool own) {
            held.emplace_back(new TestSubOperation());
            held.back()->masterId = master;
            if (own) {
                state.uncachedSubOperations.push_back(held.back().get());
            } else {
                // The size is already at least 1 here, so the numbers run from 0x80000011, differ
                // within a row and never equal the trace export's.
                state.subOperationCache.emplace_back(0x80000010 + held.size(), held.back().get());
            }
        };
        for (const std::uint32_t master : row.shared) {
            add(master, false);
        }
        for (const std::uint32_t master : row.own) {
            add(master, true);
        }
        // One trace export serves all rows, so the lists of the row before have to go.
        traceExport->masterLists.clear();
        EXPECT_EQ(ConfigureTraceExport(nullptr), row.result);
        if (row.passed.empty()) {
            EXPECT_THAT(traceExport->masterLists, IsEmpty());
        } else {
            // Exactly one list was passed, and it equals the expected one.
            EXPECT_THAT(traceExport->masterLists, ElementsAre(row.passed));
        }
        // Keeps only the trace export. The row's pointers have to leave both lists before their
        // owner goes out of scope, or the next row and the release in TearDown would meet freed
        // objects.
        state.subOperationCache.resize(1);
        state.uncachedSubOperations.clear();
    }
}

}  // namespace
