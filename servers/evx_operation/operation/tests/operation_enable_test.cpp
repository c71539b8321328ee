// Enabling an operation on the job manager's road: the job's lifecycle on the
// operation and the server, the trace-type and category rules, what a failed
// add leaves, a removal the job manager refuses and a disable of an operation
// never enabled.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disabled_item.h"
#include "operation_fixture.h"
#include "property_tree_helpers.h"

namespace {

using namespace EvxOperationTesting;
using namespace TargetOperations;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Runs each enable against a scripted job manager, which notes what it was asked to create and
// remove and answers with the number, error or item that the test sets beforehand.
class EnableTest : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        // Set after the base has made the job manager. The number, error and item set later are
        // meant for this mode.
        jobManager_->scripted = true;
    }

    // A test operation of a new tree of the job type with a string setting.
    Held<TestOperation> WithText(const char* jobType, const char* name, const char* value)
    {
        Held<TestOperation> operation = OperationOfType(jobType);
        // The setting is put in the tree before the operation is handed out, so an enable finds it
        // there.
        Text(operation->RootProperty(), name, value);
        return operation;
    }

    // A new server over the same job manager in place of the fixture's.
    void FreshServer()
    {
        // The new server is built before reset lets go of the old one, and the added reference is
        // for it. Categories and items kept on the old server are gone afterwards, while the job
        // manager and its lists go on.
        jobManager_->AddRef();
        server_.reset(new OperationServer(nullptr, database_, 0, nullptr, jobManager_, -1));
    }

    // Enables with the job number the job manager is to give.
    bool EnableAs(Operation& operation, std::int32_t job)
    {
        // The number is stored before the call, since the enable asks for it at once. A negative
        // one stands for a refused add.
        jobManager_->nextJob = job;
        return operation.Enable(true);
    }
};

// Walks through one whole cycle and checks that the operation, the server and the job manager
// agree after each half of it.
TEST_F(EnableTest, AJobIsAddedThenRemovedAndTheServerFollows)
{
    Held<TestOperation> operation = OperationOfType("Breakpoint");
    // The sequence runs on, so only the difference counts: one step for the enable and one for the
    // disable.
    const std::uint32_t sequence = server_->EnableSequence();
    EXPECT_EQ(operation->JobNumber(), -1);

    ASSERT_TRUE(EnableAs(*operation, 5));
    EXPECT_EQ(operation->JobNumber(), 5);
    EXPECT_TRUE(operation->IsRegistered());
    ASSERT_NE(operation->EnabledSnapshot(), nullptr);
    EXPECT_NE(operation->EnabledSnapshot(), operation->RootProperty()) << "a clone";
    EXPECT_EQ(operation->EnabledJobTypeText(), "Breakpoint");
    EXPECT_THAT(server_->EnabledOperations(), ElementsAre(operation.get()));
    EXPECT_THAT(jobManager_->created, ElementsAre(Pair(false, -1)));
    EXPECT_EQ(server_->EnableSequence(), sequence + 1);
    EXPECT_THAT(jobManager_->GetClient().Callbacks(), ElementsAre(operation.get()));

    ASSERT_TRUE(operation->Enable(false));
    // A removed job reads -2, while -1 stands for one never added, so the two states can be told
    // apart.
    EXPECT_EQ(operation->JobNumber(), -2);
    EXPECT_FALSE(operation->IsRegistered());
    EXPECT_EQ(operation->EnabledSnapshot(), nullptr);
    EXPECT_EQ(operation->EnabledJobTypeText(), "");
    EXPECT_THAT(server_->EnabledOperations(), IsEmpty());
    EXPECT_THAT(jobManager_->killed, ElementsAre(5));
    EXPECT_EQ(server_->EnableSequence(), sequence + 2);
}

