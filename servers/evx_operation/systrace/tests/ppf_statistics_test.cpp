// The catalogue of the performance-probe statistics: for each use case the
// probe chosen, the counters taken and set up, the probe's event selections,
// and the use case published, read back from the settings file by a fresh
// manager, and a published statistic computed by the statistics decode unit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/output_items.h"
#include "decode_unit_testing/unit_host.h"
#include "ppf_fixture.h"

namespace {

using PpfTesting::IProperty;
using PpfTesting::JobTree;
using PpfTesting::PpfTest;
using ReferenceCounting::Held;
using TargetOperations::g_PerformanceProbes;
using TargetOperations::PPFOperation;

// What one counter should look like, on the probe and in the settings. `number` serves twice, as
// the index into the probe's counters and as the number published. In the table, mode 1 marks the
// rows whose minimum and maximum bound a range; in the other modes both are 0.
struct Counter {
    std::uint32_t number;
    std::string name;
    std::uint32_t mode;
    std::uint32_t selection;
    std::uint32_t minimum;
    std::uint32_t maximum;
    std::uint32_t kind;
    std::uint32_t bank;
};

// One published value. In a formula, #n stands for the counter numbered n, not for the n-th item.
// The figure after the colon differs from one use case to the next and is shared by all entries of
// the same one.
struct Entry {
    std::string title;
    std::string formula;
    std::string unit;
};

// One row of the catalogue. `unitValue` is an index into `kUnitValues` and not a value itself. The
// sample window is set where the formulas divide by 4095 and is 0 where they use counters alone.
struct Statistic {
    const char* useCase;
    std::vector<Counter> counters;
    std::uint32_t requestEvent;
    std::uint32_t responseEvent;
    std::int32_t sampleWindow;  // 0: not published
    const char* label;
    std::vector<Entry> entries;
    std::uint32_t unitValue;
};

// The label when direction and filter are left at their defaults. Link occupancy does not use it,
// since its label names the link's direction.
constexpr const char* kAllInitiators = "DDR (0x4000):Rd/Wr:All Initiators";
// The fixture's unit values, told apart.
constexpr std::uint32_t kUnitValues[2] = {0x1FF, 0x3FF};

// The tree's histogram bins, "<prefix>0" on, with their bounds.
void SetBins(JobTree& tree, const char* bins, const char* prefix, const std::vector<std::pair<int, int>>& bounds)
{
    // The number of bins is chosen by its text, so three bounds choose "3" and then fill "Burst
    // Bin 0" to "Burst Bin 2". The count and the bins come from one list and cannot disagree.
    tree.Choose(bins, std::to_string(bounds.size()).c_str());
    for (std::size_t b = 0; b < bounds.size(); ++b) {
        // All bins have properties called "Minimum" and "Maximum", so the bin is passed as the
        // place to search. Without it the name alone would not say which bin is meant.
        IProperty* bin = tree.Find((std::string(prefix) + std::to_string(b)).c_str());
        tree.SetInteger("Minimum", static_cast<std::uint64_t>(bounds[b].first), bin);
        tree.SetInteger("Maximum", static_cast<std::uint64_t>(bounds[b].second), bin);
    }
}

TEST_F(PpfTest, EachStatisticTakesItsCountersAndPublishesItsFormulas)
{
    // Counter numbers begin at 1 because counter 0 has no filter and is passed over. Range bounds
    // are inclusive, 0 to 15 and then 16 to 31. A burst bin is a share of all bins: counts of 10,
    // 20 and 10 give 25, 50 and 25 percent. Latency bins are published as plain counts.
    const Statistic statistics[] = {
        {"Average Burst Length",
         {{1, "Packet Hit", 0, 0, 0, 0, 1, 0}, {2, "Payload Length", 2, 0, 0, 0, 1, 0}},
         5, 5, 0, kAllInitiators,
         {{"Average Burst Length", "#2/#1:1", "bytes/packet"}}, 0},
        {"Throughput",
         {{1, "Payload Length", 2, 0, 0, 0, 1, 0}},
         5, 5, 4095, kAllInitiators,
         {{"Throughput", "100*(#1/4095):2", "Bytes/sample period"}}, 0},
        {"Link Occupancy",
         {{1, "Idle Cycles", 0, 0, 0, 0, 2, 0}},
         7, 0, 4095, "DDR (0x4000):Request",
         {{"Link Occupancy for All Transactions", "(1 - #1/4095)*100:3", "%"}}, 0},
        {"Arbitration Conflicts",
         {{1, "Busy Conflict Cycles", 0, 0, 0, 0, 2, 0}},
         4, 4, 4095, kAllInitiators,
         {{"Arbitration Conflicts for All Transactions", "100*(#1/4095):4", "%"}}, 0},
        {"Initiator Busy",
         {{1, "Busy Conflict Cycles", 0, 0, 0, 0, 1, 0}},
         4, 4, 4095, kAllInitiators,
         {{"Initiator Busy on Response Link", "100*(#1/4095):5", "%"}}, 0},
        {"Transaction Underflow",
         {{1, "Wait Cycles", 0, 0, 0, 0, 1, 0}},
         3, 3, 4095, kAllInitiators,
         {{"Transaction Underflow on Request Link", "100*(#1/4095):6", "%"}}, 0},
        {"Burst Length Histogram",
         {{1, "Payload in the range 0-15", 1, 0, 0, 15, 1, 0},
          {2, "Payload in the range 16-31", 1, 0, 16, 31, 1, 0},
          {3, "Payload in the range 32-63", 1, 0, 32, 63, 1, 0}},
         5, 5, 0, kAllInitiators,
         {{"Histogram of Burst Length in the range[0, 15]", "100*(#1/(#1+#2+#3)):7", "%"},
          {"Histogram of Burst Length in the range[16, 31]", "100*(#2/(#1+#2+#3)):7", "%"},
          {"Histogram of Burst Length in the range[32, 63]", "100*(#3/(#1+#2+#3)):7", "%"}}, 0},
        {"Pressure Histogram",
         {{1, "Low Priority Packets", 1, 0, 0, 0, 1, 1}, {2, "High Priority Packets", 1, 0, 1, 1, 1, 1}},
         5, 5, 0, kAllInitiators,
         {{"Histogram of Pressure (low priority)", "#1:8", "Bytes"},
          {"Histogram of Pressure (high priority)", "#2:8", "Bytes"}}, 0},
        {"Average Latency",
         {{1, "Latency Cycles", 2, 2, 0, 0, 1, 1}, {2, "Transaction Count", 0, 2, 0, 0, 1, 1}},
         8, 8, 0, kAllInitiators,
         {{"Average Transaction Latency", "#1/#2:9", "Cycles/transaction"}}, 1},
        {"Latency Histogram",
         {{1, "Latency cycles in the range 0-99", 1, 2, 0, 99, 1, 0},
          {2, "Latency cycles in the range 100-199", 1, 2, 100, 199, 1, 0}},
         8, 8, 0, kAllInitiators,
         {{"Histogram of Latency in the range[0, 99]", "#1:10", "Cycles"},
          {"Histogram of Latency in the range[100, 199]", "#2:10", "Cycles"}}, 1},
    };
    for (const Statistic& statistic : statistics) {
        SCOPED_TRACE(statistic.useCase);
        // The object lives for one round. As the last one it takes the probes with it, so each
        // statistic starts on new probes with all counters free.
        Held<PPFOperation> operation = Make();
        ASSERT_EQ(g_PerformanceProbes.size(), 2u);
        // The new probes need these values again in every round, and before programming, because
        // the published entries take their mask from them. Two different values show which of the
        // pair was used.
        g_PerformanceProbes[0]->unitValue[0] = kUnitValues[0];
        g_PerformanceProbes[0]->unitValue[1] = kUnitValues[1];
        JobTree tree(database_);
        tree.Choose("Use Cases", statistic.useCase);
        // True for the latency histogram but not for "Average Latency", which also uses the second
        // unit value yet expects input 0 on its counters. Widening this test to both would break
        // that row.
        const bool latency = std::string(statistic.useCase) == "Latency Histogram";
        // The other use cases need no bins and run on the tree's defaults.
        if (std::string(statistic.useCase) == "Burst Length Histogram") {
            SetBins(tree, "Burst Length Bins", "Burst Bin ", {{0, 15}, {16, 31}, {32, 63}});
        } else if (latency) {
            SetBins(tree, "Latency Bins", "Latency Bin ", {{0, 99}, {100, 199}});
        }
        operation->SetRootProperty(tree.Root());
        std::string error;
        std::int32_t job = -1;
        // Read before programming, since a successful job takes this number and moves the counter
        // on. The same number must then appear as the job, as the owner of the counters and in the
        // published entry.
        const std::uint32_t handle = TargetOperations::SubOperation::s_nextJobHandle;
        ASSERT_TRUE(operation->ProgramJob(true, operation->RootProperty(), error, job));
        EXPECT_EQ(job, static_cast<std::int32_t>(handle));
        EXPECT_EQ(operation->ProbeIndex(), 0u) << "the first probe watching subsystem 0";

        PerformanceProbe& probe = *g_PerformanceProbes[0];
        EXPECT_EQ(probe.requestEvent, statistic.requestEvent);
        EXPECT_EQ(probe.responseEvent, statistic.responseEvent);
        for (const Counter& expected : statistic.counters) {
            SCOPED_TRACE(expected.name);
            // The checked access throws if the probe has no such counter, so a wrong number in the
            // table ends the test and does not read past the end.
            const PPFCounter& counter = probe.Counters.at(expected.number);
            EXPECT_EQ(counter.owner, handle);
            EXPECT_EQ(counter.mode, expected.mode);
            EXPECT_EQ(counter.selection, expected.selection);
            EXPECT_EQ(counter.minimum, expected.minimum);
            EXPECT_EQ(counter.maximum, expected.maximum);
            EXPECT_EQ(counter.filters.at(0).kind, expected.kind);
            EXPECT_EQ(counter.filters.at(0).bank, expected.bank);
            EXPECT_EQ(counter.input, latency ? 1u : 0u) << "the pair {0, 0} is the unit's first";
        }
        EXPECT_FALSE(probe.Counters[0].taken) << "counter 0 has no filter";

        const std::vector<UsecaseInfo> published = Published();
        // The count is fatal because the first element is used right after it. One entry also
        // means that nothing is left over from the round before.
        ASSERT_EQ(published.size(), 1u);
        const UsecaseInfo& info = published[0];
        EXPECT_EQ(info.GetId(), 0);
        EXPECT_STREQ(info.GetName(), "sc0");
        EXPECT_STREQ(info.GetProbe(), statistic.label);
        EXPECT_EQ(info.GetJobId(), static_cast<std::int32_t>(handle));
        EXPECT_EQ(info.GetSw(), statistic.sampleWindow);
        EXPECT_FALSE(info.GetSuppress());
        // Items are compared by position, so they must be published in the order of the table. The
        // count has to match first, or the loop could run beyond the expected counters.
        ASSERT_EQ(info.GetItemCount(), statistic.counters.size());
        for (std::uint32_t i = 0; i < info.GetItemCount(); ++i) {
            EXPECT_EQ(info.GetItem(i)->number, static_cast<std::int32_t>(statistic.counters[i].number));
            EXPECT_EQ(info.GetItem(i)->text, statistic.counters[i].name);
        }
        ASSERT_EQ(info.GetEntryCount(), statistic.entries.size());
        for (std::uint32_t i = 0; i < info.GetEntryCount(); ++i) {
            EXPECT_EQ(info.GetEntry(i)->name, statistic.entries[i].title);
            EXPECT_EQ(info.GetEntry(i)->formula, statistic.entries[i].formula);
            EXPECT_EQ(info.GetEntry(i)->unit, statistic.entries[i].unit);
            // The row's index is resolved here: 0 gives 0x1FF and 1 gives 0x3FF, the latter for
            // both latency statistics.
            EXPECT_EQ(info.GetEntry(i)->ofmask, static_cast<std::int32_t>(kUnitValues[statistic.unitValue]));
        }

        // Disabling must undo both sides, the entry in the settings and all the probe's counters.
        // The object is still alive, so the reference to the probe is valid for the last check.
        EXPECT_TRUE(operation->ProgramJob(false, operation->RootProperty(), error, job));
        EXPECT_TRUE(Published().empty());
        EXPECT_TRUE(std::none_of(probe.Counters.begin(), probe.Counters.end(),
                                 [](const PPFCounter& counter) { return counter.taken; }));
    }
}

TEST_F(PpfTest, AHistogramWithoutBinsPublishesNoCounterAndNoValue)
{
    Held<PPFOperation> operation = Make();
    JobTree tree(database_);
    // No bins is a valid setting. The job is programmed and an entry is published, but it holds
    // neither items nor formulas, so readers of the settings have to accept a use case that is
    // empty.
    tree.Choose("Use Cases", "Burst Length Histogram").Choose("Burst Length Bins", "None");
    operation->SetRootProperty(tree.Root());
    std::string error;
    std::int32_t job = -1;
    ASSERT_TRUE(operation->ProgramJob(true, operation->RootProperty(), error, job));
    const std::vector<UsecaseInfo> published = Published();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].GetItemCount(), 0u);
    EXPECT_EQ(published[0].GetEntryCount(), 0u);
}

