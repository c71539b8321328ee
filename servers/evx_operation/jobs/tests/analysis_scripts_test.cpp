// The analysis scripts: the job each "Script Type" sends, its job type, its
// trigger address and its own settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "trace_jobs_fixture.h"

namespace {

using namespace EvxJobsTesting;
using TargetOperations::kNoEventText;
using ::testing::ElementsAreArray;

class AnalysisScripts : public TraceJobTest {};

// Runs each row twice, under the normal and the alternate job type, and compares the whole
// submitted job. The empty lists and zeros in a row matter as much as its values: they show that a
// script does not pick up settings that belong to another one.
TEST_F(AnalysisScripts, EachScriptTypeSendsItsJob)
{
    using Build = std::function<void(IProperty*)>;
    const Build none = [](IProperty*) {};
    // Two scripts appear twice, once with a usable event and once without. For the interrupt
    // latency a missing event is no failure: the integer "Interrupt Type" still sends a job, with
    // an empty event list. For "Event Analysis" it stops the job.
    const struct {
        const char* script;
        Build build;
        const char* operation;  // "" for nothing sent
        const char* jobName;
        int alternateJobType;
        std::uint64_t address;
        Codes codes;
        Codes actions;
        Codes events;
        std::uint32_t count;
        std::uint32_t locationKind;
    } rows[] = {
        {"Statistical Profile", [](IProperty* root) { AddInteger(root, "Cycle Count", 77); }, "TraceProfile",
         "Trace Profile", 6, 0, {}, {}, {}, 77, 0},
        {"Pipeline Stall Analysis",
         [](IProperty* root) {
             // The ISR address is added first and yet 0x10 is expected, so the order of the names
             // decides and not the order in the tree.
             AddLocation(root, "Address of ISR", 0x40);
             AddLocation(root, "PC Address", 0x10);
         },
         "TraceOnPc", "Pipeline Stall Analysis", 5, 0x10, {60, 59}, {2}, {}, 0, 0},
        {"Dynamic Thread Aware Call Graph",
         [](IProperty* root) {
             // "Memory" sets the location kind: "Read" gives 1 here and "Any" gives 2 under
             // "Thread Aware Profiling"; scripts without it expect 0.
             AddLocation(root, "Memory Write Address", 0x50);
             AddText(root, "Memory", "Read");
         },
         "ThreadAwareCallGraph", "Thread Aware Vall Graph", 5, 0x50, {}, {}, {}, 0, 1},
        {"Interrupt Analysis",
         [](IProperty* root) {
             AddLocation(root, "Memory Write Address", 0x50);
             AddLocation(root, "Interrupt Vector Address", 0x20);
         },
         "InterruptAnalysis", "Interrupt Analysis", 5, 0x20, {}, {}, {}, 0, 0},
        {"Thread Aware Profiling",
         [](IProperty* root) {
             AddLocation(root, "PC to Start Profile", 0x30);
             AddText(root, "Memory", "Any");
         },
         "ThreadAwareProfile", "Thread Aware Profiling", 5, 0x30, {}, {}, {}, 0, 2},
        {"Worst Case Interrupt Latency",
         [this](IProperty* root) { AddFromDatabase(traceDatabase_, root, "Interrupt Type"); },
         "InterruptLatency", "Interrupt Latency", 5, 0, {}, {}, {0x5A5}, 0, 0},
        {"Worst Case Interrupt Latency",
         [](IProperty* root) { AddInteger(root, "Interrupt Type", 3); },
         "InterruptLatency", "Interrupt Latency", 5, 0, {}, {}, {}, 0, 0},
        {"Event Analysis",
         [this](IProperty* root) {
             AddFromDatabase(database_, root, "Event Category");
             // The tick is what gives this row its event code; the later "Event Analysis" row has
             // none and ends in kNoEventText.
             Tick(EvxTrace::FindProperty(root, "L1D miss"));
         },
         "TraceOnEvent", "Event Analysis", 5, 0, {60}, {5}, {kMemoryEventCode}, 0, 0},
        {"Event Analysis", none, "", "", 0, 0, {}, {}, {}, 0, 0},
        {"statistical profile", none, "", "", 0, 0, {}, {}, {}, 0, 0},
    };
    for (const auto& row : rows) {
        for (const bool alternate : {false, true}) {
            SCOPED_TRACE(std::string(row.script) + (alternate ? " under the alternate type" : ""));
            Held<IProperty> root = TraceJob("", "User Script");
            AddText(root.get(), "Script Type", row.script);
            row.build(root.get());
            // Jobs pile up over the rows, so the expected job number is counted from here and not
            // from a fixed value.
            const int before = LumenTest_JobCount();
            const Outcome outcome = Attempt([&](DisabledItem** item, const char** error) {
                return jobs_->CreateJob(root.get(), item, error, alternate, -1);
            });
            EXPECT_EQ(outcome.operation, row.operation);
            EXPECT_EQ(outcome.jobName, row.jobName);
            // Both rows that send nothing answer -1, but only the missing event has an error text.
            // The lower-case "statistical profile" is an unknown script, since the names are
            // compared with their case, and it fails without a text.
            if (*row.operation == '\0') {
                EXPECT_EQ(outcome.result, -1);
                EXPECT_EQ(outcome.error, std::string(row.script) == "Event Analysis" ? kNoEventText : "");
                EXPECT_EQ(LumenTest_JobCount(), before);
                continue;
            }
            EXPECT_EQ(outcome.result, before + 1);
            EXPECT_EQ(outcome.error, "");
            // An item is expected just for the row whose single event is the memory event; the
            // event 0x5A5 of the interrupt latency gives none.
            EXPECT_EQ(outcome.item, row.events.size() == 1 && row.events[0] == kMemoryEventCode);
            const LumenTesting::SubmittedJob job = LastJob();
            // Only "Trace Profile" changes under the alternate type, from 5 to 6; the other
            // scripts stay at 5.
            EXPECT_EQ(job.jobType, alternate ? row.alternateJobType : 5);
            EXPECT_EQ(job.descriptor.startAddress, row.address);
            EXPECT_EQ(job.descriptor.endAddress, row.address);
            EXPECT_THAT(job.codes, ElementsAreArray(row.codes));
            EXPECT_THAT(job.descriptor.actions, ElementsAreArray(row.actions));
            EXPECT_THAT(job.descriptor.events, ElementsAreArray(row.events));
            EXPECT_EQ(job.descriptor.countValue, row.count);
            EXPECT_EQ(job.descriptor.locationKind, row.locationKind);
            EXPECT_EQ(job.descriptor.counterWidth, 32u);
        }
    }
}

TEST_F(AnalysisScripts, TheTriggerAddressIsTheFirstOfTheFiveTheTreeHolds)
{
    // An address in a row is the one-based place in the order below of the name that must win, and
    // 0 stands for no name. "Address of ISR" with "PC to Start Profile" expects 3, because place 3
    // comes before place 4.
    const struct {
        std::initializer_list<const char*> names;
        std::uint64_t address;
    } rows[] = {
        {{}, 0},
        {{"Memory Write Address"}, 5},
        {{"Memory Write Address", "Address of ISR"}, 4},
        {{"Address of ISR", "PC to Start Profile"}, 3},
        {{"Address of ISR", "Interrupt Vector Address", "PC to Start Profile"}, 2},
        {{"Memory Write Address", "Address of ISR", "PC Address", "Interrupt Vector Address"}, 1},
    };
    const char* const order[] = {"PC Address", "Interrupt Vector Address", "PC to Start Profile", "Address of ISR",
                                 "Memory Write Address"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        Held<IProperty> root = NewJob("Trace");
        for (const char* name : row.names) {
            std::uint64_t address = 0;
            // The search has no end check, so a name used in a row must also stand in the order
            // list.
            while (std::string(order[address]) != name) {
                ++address;
            }
            AddLocation(root.get(), name, address + 1);
        }
        Qx::Kel::Lumen::JobDescriptor descriptor;
        TargetOperations::InitJobDescriptor(descriptor);
        // Both addresses start from 0xFF so that the row without names proves that 0 is written,
        // not just left over from the defaults.
        descriptor.startAddress = descriptor.endAddress = 0xFF;
        jobs_->PropertyGetTriggerAddress(root.get(), descriptor);
        EXPECT_EQ(descriptor.startAddress, row.address);
        EXPECT_EQ(descriptor.endAddress, row.address);
    }
}

}  // namespace