// The server keeps one trace type with a count of its users. An enable with another type is
// refused while the count is above zero, and the text is emptied with the last user.
TEST_F(EnableTest, ATraceJobHoldsTheServersTraceTypeWhileEnabled)
{
    Held<TestOperation> standard = WithText("Trace", "Trace Type", "Standard");
    Held<TestOperation> event = WithText("Trace", "Trace Type", "Event");
    ASSERT_TRUE(EnableAs(*standard, 3));
    EXPECT_TRUE(server_->IsTraceJob(3));
    EXPECT_EQ(server_->TraceTypeText(), "Standard");
    EXPECT_EQ(server_->TraceTypeUsers(), 1u);

    EXPECT_FALSE(EnableAs(*event, 4));
    EXPECT_STREQ(event->GetLastError(), "Trace Type in conflict with enabled Trace operations.");
    EXPECT_EQ(event->JobNumber(), -1) << "refused before the add";
    // The conflict is found before the job manager is asked, so the number 4 set for this enable
    // is not used.
    EXPECT_EQ(jobManager_->created.size(), 1u);

    ASSERT_TRUE(standard->Enable(false));
    EXPECT_FALSE(server_->IsTraceJob(3));
    EXPECT_EQ(server_->TraceTypeUsers(), 0u);
    EXPECT_EQ(server_->TraceTypeText(), "");
    // The refused operation can be enabled as it is once the type is free, so the refusal left
    // nothing on it that blocks a second try.
    EXPECT_TRUE(EnableAs(*event, 4));
    EXPECT_EQ(server_->TraceTypeText(), "Event");
}