TEST_F(PpfTest, StatisticsOfOneSelectionShareAProbeAndAConflictingOneFitsNone)
{
    // The object is handed back through the parameter so that it stays alive after the call; its
    // counters and event selections have to remain in place for the next statistic to meet them.
    // The job number is not needed and is dropped.
    const auto enable = [this](const char* useCase, Held<PPFOperation>& operation) {
        operation = Make();
        JobTree tree(database_);
        tree.Choose("Use Cases", useCase);
        operation->SetRootProperty(tree.Root());
        std::string error;
        std::int32_t job = -1;
        return operation->ProgramJob(true, operation->RootProperty(), error, job);
    };
    Held<PPFOperation> conflicts;
    Held<PPFOperation> busy;
    Held<PPFOperation> underflow;
    // Both of these select event 4 for requests and responses, so they can sit on the same probe
    // with a counter each. The third needs 3, and the selection belongs to the whole probe and not
    // to a counter.
    ASSERT_TRUE(enable("Arbitration Conflicts", conflicts));
    ASSERT_TRUE(enable("Initiator Busy", busy));
    EXPECT_EQ(busy->ProbeIndex(), conflicts->ProbeIndex());
    // Read between the successful jobs and the refused one. Finding no probe happens before a
    // handle is given, so the counter must not move.
    const std::uint32_t handle = TargetOperations::SubOperation::s_nextJobHandle;
    EXPECT_FALSE(enable("Transaction Underflow", underflow)) << "request selection 3 beside 4";
    EXPECT_EQ(TargetOperations::SubOperation::s_nextJobHandle, handle) << "a failed setup takes no handle";
    EXPECT_EQ(Published().size(), 2u);
}

