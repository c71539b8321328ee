// What the operations keep on their server: the category items their jobs
// hand out, the trace jobs, the shared texts and their users, and the watch
// points suspended while another one is added.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "disabled_item.h"
#include "operations_on_server.h"

namespace {

using namespace EvxServerTesting;
using TargetOperations::DisabledItem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "name=value: job job [marked]".
std::string Describe(DisabledItem& item)
{
    std::string text = std::string(item.GetPropertyName()) + "=" + item.GetPropertyValue() + ":";
    for (int index = 0; index < item.GetNumJobs(); ++index) {
        text += " " + std::to_string(item.GetJob(index));
    }
    return text + (item.IsMarked() ? " marked" : "");
}

class ServerBookkeeping : public OperationsOnServer {
protected:
    Texts Items() const
    {
        Texts texts;
        for (DisabledItem* item : server().DisabledItems()) {
            texts.push_back(Describe(*item));
        }
        return texts;
    }

    // The items GetDisabledItems writes for the job.
    Texts ItemsFor(std::int32_t job) const
    {
        std::vector<DisabledItem*> written(server().GetNumDisabledItems(job), nullptr);
        EXPECT_EQ(server().GetDisabledItems(written.data(), job), written.size());
        Texts texts;
        for (DisabledItem* item : written) {
            texts.push_back(Describe(*item));
        }
        return texts;
    }

    TestOperation& Enabled(std::int32_t job)
    {
        TestOperation& operation = Make(job);
        operation.MarkEnabled(job);
        return operation;
    }
};

TEST_F(ServerBookkeeping, AnItemOfTheSameNameAndValueTakesOverTheNewItemsJob)
{
    EXPECT_EQ(server().AddDisabledItem(new DisabledItem("Global Category", "Memory", 1, false)), 1u);
    EXPECT_EQ(server().AddDisabledItem(new DisabledItem("Event Category", "Memory", 2, true)), 2u);
    // Merged: the job and its mark move over, the emptied new item is gone
    // (AddressSanitizer sees it go).
    EXPECT_EQ(server().AddDisabledItem(new DisabledItem("Global Category", "Memory", 3, true)), 2u);
    EXPECT_EQ(server().AddDisabledItem(new DisabledItem("Global Category", "Memory", 1, false)), 2u)
        << "a job listed already";
    EXPECT_EQ(server().AddDisabledItem(new DisabledItem("Global Category", "Memory", -1, false)), 2u)
        << "an item of no job goes too";
    EXPECT_EQ(server().AddDisabledItem(nullptr), 2u);
    EXPECT_THAT(Items(), ElementsAre("Global Category=Memory: 1 3 marked", "Event Category=Memory: 2 marked"));
}

TEST_F(ServerBookkeeping, RemovingAJobDropsEveryItemItLeavesEmpty)
{
    server().AddDisabledItem(new DisabledItem("Global Category", "Memory", 4, false));
    server().AddDisabledItem(new DisabledItem("Global Category", "Stall", 4, false));
    server().AddDisabledItem(new DisabledItem("Global Category", "System", 5, false));
    server().AddDisabledItem(new DisabledItem("Global Category", "System", 4, false));
    server().AddDisabledItem(new DisabledItem("Event Category", "Memory", 4, false));
    server().RemoveJobFromDisabledItems(4);
    EXPECT_THAT(Items(), ElementsAre("Global Category=System: 5"));
    server().RemoveJobFromDisabledItems(7);
    EXPECT_THAT(Items(), ElementsAre("Global Category=System: 5"));
    server().RemoveJobFromDisabledItems(5);
    EXPECT_THAT(Items(), IsEmpty());
}

TEST_F(ServerBookkeeping, AJobSeesTheItemsOfOtherJobsButALoneSystemItem)
{
    EXPECT_THAT(ItemsFor(1), IsEmpty());
    server().AddDisabledItem(new DisabledItem("Global Category", "System", 2, false));
    EXPECT_THAT(ItemsFor(1), IsEmpty()) << "a System item of one job";
    server().AddDisabledItem(new DisabledItem("Global Category", "Memory", 1, false));
    server().AddDisabledItem(new DisabledItem("Event Category", "Stall", 2, false));
    EXPECT_THAT(ItemsFor(1), ElementsAre("Event Category=Stall: 2"));
    server().AddDisabledItem(new DisabledItem("Global Category", "System", 1, false));
    EXPECT_THAT(ItemsFor(1), ElementsAre("Global Category=System: 2 1", "Event Category=Stall: 2"));
    EXPECT_THAT(ItemsFor(2), ElementsAre("Global Category=System: 2 1", "Global Category=Memory: 1"));
    EXPECT_EQ(server().GetDisabledItems(nullptr, 1), 0u);
}

TEST_F(ServerBookkeeping, TheTraceJobsAreAListOfNumbers)
{
    server().AddTraceJob(3);
    server().AddTraceJob(5);
    server().AddTraceJob(3);
    EXPECT_EQ(server().GetNumTraceJobs(), 3u);
    server().RemoveTraceJob(3);
    server().RemoveTraceJob(9);
    EXPECT_EQ(server().GetNumTraceJobs(), 2u);
    EXPECT_TRUE(server().IsTraceJob(3));
    server().RemoveTraceJob(3);
    EXPECT_FALSE(server().IsTraceJob(3));
    EXPECT_TRUE(server().IsTraceJob(5));
}

TEST_F(ServerBookkeeping, ASharedTextLastsWhileItHasUsersNeverBelowNone)
{
    struct Text {
        const char* name;
        void (OperationServer::*set)(const char*);
        void (OperationServer::*release)();
        const std::string& (OperationServer::*text)() const;
        std::uint32_t (OperationServer::*users)() const;
    };
    const Text texts[] = {
        {"trace type", &OperationServer::SetTraceTypeText, &OperationServer::ReleaseTraceTypeText,
         &OperationServer::TraceTypeText, &OperationServer::TraceTypeUsers},
        {"event category", &OperationServer::SetEventCategoryText, &OperationServer::ReleaseEventCategoryText,
         &OperationServer::GlobalEventCategoryText, &OperationServer::EventCategoryUsers},
    };
    for (const Text& text : texts) {
        SCOPED_TRACE(text.name);
        OperationServer& server = this->server();
        (server.*text.release)();
        EXPECT_EQ((server.*text.users)(), 0u) << "never below 0";
        (server.*text.set)("Data");
        (server.*text.set)("Event");
        EXPECT_EQ((server.*text.users)(), 2u);
        EXPECT_EQ((server.*text.text)(), "Event");
        (server.*text.release)();
        EXPECT_EQ((server.*text.text)(), "Event") << "one user left";
        (server.*text.release)();
        EXPECT_EQ((server.*text.users)(), 0u);
        EXPECT_EQ((server.*text.text)(), "");
        (server.*text.release)();
        EXPECT_EQ((server.*text.users)(), 0u);
    }
}

TEST_F(ServerBookkeeping, DataIsInUseWhenAnotherJobTracesWithIt)
{
    EXPECT_FALSE(server().IsWithDataInUse(1));
    Enabled(1).SetWithData(true);
    EXPECT_FALSE(server().IsWithDataInUse(1)) << "its own job";
    EXPECT_TRUE(server().IsWithDataInUse(2));
    Enabled(2);
    EXPECT_FALSE(server().IsWithDataInUse(1));
}

class SuspendedWatchpoints : public ServerTest {
protected:
    void TearDown() override
    {
        operations_.clear();
        face_.reset();
        ServerTest::TearDown();
    }

