#include "disabled_item.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

using TargetOperations::DisabledItem;

std::vector<std::int32_t> Jobs(DisabledItem& item)
{
    std::vector<std::int32_t> jobs;
    for (int index = 0; index < item.GetNumJobs(); ++index) {
        jobs.push_back(item.GetJob(index));
    }
    return jobs;
}

// Items are made with new, as the job manager makes them; an item that
// removes its last job deletes itself, so the rows own the others explicitly.
TEST(DisabledItem, BehavesAsTheHostExpects)
{
    const struct {
        const char* what;
        std::function<void()> check;
    } cases[] = {
        {"an unmarked item lists its one job",
         [] {
             std::unique_ptr<DisabledItem> item(new DisabledItem("Global Category", "Memory", 5, false));
             EXPECT_STREQ(item->GetPropertyName(), "Global Category");
             EXPECT_STREQ(item->GetPropertyValue(), "Memory");
             EXPECT_EQ(item->GetNumJobs(), 1);
             EXPECT_EQ(item->GetJob(0), 5);
             EXPECT_EQ(item->GetJob(1), -1);
             EXPECT_EQ(item->GetJob(-1), -1);
             EXPECT_TRUE(item->HasJob(5));
             EXPECT_FALSE(item->IsMarked());
             EXPECT_FALSE(item->AllOthersMarked(5));
         }},
        {"a marked item with equal lists has all others marked",
         [] {
             std::unique_ptr<DisabledItem> item(new DisabledItem("Event Category", "Stall", 5, true));
             EXPECT_TRUE(item->IsMarked());
             EXPECT_TRUE(item->AllOthersMarked(7));
         }},
        {"all others marked looks at every job but the asked one",
         [] {
             std::unique_ptr<DisabledItem> item(new DisabledItem("Event Category", "Stall", 5, true));
             item->AddJob(6);
             item->AddJob(7);
             item->SetMarked(6, true);
             EXPECT_TRUE(item->AllOthersMarked(7));
             EXPECT_FALSE(item->AllOthersMarked(5));
         }},
        {"a negative or listed job is not added",
         [] {
             std::unique_ptr<DisabledItem> item(new DisabledItem("Global Category", "Memory", 5, false));
             item->AddJob(-3);
             item->AddJob(5);
             EXPECT_EQ(Jobs(*item), std::vector<std::int32_t>{5});
             item->AddJob(0);
             EXPECT_EQ(Jobs(*item), (std::vector<std::int32_t>{5, 0}));
         }},
        {"a negative or unlisted job is not removed",
         [] {
             std::unique_ptr<DisabledItem> item(new DisabledItem("Global Category", "Memory", 5, false));
             item->AddJob(6);
             EXPECT_EQ(item->RemoveJob(-1), 2);
             EXPECT_EQ(item->RemoveJob(9), 2);
             EXPECT_EQ(Jobs(*item), (std::vector<std::int32_t>{5, 6}));
         }},
        {"removing the only job deletes the item",
         [] {
             // The sanitizer builds report a leak if it stayed, a use if it went early.
             DisabledItem* item = new DisabledItem("Global Category", "Memory", 5, true);
             EXPECT_EQ(item->RemoveJob(5), 0);
         }},
        {"removing the last marked job clears the mark",
         [] {
             std::unique_ptr<DisabledItem> item(new DisabledItem("Event Category", "System", 5, true));
             item->AddJob(6);
             EXPECT_EQ(item->RemoveJob(5), 1);
             EXPECT_FALSE(item->IsMarked());
             EXPECT_EQ(Jobs(*item), std::vector<std::int32_t>{6});
         }},
        {"a job that does not share refuses itself too, and removing it ends the item",
         [] {
             DisabledItem* item = new DisabledItem("Global Category", "Memory", 7, false);
             EXPECT_FALSE(item->AllOthersMarked(7));
             EXPECT_EQ(item->RemoveJob(7), 0);
         }},
        {"a sharing item with a job that does not share yet",
         [] {
             std::unique_ptr<DisabledItem> item(new DisabledItem("Global Category", "Memory", 3, true));
             item->AddJob(4);
             EXPECT_FALSE(item->AllOthersMarked(3)) << "job 4 does not share";
             item->SetMarked(4, true);
             EXPECT_TRUE(item->AllOthersMarked(3));
         }},
        {"the position of the count answers all bits set",
         [] {
             std::unique_ptr<DisabledItem> item(new DisabledItem("Global Category", "Memory", 3, false));
             EXPECT_EQ(static_cast<std::uint32_t>(item->GetJob(item->GetNumJobs())), 0xFFFFFFFFu);
         }},
        {"copying an item of the same job keeps it twice and answers the item",
         [] {
             std::unique_ptr<DisabledItem> item(new DisabledItem("Global Category", "Memory", 2, false));
             std::unique_ptr<DisabledItem> other(new DisabledItem("Global Category", "Stall", 2, false));
             EXPECT_EQ(item->CopyFrom(other.get()), item.get());
             EXPECT_EQ(Jobs(*item), (std::vector<std::int32_t>{2, 2}));
             EXPECT_EQ(item->CopyFrom(nullptr), item.get());
         }},
        {"no job yet is kept as -1",
         [] {
             std::unique_ptr<DisabledItem> item(new DisabledItem(nullptr, nullptr, -1, false));
             EXPECT_EQ(Jobs(*item), std::vector<std::int32_t>{-1});
             EXPECT_STREQ(item->GetPropertyName(), "");
         }},
        {"copying appends and does not clear",
         [] {
             std::unique_ptr<DisabledItem> item(new DisabledItem("Global Category", "Memory", 1, false));
             std::unique_ptr<DisabledItem> other(new DisabledItem("Event Category", "Stall", 2, true));
             other->AddJob(3);
             item->CopyFrom(other.get());
             EXPECT_STREQ(item->GetPropertyName(), "Event Category");
             EXPECT_STREQ(item->GetPropertyValue(), "Stall");
             EXPECT_TRUE(item->IsMarked());
             EXPECT_EQ(Jobs(*item), (std::vector<std::int32_t>{1, 2, 3}));
             EXPECT_FALSE(item->AllOthersMarked(1)) << "only job 2 is marked";
             item->CopyFrom(item.get());
             EXPECT_EQ(Jobs(*item), (std::vector<std::int32_t>{1, 2, 3, 1, 2, 3}));
             item->CopyFrom(nullptr);
             EXPECT_EQ(item->GetNumJobs(), 6);
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        row.check();
    }
}

}  // namespace
