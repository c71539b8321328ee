/*
 * Tests records and infos directly, without use-case text: adding, looking up, removing, clearing
 * and the setters. Templated helpers run the same checks on statistics and bus-watch records. The
 * power/clock record has a test of its own, because its Get and Remove take a monitor kind where
 * the others take a list position and a job id.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "usecase_description.h"
#include "usecase_records.h"

namespace {

using UsecaseTesting::DescribeAll;

// The job ids of a record's infos, in list order.
template <class Record>
std::vector<std::int32_t> JobIds(Record& record)
{
    // This relies on Get taking a list position, so it does not suit the power/clock record.
    std::vector<std::int32_t> jobIds;
    for (std::uint32_t index = 0; index < record.GetCount(); ++index) {
        jobIds.push_back(record.Get(index)->GetJobId());
    }
    return jobIds;
}

// The job-id operations are the same for the statistics and the bus-watch
// record.
template <class Record>
void ExpectJobOperations()
{
    // Job id -1 marks an info without a job, while 0 is a job like any other: Clear(true) turns
    // {-1, 0, 7} into {0, 7}. Remove takes an unsigned number, so job -1 is passed as 0xFFFFFFFF.
    const struct {
        const char* what;
        std::vector<std::int32_t> jobIds;
        std::function<void(Record&)> operation;
        std::vector<std::int32_t> left;
    } cases[] = {
        {"Remove(5) keeps the others in order", {5, 1, 5, 2}, [](Record& r) { r.Remove(5); }, {1, 2}},
        {"Remove of a job that is not there", {1, 2}, [](Record& r) { r.Remove(3); }, {1, 2}},
        {"Remove(0xFFFFFFFF) is job -1", {-1, 0}, [](Record& r) { r.Remove(0xFFFFFFFFu); }, {0}},
        {"Clear(true) keeps the infos of a job", {-1, 0, 7}, [](Record& r) { r.Clear(true); }, {0, 7}},
        {"Clear(false) empties", {-1, 0, 7}, [](Record& r) { r.Clear(false); }, {}},
    };
    for (const auto& row : cases) {
        Record record;
        for (std::int32_t jobId : row.jobIds) {
            auto* info = record.GetTemplate();
            info->SetJobId(jobId);
            record.Add(info);
        }
        row.operation(record);
        EXPECT_EQ(JobIds(record), row.left) << row.what;
    }
}

TEST(UsecaseRecord, JobOperations)
{
    ExpectJobOperations<UsecaseRecord>();
    ExpectJobOperations<BWUsecaseRecord>();
}

template <class Record>
void ExpectListAndTemplate()
{
    Record record;
    auto* templateInfo = record.GetTemplate();
    // Taken before any setter runs, so it holds the defaults of whichever kind is being tested.
    const std::string defaults = UsecaseTesting::Describe(*templateInfo);
    templateInfo->SetName("first");
    templateInfo->SetSw(77);
    record.Add(templateInfo);
    // A null info is ignored, which the count of 1 below confirms.
    record.Add(nullptr);

    // This call also resets the template, so the checks after it depend on it: "first" can survive
    // in the record only if Add made a copy.
    EXPECT_EQ(Record().GetTemplate(), templateInfo) << "one template for every record of the kind";
    EXPECT_EQ(UsecaseTesting::Describe(*templateInfo), defaults) << "reset by GetTemplate";
    ASSERT_EQ(record.GetCount(), 1u);
    EXPECT_STREQ(record.Get(0)->GetName(), "first") << "Add stores a copy";
    EXPECT_EQ(record.Get(0)->GetSw(), 77);
    EXPECT_EQ(record.Get(1), nullptr);

    // A null name is stored as empty text, so GetName still returns a string.
    record.Get(0)->SetName(nullptr);
    EXPECT_STREQ(record.Get(0)->GetName(), "");
}

TEST(UsecaseRecord, AddGetAndTemplate)
{
    ExpectListAndTemplate<UsecaseRecord>();
    ExpectListAndTemplate<BWUsecaseRecord>();
}

TEST(UsecaseRecord, PowerClockGoesByMonitorName)
{
    PMIUsecaseRecord record;
    const struct {
        const char* name;
        std::int32_t sw;
    } monitors[] = {{"CMI0", 1}, {"PMI", 2}, {"CMI0", 3}, {"CMI1", 4}};
    // The list order differs from the kind order, so a lookup by position would return the wrong
    // monitor.
    for (const auto& monitor : monitors) {
        PMIUsecaseInfo* info = record.GetTemplate();
        info->SetName(monitor.name);
        info->SetSw(monitor.sw);
        record.Add(info);
    }
    // The kinds are 0 for PMI, 1 for CMI0 and 2 for CMI1. Of the two CMI0 infos, the one added
    // first is returned.
    ASSERT_NE(record.Get(1), nullptr);
    EXPECT_EQ(record.Get(1)->GetSw(), 1) << "the first CMI0";
    EXPECT_STREQ(record.Get(0)->GetName(), "PMI");
    EXPECT_STREQ(record.Get(2)->GetName(), "CMI1");
    EXPECT_EQ(record.Get(3), nullptr);

    // Both CMI0 infos go, sw 1 and sw 3, not just the one that Get returns.
    record.Remove(1);
    EXPECT_EQ(DescribeAll(record), (std::vector<std::string>{"name=PMI sw=2", "name=CMI1 sw=4"}));
    EXPECT_EQ(record.Get(1), nullptr);
    // Get(3) finds nothing, yet Remove(3) takes out everything that is left, here PMI and CMI1.
    record.Remove(3);
    EXPECT_EQ(record.GetCount(), 0u);

    record.Add(record.GetTemplate());
    record.Clear(true);
    EXPECT_EQ(record.GetCount(), 0u) << "no power/clock info has a job";
}

TEST(UsecaseInfo, PowerClockHasNoIdProbeOrJob)
{
    PMIUsecaseInfo info;
    info.SetId(5);
    info.SetProbe("p");
    info.SetJobId(7);
    EXPECT_EQ(info.GetId(), -1);
    // The probe is null and not empty text, so code that handles infos of any kind must check it
    // before use.
    EXPECT_EQ(info.GetProbe(), nullptr);
    EXPECT_EQ(info.GetJobId(), -1);
}

TEST(UsecaseInfo, BusWatchOptionBitsModulo32)
{
    BWUsecaseInfo info;
    info.SetDoBit(3, false);
    // Clearing bit 3 takes 8 from the default 254.
    EXPECT_EQ(info.GetDoMask(), 246u);
    // Bit 32 wraps to bit 0, making the mask 247. Bit 35 is bit 3, cleared above, and bit 63 is
    // bit 31, which gives 0x800000F7.
    info.SetDoBit(32, true);
    EXPECT_TRUE(info.GetDoBit(0));
    EXPECT_TRUE(info.GetDoBit(32));
    EXPECT_FALSE(info.GetDoBit(35));
    info.SetDoBit(63, true);
    EXPECT_EQ(info.GetDoMask(), 0x800000F7u);
}

TEST(UsecaseInfo, StatisticsItemsAndEntries)
{
    UsecaseInfo info;
    const UsecaseInfo::Item item{4, "DDR1"};
    info.AddItem(&item);
    info.AddItem(nullptr);
    // The null unit becomes empty text, seen as the gap between the bars in the description.
    info.AddEntry("lat", "bw:2", nullptr, 9);
    ASSERT_EQ(info.GetItemCount(), 1u);
    ASSERT_EQ(info.GetEntryCount(), 1u);
    EXPECT_EQ(info.GetItem(1), nullptr);
    EXPECT_EQ(info.GetEntry(1), nullptr);
    EXPECT_EQ(UsecaseTesting::Describe(info), "id=0 name= probe= sw=0 jobid=-1 suppress=0 #4=DDR1 [lat|bw:2||0|9]")
        << "AddEntry leaves the formula code 0";
}

}  // namespace
