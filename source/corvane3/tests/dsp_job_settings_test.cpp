// The DSP job settings: what each reader takes from a tree on both core
// kinds, the trigger-kind predicates and the event-category store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "dsp_job_settings.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using namespace EvxFrameworkTesting;
using ::testing::ElementsAre;
using ::testing::Pair;

class DspJobSettingsTest : public EvxPropertyKitTesting::KitTest {
protected:
    JobBase_t jobs{"settings"};
};

// A tree, what the readers make of it on each kind.
struct SettingsCase {
    const char* what;
    std::function<void(IProperty*)> build;
    std::function<void(const Q5JobSettings_t&)> q5;
    std::function<void(const Q9JobSettings_t&)> q9;
};

template <typename Settings>
Settings ReadAll(JobBase_t& jobs, IProperty* tree)
{
    Settings settings;
    ClearJobSettings(settings);
    ReadCountSettings(jobs, tree, settings);
    ReadActionSettings(jobs, tree, settings);
    ReadLocationSettings(jobs, tree, settings);
    ReadDataSettings(jobs, tree, settings);
    ReadAccessWidth(jobs, tree, settings);
    ReadTraceSettings(jobs, tree, settings);
    return settings;
}

TEST_F(DspJobSettingsTest, ReadersOnBothKinds)
{
    const SettingsCase cases[] = {
        {"no action list halts only", [](IProperty*) {},
         [](const Q5JobSettings_t& s) {
             EXPECT_TRUE(s.haltCpu);
             EXPECT_TRUE(IsHaltOnlyAction(s));
             EXPECT_EQ(s.dataSize, 3);
             EXPECT_EQ(s.counterValue, -1);
         },
         [](const Q9JobSettings_t& s) { EXPECT_TRUE(IsHaltOnlyAction(s)); }},
        {"output trigger 1 only for its exact text",
         [](IProperty* t) {
             AddNode(t, "Action Type");
             AddBoolean(t, "Generate Output Trigger", true);
             AddText(t, "Output Trigger", "EVX_TRIGOUT_1");
         },
         [](const Q5JobSettings_t& s) {
             EXPECT_TRUE(s.triggerOut1);
             EXPECT_FALSE(s.triggerOut0);
             EXPECT_FALSE(s.haltCpu);
         },
         [](const Q9JobSettings_t& s) { EXPECT_TRUE(s.triggerOut1); }},
        {"any other output trigger text is output 0",
         [](IProperty* t) {
             AddNode(t, "Action Type");
             AddBoolean(t, "Halt CPU", true);
             AddBoolean(t, "Generate Output Trigger", true);
             AddText(t, "Output Trigger", "evx_trigout_1");
         },
         [](const Q5JobSettings_t& s) {
             EXPECT_TRUE(s.triggerOut0);
             EXPECT_FALSE(IsHaltOnlyAction(s));
         },
         [](const Q9JobSettings_t& s) { EXPECT_TRUE(s.triggerOut0); }},
        {"Location beats the range",
         [](IProperty* t) {
             AddLocation(t, "Location", 0x1000);
             AddLocation(t, "Start Location", 0x2000);
             AddLocation(t, "End Location", 0x3000);
         },
         [](const Q5JobSettings_t& s) {
             EXPECT_EQ(s.startLocation, 0x1000u);
             EXPECT_EQ(s.endLocation, 0x1000u);
         },
         [](const Q9JobSettings_t& s) { EXPECT_EQ(s.endLocation, 0x1000u); }},
        {"a start without an end leaves both 0", [](IProperty* t) { AddLocation(t, "Start Location", 0x2000); },
         [](const Q5JobSettings_t& s) { EXPECT_EQ(s.startLocation + s.endLocation, 0u); },
         [](const Q9JobSettings_t& s) { EXPECT_EQ(s.startLocation + s.endLocation, 0u); }},
        {"memory Any", [](IProperty* t) { AddText(t, "Memory", "Any"); },
         [](const Q5JobSettings_t& s) { EXPECT_FALSE(s.readAccess || s.writeAccess); },
         [](const Q9JobSettings_t& s) { EXPECT_TRUE(s.readAccess && s.writeAccess); }},
        {"data size 128 bits", [](IProperty* t) { AddText(t, "Data Size", "128 Bit"); },
         [](const Q5JobSettings_t& s) { EXPECT_EQ(s.dataSize, 3); },
         [](const Q9JobSettings_t& s) { EXPECT_EQ(s.dataSize, 64); }},
        {"data size 16 bits and data", [](IProperty* t) {
             AddText(t, "Data Size", "16 Bit");
             AddText(t, "With Data", "Yes");
             AddInteger(t, "Data Value", 0x1122334455667788);
         },
         [](const Q5JobSettings_t& s) {
             EXPECT_EQ(s.dataSize, 1);
             EXPECT_TRUE(s.withData);
             EXPECT_EQ(s.dataValue, 0x1122334455667788u);
         },
         [](const Q9JobSettings_t& s) { EXPECT_EQ(s.dataSize, 16); }},
        {"no access width group", [](IProperty*) {},
         [](const Q5JobSettings_t& s) { EXPECT_EQ(s.accessWidths, 15u); },
         [](const Q9JobSettings_t& s) { EXPECT_EQ(s.accessWidths, 127u); }},
        {"an access width group of false members",
         [](IProperty* t) {
             IProperty* group = AddNode(t, "Access Width");
             AddBoolean(group, "8 Bit", false);
             AddBoolean(group, "128 Bit", false);
         },
         [](const Q5JobSettings_t& s) { EXPECT_EQ(s.accessWidths, 0u); },
         [](const Q9JobSettings_t& s) { EXPECT_EQ(s.accessWidths, 0u); }},
        {"ticked widths",
         [](IProperty* t) {
             IProperty* group = AddNode(t, "Access Width");
             AddBoolean(group, "16 Bit", true);
             AddBoolean(group, "512 Bit", true);
         },
         [](const Q5JobSettings_t& s) { EXPECT_EQ(s.accessWidths, 2u); },
         [](const Q9JobSettings_t& s) { EXPECT_EQ(s.accessWidths, 0x42u); }},
        {"event trace with data",
         [](IProperty* t) {
             AddText(t, "Trace Type", "Event");
             IProperty* what = AddNode(t, "What to Trace");
             AddBoolean(what, "Data", true);
         },
         [](const Q5JobSettings_t& s) {
             EXPECT_TRUE(s.traceProgramAddress && s.traceStamp);
             EXPECT_TRUE(s.traceReadAddress && s.traceReadData && s.traceWriteAddress && s.traceWriteData);
             EXPECT_FALSE(s.traceAllData);
         },
         [](const Q9JobSettings_t& s) {
             EXPECT_TRUE(s.traceReadAddress && s.traceWriteData);
             EXPECT_FALSE(s.traceStreamingBuffer);
         }},
        {"a location above 4 GiB", [](IProperty* t) { AddLocation(t, "Location", 0x123456789ull); },
         [](const Q5JobSettings_t& s) { EXPECT_EQ(s.startLocation, 0x23456789u); },
         [](const Q9JobSettings_t& s) { EXPECT_EQ(s.startLocation, 0x123456789ull); }},
        {"counts kept to 32 bits",
         [](IProperty* t) {
             AddInteger(t, "Skip Count", 0x100000002ull);
             AddInteger(t, "Cycle Count", 7);
         },
         [](const Q5JobSettings_t& s) {
             EXPECT_EQ(s.skipCount, 2);
             EXPECT_EQ(s.cycleCount, 7);
         },
         [](const Q9JobSettings_t& s) { EXPECT_EQ(s.skipCount, 2); }},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto tree = NewJob("Breakpoint");
        c.build(tree.get());
        c.q5(ReadAll<Q5JobSettings_t>(jobs, tree.get()));
        c.q9(ReadAll<Q9JobSettings_t>(jobs, tree.get()));
    }
}