    // A server of the CPU, of that core kind, with an enabled test operation
    // of each job.
    void Start(std::uint32_t cpuId, std::int32_t coreKind, const std::vector<std::int32_t>& jobs)
    {
        face_ = Create(target_.emplace(std::string("Soc/Other"), cpuId));
        ASSERT_TRUE(face_);
        ASSERT_EQ(server().CoreKind(), coreKind);
        for (const std::int32_t job : jobs) {
            operations_.emplace_back(new TestOperation(&server()));
            operations_.back()->MarkEnabled(job);
        }
    }

    OperationServer& server() const { return Server(face_); }

    std::optional<TestTarget> target_;
    Held<IOperationServer> face_;
    std::vector<Held<TestOperation>> operations_;
};

TEST_F(SuspendedWatchpoints, EveryOtherOperationIsSuspendedAndResumedWithItsOwnNumber)
{
    Start(65000, 2, {7, 4, 9});
    server().SuspendOtherWatchpoints(4, false);
    server().SuspendOtherWatchpoints(4, true);
    EXPECT_THAT(operations_[0]->submitted, ElementsAre(SubmitCall{false, false, -1}, SubmitCall{true, false, 7}));
    EXPECT_THAT(operations_[1]->submitted, IsEmpty()) << "the job being added";
    EXPECT_THAT(operations_[2]->submitted, ElementsAre(SubmitCall{false, false, -1}, SubmitCall{true, false, 9}));

    // The saved numbers went with the resume.
    server().SuspendOtherWatchpoints(4, true);
    EXPECT_EQ(operations_[0]->submitted.size(), 2u);
}

TEST_F(SuspendedWatchpoints, CoreKindOneSuspendsTheFirstWatchpointWithoutDataAlone)
{
    Start(64000, 1, {3, 5, 6, 8});
    operations_[2]->SetWatchpointWithoutData(true);
    operations_[3]->SetWatchpointWithoutData(true);
    server().SuspendOtherWatchpoints(5, false);
    server().SuspendOtherWatchpoints(5, true);
    EXPECT_THAT(operations_[0]->submitted, IsEmpty()) << "with data";
    EXPECT_THAT(operations_[2]->submitted, ElementsAre(SubmitCall{false, false, -1}, SubmitCall{true, false, 6}));
    EXPECT_THAT(operations_[3]->submitted, IsEmpty()) << "only the first counts";
}

}  // namespace
