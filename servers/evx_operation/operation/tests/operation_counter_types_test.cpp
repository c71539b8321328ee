// The host's counter types (IOperation6) over counting CPU databases: the
// events to count, the leaves of the "System" category's choice trees or the
// system events, a type written into the job tree and the counter reset, and
// the walkers' function-entry records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EvxPropertyKitTesting.h"
#include "operation_fixture.h"
#include "platform/filesystem.h"
#include "property_tree_helpers.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "uLogManager.h"

namespace {

using namespace EvxOperationTesting;
using namespace TargetOperations;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class CounterTypes : public OperationTest {
protected:
    void TearDown() override
    {
        // This server shares the fixture's job manager, so it has to be gone before the base
        // fixture takes its own objects down.
        counting_.reset();
        OperationTest::TearDown();
    }

    // An operation of a server over the counting database, its tree made
    // for the job type.
    Held<Operation> Counting(const char* file, const char* jobType = "Count Event")
    {
        const int database = CreatePropertyDBByName(file, 0);
        // Not an ASSERT, since those can only be used in functions that return void, and this one
        // returns the operation.
        EXPECT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
        // The new server takes over one reference to the interface while the fixture's server
        // keeps its own. Without this call the shared interface would be released once too often.
        jobManager_->AddRef();
        counting_.reset(new OperationServer(nullptr, database, 0, nullptr, jobManager_, -1));
        Held<Operation> operation(new Operation(counting_.get()));
        EXPECT_TRUE(operation->ConstructRootProperty());
        // The type can only be changed once ConstructRootProperty has made the tree. Passing
        // "Breakpoint" gives the tests a job that does not count.
        operation->ChangeJobType(jobType);
        return operation;
    }

    static std::vector<std::string> Types(Operation& operation)
    {
        // The count has to be asked for first, because the list is not written before that. The
        // array has one entry more than the count: for three types it has four, and the fourth
        // must still read "unwritten". The names are copied into strings, so the result does not
        // depend on later changes to the operation.
        const unsigned count = operation.NumAvailableCounterTypes();
        std::vector<const char*> types(count + 1, "unwritten");
        operation.GetAvailableCounterTypes(types.data());
        EXPECT_STREQ(types[count], "unwritten") << "no more than the count";
        return std::vector<std::string>(types.begin(), types.begin() + count);
    }

    // Reads the job tree directly rather than through the operation's getters, so a test can tell
    // what was written from what is reported.
    static std::string Text(Operation& operation, const char* name)
    {
        return EvxTrace::GetStringProperty(operation.RootProperty(), name);
    }

    static bool Ticked(Operation& operation, const char* name)
    {
        return EvxTrace::GetBooleanProperty(operation.RootProperty(), name);
    }

    Held<OperationServer> counting_;
};

TEST_F(CounterTypes, TheEventsToCountAreTheTypesEvenBesideACategory)
{
    Held<Operation> operation = Counting("EVXT_evx_counting_events.xml");
    // This has to stay ahead of Types, which asks for the count and would make the call valid.
    const char* before[2] = {"unwritten", "unwritten"};
    operation->GetAvailableCounterTypes(before);
    EXPECT_STREQ(before[0], "unwritten") << "nothing before the host was given a count";

    EXPECT_THAT(Types(*operation), ElementsAre("Cycles", "Stalls", "Misses"));
    EXPECT_STREQ(operation->GetCounterType(), "") << "none chosen yet";
    operation->SetCounterType("Misses");
    EXPECT_STREQ(operation->GetCounterType(), "Misses");
    EXPECT_EQ(Text(*operation, "Event to Count"), "Misses");
    EXPECT_EQ(Text(*operation, "Signal Type"), "Level High");
    EXPECT_TRUE(operation->IsCounter());
}

TEST_F(CounterTypes, ACategoryListsTheLeavesOfSystemAndATypeIsFoundInAnyCategory)
{
    Held<Operation> operation = Counting("EVXT_evx_counting_categories.xml");
    // Only the "System" category is listed. "L2 Miss", which belongs to another category, is
    // missing here and yet accepted by SetCounterType below, so the list does not bound what may
    // be set.
    EXPECT_THAT(Types(*operation), ElementsAre("Stage Stall", "Bus Stall", "Cycle Event", "Idle Event"));
    EXPECT_EQ(Text(*operation, "Event Category"), "System") << "the template, not the tree, was walked";
    EXPECT_FALSE(Ticked(*operation, "Stall Event"));

    jobManager_->scripted = true;
    // The scripted interface hands out job 9 for the Enable that follows. That number is how the
    // killed list later identifies the counter's first job.
    jobManager_->nextJob = 9;
    ASSERT_TRUE(operation->Enable(true));
    // A count other than zero is needed here, or the zero expected after the change of type would
    // prove nothing.
    EvxTrace::SetIntegerValue(EvxTrace::FindProperty(operation->RootProperty(), "Current Count"), 5);
    operation->SetCounterType("L2 Miss");
    EXPECT_STREQ(operation->GetCounterType(), "L2 Miss");
    EXPECT_EQ(Text(*operation, "Event Category"), "Memory") << "the later category holds it";
    EXPECT_TRUE(Ticked(*operation, "Cache Event"));
    EXPECT_TRUE(Ticked(*operation, "L2 Miss"));
    EXPECT_FALSE(Ticked(*operation, "L1 Miss"));
    EXPECT_EQ(Text(*operation, "Signal Type"), "Level High");
    EXPECT_THAT(jobManager_->killed, ElementsAre(9)) << "the counter's job made again";
    // One job comes from Enable and the second from the change of type, which kills job 9 and
    // makes the counter again.
    EXPECT_EQ(jobManager_->created.size(), 2u);
    EXPECT_EQ(EvxTrace::GetIntegerProperty(operation->RootProperty(), "Current Count"), 0u);

    // A type no choice carries changes no choice, but the counter is reset.
    EvxTrace::SetIntegerValue(EvxTrace::FindProperty(operation->RootProperty(), "Current Count"), 5);
    operation->SetCounterType("Nothing");
    // A failed search is not undone completely: the last type is still reported and the category
    // stays "Memory", while the "Cache Event" choice above it is off.
    EXPECT_STREQ(operation->GetCounterType(), "L2 Miss");
    EXPECT_EQ(Text(*operation, "Event Category"), "Memory") << "left at the last category tried";
    EXPECT_FALSE(Ticked(*operation, "Cache Event")) << "switched off again";
    EXPECT_EQ(EvxTrace::GetIntegerProperty(operation->RootProperty(), "Current Count"), 0u);
    EXPECT_TRUE(operation->IsCounter());
}

TEST_F(CounterTypes, ASystemEventIsWrittenAsItIs)
{
    Held<Operation> operation = Counting("EVXT_evx_counting_system.xml");
    EXPECT_THAT(Types(*operation), ElementsAre("Clock Tick", "Wake Up"));
    // This database has no choice trees to search, so the name goes into the "System Event"
    // property as plain text.
    operation->SetCounterType("Wake Up");
    EXPECT_EQ(Text(*operation, "System Event"), "Wake Up");
    EXPECT_STREQ(operation->GetCounterType(), "Wake Up");
}

TEST_F(CounterTypes, OnlyACountingJobAnswersButABreakpointBecomesOne)
{
    Held<Operation> breakpoint = Counting("EVXT_evx_counting_categories.xml", "Breakpoint");
    EXPECT_EQ(breakpoint->NumAvailableCounterTypes(), 0u);
    EXPECT_THAT(breakpoint->CounterTypeNames(), IsEmpty());
    // Null means that the job does not count at all, whereas a counting job with no type chosen
    // answers an empty string, as the check after ChangeToCounter shows. Callers have to tell the
    // two apart.
    EXPECT_EQ(breakpoint->GetCounterType(), nullptr);
    breakpoint->SetCounterType("Cycle Event");
    EXPECT_EQ(EvxTrace::FindProperty(breakpoint->RootProperty(), "Event Category"), nullptr) << "no change";
    breakpoint->SetCounterType(nullptr);

    ASSERT_TRUE(breakpoint->ChangeToCounter());
    EXPECT_STREQ(breakpoint->GetJobTypeText(), "Count Event");
    EXPECT_TRUE(breakpoint->IsCounter());
    EXPECT_EQ(Text(*breakpoint, "Type"), "Count Event");
    EXPECT_NE(EvxTrace::FindProperty(breakpoint->RootProperty(), "Event Category"), nullptr) << "refreshed";
    EXPECT_STREQ(breakpoint->GetCounterType(), "");
    EXPECT_TRUE(breakpoint->ChangeToCounter()) << "already one";

    // ConstructRootProperty is left out on purpose, so there is no "Type" to change and the call
    // has to answer false.
    Held<Operation> empty(new Operation(counting_.get()));
    EXPECT_FALSE(empty->ChangeToCounter()) << "no tree";
}

TEST_F(CounterTypes, TheWalkersAnnounceThemselvesInTheFunctionEntryRecords)
{
    const QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    // The variable's 6 is the module log level 3, that of function entries.
    environment.Set("QX_TRACE_LOGGING", "6");
    environment.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    environment.Set(Platform::kFreeDiskBytesVariable, "1000000000");
    // The log is given the names of the variables, so they must be set before this call. The
    // environment and folder objects are declared first and so outlive the operation that writes
    // to the log.
    ASSERT_TRUE(QX_KEL::uLogManager::Instance().CreateLog("counter_types.txt", "QX_TRACE_LOGGING",
                                                          "QX_TRACE_LOGGING_DIR", true));
    // Starts as a breakpoint so that ChangeToCounter has work to do and writes the first
    // function-entry record, which entries.front() is checked against.
    Held<Operation> operation = Counting("EVXT_evx_counting_categories.xml", "Breakpoint");
    ASSERT_TRUE(operation->ChangeToCounter());
    operation->NumAvailableCounterTypes();
    operation->SetCounterType("Idle Event");

    std::vector<std::string> entries;
    for (const std::string& line : QxTesting::ReadLines(folder / "counter_types.txt")) {
        // Only function-entry records carry this mark, as far as the checks below are concerned;
        // other log lines are left out so that the first entry is meaningful.
        if (line.find("(...)") != std::string::npos) {
            entries.push_back(line);
        }
    }
    const std::string file = "Operation6Fun.cpp #";
    ASSERT_FALSE(entries.empty());
    EXPECT_THAT(entries.front(), HasSubstr(file));
    EXPECT_THAT(entries.front(), HasSubstr("  TargetOperations::Operation::ChangeToCounter(...)"));
    // Counts the records that name both the source file and the whole function. The "(...)" right
    // after the name keeps a longer name with the same beginning from being counted.
    const auto named = [&](const char* function) {
        return std::count_if(entries.begin(), entries.end(), [&](const std::string& line) {
            return line.find(file) != std::string::npos &&
                   line.find(std::string("  TargetOperations::Operation::") + function + "(...)") != std::string::npos;
        });
    };
    EXPECT_EQ(named("get_counter_types"), 1);
    // The five are the four types that the category test lists for this database and the one group
    // above two of them, each visited once.
    EXPECT_EQ(named("find_all_counter_choices"), 5) << "the System category's choices and the group's two leaves";
    EXPECT_EQ(named("set_counter_type"), 1);
    // Only a lower bound, so the test does not depend on exactly how many choices are tried before
    // "Idle Event" is found.
    EXPECT_GE(named("set_counter_choice"), 3);
}

}  // namespace