TEST_F(DspJobSettingsTest, ChainedLocationsAndContext)
{
    auto tree = NewJob("Chained Breakpoint");
    AddLocation(tree.get(), "First Location", 0x10);
    AddLocation(tree.get(), "Second Location", 0x20);
    AddBoolean(tree.get(), "VMID", true);
    AddInteger(tree.get(), "VMID Reference Value", 9);
    AddBoolean(tree.get(), "Processor Mode", true);
    AddBoolean(tree.get(), "Root User", true);
    Q5JobSettings_t q5;
    ReadChainedLocations(jobs, tree.get(), q5);
    EXPECT_EQ(q5.firstLocation, 0x10u);
    EXPECT_EQ(q5.secondLocation, 0x20u);
    Q9JobSettings_t q9;
    ReadContextSettings(jobs, tree.get(), q9);
    EXPECT_FALSE(q9.debugContext);
    EXPECT_EQ(q9.vmidValue, 9);
    EXPECT_EQ(q9.vmidMask, 255);
    EXPECT_TRUE(q9.rootUser);
    EXPECT_FALSE(q9.guestUser);
}

TEST_F(DspJobSettingsTest, TriggerKindsByTypeThenByAction)
{
    const struct {
        const char* triggerType;
        const char* action;
        bool pc;
        bool data;
        bool event;
    } cases[] = {
        {"PC", nullptr, true, false, false},
        {"Data Memory", "Trace in Range", false, true, false},
        {"Event", "Trace Variable", false, false, true},
        {nullptr, "Don't Trace in Range", true, false, false},
        {nullptr, "Trace Variable", false, true, false},
        {nullptr, "Trace On", false, false, false},
        {"pc", nullptr, false, false, false},
    };
    for (const auto& c : cases) {
        auto tree = NewJob("Trace");
        if (c.triggerType != nullptr) {
            AddText(tree.get(), "Trigger Type", c.triggerType);
        }
        if (c.action != nullptr) {
            AddText(tree.get(), "Actions", c.action);
        }
        SCOPED_TRACE(std::string(c.triggerType ? c.triggerType : "-") + "/" + (c.action ? c.action : "-"));
        EXPECT_EQ(IsPcTrigger(jobs, tree.get()), c.pc);
        EXPECT_EQ(IsDataTrigger(jobs, tree.get()), c.data);
        EXPECT_EQ(IsEventTrigger(jobs, tree.get()), c.event);
    }
}