TEST_F(EnableTest, TheCategoryRulesCompareAndRecordByKind)
{
    // A global category is first compared with the claimed text and then with the recorded one, an
    // event category with the recorded one alone. With "Stall" claimed and "Memory" asked for, the
    // first comparison refuses and both texts stay as they were. An exempt category skips the
    // second comparison and is not recorded, but still claims.
    const struct {
        const char* what;
        const char* claimed;   // the server's claimed global category
        const char* recorded;  // the server's event category text
        const char* name;      // "Global Category" or "Event Category"
        const char* category;
        bool conflict;
        const char* error;
        const char* claimedAfter;
        const char* recordedAfter;
    } rows[] = {
        {"a free global category is claimed and recorded", "", "", "Global Category", "Memory", false, "", "Memory",
         "Memory"},
        {"another claimed global category refuses", "Stall", "", "Global Category", "Memory", true,
         "Global Category in confilict with other enabled event trace operations.", "Stall", ""},
        {"Predication is claimed but never compared or recorded", "", "Memory", "Global Category", "Predication",
         false, "", "Predication", "Memory"},
        {"External(8) likewise", "", "Memory", "Global Category", "External(8)", false, "", "External(8)", "Memory"},
        {"an exempt category still meets the claimed one", "Memory", "", "Global Category", "Predication", true,
         "Global Category in confilict with other enabled event trace operations.", "Memory", ""},
        {"a global category against the recorded one", "", "Stall", "Global Category", "Memory", true,
         "Global Category in confilict with the global or event category selected by other enabled operations.", "",
         "Stall"},
        {"an event category against the recorded one", "", "Stall", "Event Category", "Memory", true,
         "Event Category in confilict with the global or event category selected by other enabled operations.", "",
         "Stall"},
        {"an event category equal to the recorded one", "Stall", "Memory", "Event Category", "Memory", false, "",
         "Stall", "Memory"},
        {"a System event category of no events is neither compared nor recorded", "", "Memory", "Event Category",
         "System", false, "", "", "Memory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs a server without the claims and users of the row before.
        FreshServer();
        server_->SetClaimedGlobalCategoryText(row.claimed);
        // Setting a text also counts a user, so an empty one is skipped to let the count start at
        // 0.
        if (*row.recorded != '\0') {
            server_->SetEventCategoryText(row.recorded);
        }
        // 0 or 1, depending on the row: the value the count has to return to after the disable.
        const std::uint32_t users = server_->EventCategoryUsers();
        Held<TestOperation> operation = WithText("Count Event", row.name, row.category);
        EXPECT_EQ(EnableAs(*operation, 2), !row.conflict);
        EXPECT_STREQ(operation->GetLastError(), row.error);
        EXPECT_EQ(server_->ClaimedGlobalCategoryText(), row.claimedAfter);
        EXPECT_EQ(server_->GlobalEventCategoryText(), row.recordedAfter);
        if (!row.conflict) {
            // The disable gives back what the enable recorded.
            const bool claimed = operation->HasClaimedGlobalCategory();
            ASSERT_TRUE(operation->Enable(false));
            // Only a claim made by this operation is given back. In the row with "Stall" claimed
            // and an event category "Memory", the claim belongs to someone else and stays, while
            // the users go from 1 to 2 and back to 1.
            EXPECT_EQ(server_->ClaimedGlobalCategoryText(), claimed ? "" : row.claimed);
            EXPECT_EQ(server_->EventCategoryUsers(), users);
        }
    }
}

// Both operations have the same category, so a disable that went by the text alone would release
// the claim of the enabled one.
TEST_F(EnableTest, ADisableOfAnOperationNeverEnabledTakesNothingFromTheEnabledOnes)
{
    Held<TestOperation> enabled = WithText("Count Event", "Global Category", "Memory");
    ASSERT_TRUE(EnableAs(*enabled, 6));
    Held<TestOperation> never = WithText("Count Event", "Global Category", "Memory");

    EXPECT_TRUE(never->Enable(false));
    // The disable succeeds and leaves the number of a removed job, although there was no job to
    // remove.
    EXPECT_EQ(never->JobNumber(), -2);
    EXPECT_EQ(server_->ClaimedGlobalCategoryText(), "Memory") << "the enabled job's claim stays";
    EXPECT_EQ(server_->GlobalEventCategoryText(), "Memory");
    EXPECT_EQ(server_->EventCategoryUsers(), 1u);
    // Without a job number of its own the operation has nothing to ask the job manager for.
    EXPECT_THAT(jobManager_->killed, IsEmpty());

    Held<TestOperation> trace = WithText("Trace", "Trace Type", "Standard");
    ASSERT_TRUE(EnableAs(*trace, 7));
    // A temporary that is gone at the end of the statement, so the count below also covers its
    // destruction.
    EXPECT_TRUE(WithText("Trace", "Trace Type", "Standard")->Enable(false));
    EXPECT_EQ(server_->TraceTypeUsers(), 1u) << "nor the trace type";
}

// The server's lists have to follow what the job manager really holds: while the job is still
// there, its number, registration and claim stay, and the disable can be tried again.
TEST_F(EnableTest, ARemovalTheJobManagerRefusesKeepsTheJobListed)
{
    Held<TestOperation> operation = WithText("Count Event", "Global Category", "Memory");
    ASSERT_TRUE(EnableAs(*operation, 8));
    jobManager_->killError = "job busy";
    EXPECT_FALSE(operation->Enable(false));
    EXPECT_STREQ(operation->GetLastError(), "job busy");
    EXPECT_EQ(operation->JobNumber(), 8);
    EXPECT_TRUE(operation->IsRegistered());
    EXPECT_THAT(server_->EnabledOperations(), ElementsAre(operation.get()));
    EXPECT_EQ(server_->ClaimedGlobalCategoryText(), "Memory");

    // Without the error the same call goes through, which shows that the number was kept for it.
    jobManager_->killError = nullptr;
    EXPECT_TRUE(operation->Enable(false));
    // Both attempts are noted, the refused one too.
    EXPECT_THAT(jobManager_->killed, ElementsAre(8, 8));
    EXPECT_THAT(server_->EnabledOperations(), IsEmpty());
    EXPECT_EQ(server_->ClaimedGlobalCategoryText(), "");
}

// The counter's properties are cleared whatever becomes of the add, while everything that marks an
// enabled job is left unset.
TEST_F(EnableTest, ACounterStartsFromZeroAlsoWhenItsJobIsRefused)
{
    for (const char* jobType : {"Count Event", "Data Access Count", "Profile Cycles"}) {
        SCOPED_TRACE(jobType);
        Held<TestOperation> operation = OperationOfType(jobType);
        // Values that differ from the cleared state, so that the reset can be seen.
        Integer(operation->RootProperty(), "Current Count", 99);
        Boolean(operation->RootProperty(), "Overflow", true);
        // The error makes the add fail although a valid number is set, so the operation has to end
        // with -1 and not 3.
        jobManager_->nextError = "no counter left";
        EXPECT_FALSE(EnableAs(*operation, 3));
        EXPECT_EQ(operation->JobNumber(), -1);
        EXPECT_STREQ(operation->GetLastError(), "no counter left");
        EXPECT_EQ(EvxTrace::GetIntegerProperty(operation->RootProperty(), "Current Count"), 0u);
        EXPECT_FALSE(EvxTrace::GetBooleanProperty(operation->RootProperty(), "Overflow"));
        EXPECT_FALSE(operation->IsRegistered());
        EXPECT_EQ(operation->EnabledSnapshot(), nullptr);
        // The job manager serves all the job types, and an error left in place would carry over to
        // the checks that follow.
        jobManager_->nextError = nullptr;
    }
    Held<TestOperation> breakpoint = OperationOfType("Breakpoint");
    Integer(breakpoint->RootProperty(), "Current Count", 99);
    // Refused by the number alone, without an error text. The count of 99 is planted here as well,
    // to show that this job type leaves it untouched.
    EXPECT_FALSE(EnableAs(*breakpoint, -1));
    EXPECT_EQ(EvxTrace::GetIntegerProperty(breakpoint->RootProperty(), "Current Count"), 99u) << "no counting job";
}

TEST_F(EnableTest, TheCategoryItemOfTheJobGoesToTheServer)
{
    Held<TestOperation> operation = OperationOfType("Count Event");
    // The item carries the same number as the job, 4, which is how the disable finds the items to
    // take off the server.
    jobManager_->nextItem = new DisabledItem("Event Category", "Memory", 4, false);
    ASSERT_TRUE(EnableAs(*operation, 4));
    ASSERT_EQ(server_->DisabledItems().size(), 1u);
    EXPECT_STREQ(server_->DisabledItems()[0]->GetPropertyValue(), "Memory");
    ASSERT_TRUE(operation->Enable(false));
    EXPECT_THAT(server_->DisabledItems(), IsEmpty()) << "the job taken off its items";

    // A refused add's item is not the server's, and goes (the checker
    // watches for a leak).
    jobManager_->nextItem = new DisabledItem("Event Category", "Memory", -1, false);
    // After a refused add the item belongs to no job, so the enable has to delete it and not pass
    // it on.
    EXPECT_FALSE(EnableAs(*operation, -1));
    EXPECT_THAT(server_->DisabledItems(), IsEmpty());
}

// Both directions report failure when there is no server to keep the lists, also for an operation
// with a complete tree.
TEST_F(EnableTest, WithoutAServerNothingIsEnabled)
{
    Held<TestOperation> alone(new TestOperation());
    alone->SetTree(JobTree("Breakpoint"), "Breakpoint");
    EXPECT_FALSE(alone->Enable(true));
    EXPECT_FALSE(alone->Enable(false));
}

TEST_F(EnableTest, OtherJobsItemsLockTheGlobalCategoryAndRefuseOtherCategories)
{
    // Each item: property name, value, its job, marked; then the job asking.
    struct Item {
        const char* name;
        const char* value;
        std::int32_t job;
        bool marked;
    };
    // Two separate questions are asked of the items: whether the property is locked, and whether
    // the category may be used. A mark answers only the first. In the last row the marked "Stall"
    // comes first, so the property is free, yet "Memory" is refused and the later matching item is
    // not looked at.
    const struct {
        const char* what;
        std::vector<Item> items;
        std::int32_t job;
        const char* category;
        bool locked;
        bool allowed;
    } rows[] = {
        {"no item", {}, 5, "Memory", false, true},
        {"another job's unmarked item of the name", {{"Global Category", "Memory", 4, false}}, 5, "Memory", true,
         true},
        {"a marked item leaves it free", {{"Global Category", "Memory", 4, true}}, 5, "Memory", false, true},
        {"an item of another name", {{"Event Category", "Memory", 4, false}}, 5, "Memory", false, true},
        {"another category text", {{"Global Category", "Stall", 4, false}}, 5, "Memory", true, false},
        {"the job's own item is no other job's", {{"Global Category", "Stall", 5, false}}, 5, "Memory", false, true},
        {"a single System item never counts", {{"Global Category", "System", 4, false}}, 5, "Memory", false, true},
        {"the first item of the name decides", {{"Global Category", "Stall", 4, true}, {"Global Category", "Memory", 6, false}},
         5, "Memory", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Items stay with their server, so each row starts with an empty list.
        FreshServer();
        for (const Item& item : row.items) {
            auto* made = new DisabledItem(item.name, item.value, item.job, false);
            if (item.marked) {
                // The mark is set for the item's own job, after the item was made unmarked.
                made->SetMarked(item.job, true);
            }
            // The server takes the item over, and the test does not delete it.
            server_->AddDisabledItem(made);
        }
        Held<TestOperation> operation = WithText("Trace", "Global Category", row.category);
        // Set directly, without an enable, because the checks need only the number to tell the
        // job's own items from those of others.
        operation->SetJobNumber(row.job);
        operation->ApplyGlobalCategoryLocks();
        // Status 1 is the locked property and 2 the one that can be changed.
        EXPECT_EQ(operation->GetPropertyStatus("Global Category"), row.locked ? 1 : 2);
        EXPECT_EQ(operation->IsCategoryAllowed(row.category, row.job), row.allowed);
    }
    Held<TestOperation> alone(new TestOperation());
    // Without a server there are no items to compare with, and the answer is a refusal, not the
    // permission that an empty list gives.
    EXPECT_FALSE(alone->IsCategoryAllowed("Memory", 1)) << "no server";
}

}  // namespace