TEST_F(PpfTest, LinkOccupancyFollowsItsDirection)
{
    // The direction moves event 7 from the request side to the response side, and the filter kind
    // changes with it: 2, a responder filter, for requests and 1, an initiator filter, for
    // responses. With "Any" both selections and the kind are 0.
    const struct {
        const char* direction;
        std::uint32_t request;
        std::uint32_t response;
        std::uint32_t kind;
        const char* label;
    } rows[] = {
        {"Request", 7, 0, 2, "DDR (0x4000):Request"},
        {"Response", 0, 7, 1, "DDR (0x4000):Response"},
        {"Any", 0, 0, 0, "DDR (0x4000):Response"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.direction);
        Held<PPFOperation> operation = Make();
        JobTree tree(database_);
        tree.Choose("Use Cases", "Link Occupancy").Choose("Link Direction", row.direction);
        operation->SetRootProperty(tree.Root());
        std::string error;
        std::int32_t job = -1;
        ASSERT_TRUE(operation->ProgramJob(true, operation->RootProperty(), error, job));
        const PerformanceProbe& probe = *g_PerformanceProbes[0];
        EXPECT_EQ(probe.requestEvent, row.request);
        EXPECT_EQ(probe.responseEvent, row.response);
        EXPECT_EQ(probe.Counters[1].filters[0].kind, row.kind);
        const std::vector<UsecaseInfo> published = Published();
        ASSERT_EQ(published.size(), 1u);
        EXPECT_STREQ(published[0].GetProbe(), row.label);
        // Disabling withdraws the entry, so the next direction again finds exactly one published.
        EXPECT_TRUE(operation->ProgramJob(false, operation->RootProperty(), error, job));
    }
}

}  // namespace