TEST_F(DspJobSettingsTest, EventBitsThatSelectSomethingFormTheCategoryMap)
{
    const int database = CreatePropertyDBByName("EVXT_property_cvn3_q5.xml", 0);
    ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    auto tree = DatabaseJob(database, "Trace");
    Choose(database, tree.get(), "Trace Type", "Event");
    Tick(FindProperty(FindProperty(tree.get(), "Event 2"), "L1D miss"));
    Tick(FindProperty(FindProperty(tree.get(), "Event 4"), "L2 miss"));
    Q5JobSettings_t settings;
    ReadEventTraceSettings(jobs, tree.get(), settings);
    EXPECT_TRUE(settings.eventTrace);
    std::vector<std::int32_t> indexes;
    for (const auto& entry : settings.categoryMap) {
        indexes.push_back(entry.first);
        EXPECT_EQ(entry.second.codes.size(), 1u);
    }
    EXPECT_THAT(indexes, ElementsAre(1, 3));
}

TEST(EventCategoryStore, HighestJobNumberWinsAnIndex)
{
    EventCategoryStore_t store;
    CategoryMap_t categories;
    categories[0].text = "A";
    categories[2].text = "late";
    store.Store(5, categories, 1, 1);
    categories.erase(0);
    categories[2].text = "early";
    store.Store(3, categories, 2, 0);
    EXPECT_THAT(store.EventCategories(), ElementsAre(Pair(0, "A"), Pair(2, "late")));
    EXPECT_EQ(store.TraceMode(), 2);
    EXPECT_EQ(store.EncodingMode(), 0);
    EXPECT_EQ(store.CategoryCount(), 1);
    store.Erase(5);
    EXPECT_THAT(store.EventCategories(), ElementsAre(Pair(2, "early")));
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