namespace {

// The statistics unit's columns that the test reads: the class (the value's
// title and unit) and the value (8 bytes); the others as it writes them.
constexpr std::uint8_t kClassTag = 8;
constexpr std::uint8_t kDataTag = 5;
// Pairs of tag and width, in the order in which the unit writes its columns. The value has a width
// of 8 and is read as a number; the class has width 0 and is read as text.
const DecodeUnitTesting::ItemLayout kUnitColumns = {{0, 1}, {1, 0}, {3, 0}, {4, 0},
                                                    {kDataTag, 8}, {6, 0}, {kClassTag, 0}, {9, 0}};
// Has to agree with the text "5C" in the collector's items below and with the first probe, which
// is the one this statistic is programmed on. The second probe's id is 0x5D.
constexpr std::uint8_t kMaster = 0x5C;

TEST_F(PpfTest, TheStatisticsUnitComputesAPublishedStatistic)
{
    // The unit's host publishes its own trace folders; the statistic is
    // published into its settings folder.
    DecodeUnitTesting::UnitHost host("StatcolDecoderUnit", PpfTesting::kDevice);
    // A reference, so the items are added to the host's database itself. They come before the unit
    // is connected, and tie the master id to the collector.
    auto& collector = host.database.AddDevice(PpfTesting::kDevice).AddModule("MOD_PPF");
    collector.AddPropertyItem("masterid.name", "5C", "SC_0");
    collector.AddPropertyItem("masterid.cntnum", "5C", "2");
    host.Connect(&host.manager, {kMaster});

    Held<PPFOperation> operation = Make();
    JobTree tree(database_);
    // A statistic whose formula uses two counters and no sample window, so one message is enough
    // to compute it.
    tree.Choose("Use Cases", "Average Burst Length");
    operation->SetRootProperty(tree.Root());
    std::string error;
    std::int32_t job = -1;
    ASSERT_TRUE(operation->ProgramJob(true, operation->RootProperty(), error, job));

    // The unit was connected before the statistic was published, so it is reset after publishing
    // and before the first message is decoded.
    host.unit->Reset();
    // Group 0: counters 0 to 2, the packets (#1) and the payload (#2).
    const auto rows = DecodeUnitTesting::ReadOutput(
        host.Decode(DecodeUnitTesting::MessageRecord(kMaster).Words({0, 0, 40, 400}).Bytes(), 4096), kUnitColumns);
    // One message and one formula make one row. The class joins title and unit as "title (unit)",
    // and the value follows from #2/#1: 400 over 40 is 10. Swapped counters would give a tenth
    // instead.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Item(kClassTag).text, "Average Burst Length (bytes/packet)");
    EXPECT_EQ(rows[0].Item(kDataTag).number, 10u) << "payload over packets";
}

}  // namespace
