// The DSP core targets' trace options as properties and settings, and the
// trace attributes of both kinds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dsp_trace_test_support.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "property_tree_helpers.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using EvxFrameworkTesting::AdoptProperty;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using namespace Testing;

// The order matters to the tests. The fresh-core test expects rows 0 to 3 to be on and the later
// offered ones off, and it also walks the table with a fixed count of 10, so a row added or moved
// here needs that loop changed too. For the two rows checked by number, timing at 1 and the CPU
// stall at 6, the row number is also the index in TraceOptions().
constexpr const char* kQ5Rows[] = {
    "Trace program flow",           "Trace timing",
    "Trace memory reads",           "Trace memory writes",
    "Trace realtime interrupts",    "Trace time of emulation halts",
    "Stall CPU to prevent data loss", "Stall during DBGM protected code",
    "Stall during HPI protected code", "Use small frame size",
};

Held<IProperty> NewTree()
{
    return AdoptProperty(TargetOperations::Property::Construct(TargetOperations::NameAndDescription("Trace", "")));
}

// The values of the rows the tree offers, by name.
std::map<std::string, bool> OfferedOptions(IProperty* tree)
{
    // A row the tree lacks gets no entry at all, rather than a false one. The size of the map is
    // therefore the number of rows offered, and count() tells a withheld row from one that is
    // switched off.
    std::map<std::string, bool> offered;
    for (const char* name : kQ5Rows) {
        if (FindProperty(tree, name) != nullptr) {
            offered[name] = GetBooleanProperty(tree, name);
        }
    }
    return offered;
}

class DspTraceOptions : public DspTraceTest {};

TEST_F(DspTraceOptions, FreshDspCoreOffersEightOptionsAndTenWhileStalling)
{
    auto q5 = dsp.MakeQ5();
    EXPECT_EQ(q5->TraceOptions()[11], 20);
    auto tree = NewTree();
    q5->AddTraceProperties(tree.get());
    const std::map<std::string, bool> fresh = OfferedOptions(tree.get());
    EXPECT_EQ(fresh.size(), 8u);
    // Withheld rows are skipped through count(), because at() throws for a name that is not in the
    // map. The value wanted is row < 4: row 3, the memory writes, must be true and row 4, the
    // realtime interrupts, false.
    for (std::size_t row = 0; row < 10; ++row) {
        if (fresh.count(kQ5Rows[row]) != 0) {
            EXPECT_EQ(fresh.at(kQ5Rows[row]), row < 4) << kQ5Rows[row];
        }
    }
    // The timing row must sit inside this group, although the map above found it by searching from
    // the root.
    IProperty* stream = FindProperty(tree.get(), "Global Data Stream");
    ASSERT_NE(stream, nullptr);
    EXPECT_NE(FindProperty(stream, "Trace timing"), nullptr);
    EXPECT_EQ(FindProperty(tree.get(), "Stall during HPI protected code"), nullptr);

    EvxFrameworkTesting::Tick(FindProperty(tree.get(), "Stall CPU to prevent data loss"));
    EvxFrameworkTesting::Tick(FindProperty(tree.get(), "Trace timing"), false);
    // Ticking changes the tree alone. The refresh carries the ticks into the target's options, so
    // it has to come before TraceOptions() is read.
    q5->RefreshTraceProperties(tree.get());
    EXPECT_EQ(q5->TraceOptions()[6], 1);
    EXPECT_EQ(q5->TraceOptions()[1], 0);
    // Which rows are offered is decided while a tree is being filled, from the options held at
    // that moment. A second, empty tree is needed to see the two rows that appear once stalling is
    // on.
    auto rebuilt = NewTree();
    q5->AddTraceProperties(rebuilt.get());
    const std::map<std::string, bool> stalling = OfferedOptions(rebuilt.get());
    EXPECT_EQ(stalling.size(), 10u);
    EXPECT_FALSE(stalling.at("Trace timing"));
    EXPECT_TRUE(stalling.at("Stall CPU to prevent data loss"));
}

// Every key of the route's file, each with a value.
QX_KEL::uConfig Settings(const std::map<std::string, std::string>& values)
{
    QX_KEL::uConfig settings;
    for (const auto& [key, value] : values) {
        settings.SetVariable(key.c_str(), value.c_str(), "CHANNEL-SETUP");
    }
    return settings;
}

std::string Setting(const QX_KEL::uConfig& settings, const char* key)
{
    return settings.GetVariable(key, "CHANNEL-SETUP").value;
}

// Every value is the opposite of the core's default, so a key that is ignored on load shows up as
// a default left in the options. For example, DSP_ENABLEPC turns element 0 from 1 to 0, and the
// frame size "Low" turns element 9 from 0 to 1.
const std::map<std::string, std::string> kFlipped = {
    {"DSP_STALLCPU", "true"},   {"DSP_DBGMSTALLS", "true"},  {"DSP_HPISTALLS", "true"},
    {"DSP_ENABLEPC", "false"},  {"DSP_ENABLEREAD", "false"}, {"DSP_ENABLETIME", "false"},
    {"DSP_ENABLEWRITE", "false"}, {"DSP_TRACERTI", "true"},  {"DSP_TRACEEMUHALTS", "true"},
    {"DSP_EXPORTFRAMESIZE", "Low"},
};

TEST_F(DspTraceOptions, DspCoreSettingsLoad)
{
    // Elements 0 to 9 follow the settings keys. Elements 10 and 11 have no key in this test and
    // stay at 0 and 20 in every case.
    const Q5TraceOptions_t defaults = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 20};
    const Q5TraceOptions_t flipped = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 20};
    // Takes the base values by copy, so kFlipped stays intact from case to case. A change with an
    // empty value removes its key, and one with text replaces or adds it.
    auto with = [](std::map<std::string, std::string> values, const std::map<std::string, std::string>& changes) {
        for (const auto& [key, value] : changes) {
            if (value.empty()) {
                values.erase(key);
            } else {
                values[key] = value;
            }
        }
        return values;
    };
    // The member rewritten marks the cases where the load is refused and the defaults are written
    // back into the settings object. A single bad or missing key resets all the options, not just
    // its own: with DSP_ENABLEPC as "yes", the stall and interrupt options also return to 0.
    // Booleans are read in any case, as "TRUE" and "False" show, while the frame size must match
    // exactly: "low" is accepted without a rewrite but leaves element 9 at 0. The older stall key
    // sets elements 7 and 8 together.
    const struct {
        const char* what;
        std::map<std::string, std::string> values;
        Q5TraceOptions_t options;
        bool rewritten;
    } cases[] = {
        {"every key", kFlipped, flipped, false},
        {"the older stall key alone",
         with(kFlipped, {{"DSP_DBGMSTALLS", ""}, {"DSP_HPISTALLS", ""}, {"DSP_DBGMHPISTALLS", "TRUE"},
                         {"DSP_STALLCPU", "False"}}),
         {0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 0, 20}, false},
        {"a value that is not boolean", with(kFlipped, {{"DSP_ENABLEPC", "yes"}}), defaults, true},
        {"a missing key", with(kFlipped, {{"DSP_TRACERTI", ""}}), defaults, true},
        {"no stall key of either form", with(kFlipped, {{"DSP_HPISTALLS", ""}}), defaults, true},
        {"a lower-case frame size", with(kFlipped, {{"DSP_EXPORTFRAMESIZE", "low"}}),
         {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 20}, false},
    };
    for (const auto& row : cases) {
        // A new core for each case keeps options loaded by one case from passing for the result of
        // the next.
        auto q5 = dsp.MakeQ5();
        QX_KEL::uConfig settings = Settings(row.values);
        q5->SetTraceConfiguration(settings);
        EXPECT_EQ(q5->TraceOptions(), row.options) << row.what;
        // These four keys differ from their defaults in kFlipped, so finding the defaults proves
        // that the load wrote them. In the missing-key case DSP_TRACERTI has even been added anew.
        if (row.rewritten) {
            EXPECT_EQ(Setting(settings, "DSP_ENABLEPC"), "true") << row.what;
            EXPECT_EQ(Setting(settings, "DSP_STALLCPU"), "false") << row.what;
            EXPECT_EQ(Setting(settings, "DSP_TRACERTI"), "false") << row.what;
            EXPECT_EQ(Setting(settings, "DSP_EXPORTFRAMESIZE"), "High") << row.what;
        }
    }
}

TEST_F(DspTraceOptions, DspCoreSettingsRoundTrip)
{
    auto source = dsp.MakeQ5();
    QX_KEL::uConfig flipped = Settings(kFlipped);
    source->SetTraceConfiguration(flipped);
    // Starts empty, so each key compared below must have been written by GetTraceConfiguration.
    QX_KEL::uConfig stored;
    source->GetTraceConfiguration(stored);
    for (const auto& [key, value] : kFlipped) {
        // The text itself is compared, not just its meaning, because a frame size stored in
        // another case would not load back as "Low".
        EXPECT_EQ(Setting(stored, key.c_str()), value) << key;
    }
    auto copy = dsp.MakeQ5();
    copy->SetTraceConfiguration(stored);
    EXPECT_EQ(copy->TraceOptions(), source->TraceOptions());
}

TEST_F(DspTraceOptions, VectorDspShowsInverseRowsAndTheStallExceptionsOnlyWhileStalling)
{
    auto q9 = dsp.MakeQ9();
    auto tree = NewTree();
    q9->AddTraceProperties(tree.get());
    // This flag is the inverse of its row: 0 here means that "Enable Timing Compression" is
    // ticked, and clearing the row below turns the flag to 1. The stall flag 7 follows its row
    // directly.
    EXPECT_EQ(q9->TraceEnableConfig().flags[18], 0);
    EXPECT_TRUE(GetBooleanProperty(tree.get(), "Enable Timing Compression"));
    EXPECT_TRUE(GetBooleanProperty(tree.get(), "Program Counter"));
    EXPECT_FALSE(GetBooleanProperty(tree.get(), "Context ID"));
    EXPECT_EQ(FindProperty(tree.get(), "Stall during DBGM protected code"), nullptr);
    EXPECT_EQ(FindProperty(tree.get(), "Stall during HPI protected code"), nullptr);
    EXPECT_NE(FindProperty(FindProperty(tree.get(), "Global Timestamp"), "Memory Reads"), nullptr);

    EvxFrameworkTesting::Tick(FindProperty(tree.get(), "Stall CPU to prevent data loss"));
    EvxFrameworkTesting::Tick(FindProperty(tree.get(), "Enable Timing Compression"), false);
    q9->RefreshTraceProperties(tree.get());
    EXPECT_EQ(q9->TraceEnableConfig().flags[7], 1);
    EXPECT_EQ(q9->TraceEnableConfig().flags[18], 1);
    auto rebuilt = NewTree();
    q9->AddTraceProperties(rebuilt.get());
    // The two exception rows come up ticked as soon as stalling offers them, though nothing in the
    // test ticked them.
    EXPECT_TRUE(GetBooleanProperty(rebuilt.get(), "Stall during DBGM protected code"));
    EXPECT_TRUE(GetBooleanProperty(rebuilt.get(), "Stall during HPI protected code"));
    EXPECT_FALSE(GetBooleanProperty(rebuilt.get(), "Enable Timing Compression"));
}

TEST_F(DspTraceOptions, SynchronizationPeriodReachesTheTransmitterNotTheAttribute)
{
    // Declared before the target, so it is destroyed after it and still answers while the target
    // is torn down.
    Q9TransmitterModel transmitter;
    EvxFrameworkTesting::ErrorRecorder errors;
    auto q9 = dsp.MakeQ9();
    auto tree = NewTree();
    q9->AddTraceProperties(tree.get());
    IProperty* period = FindProperty(tree.get(), "Synchronization Period");
    ASSERT_NE(period, nullptr);
    // 512 differs from the 1024 that the attribute reports, so the two checks at the end can tell
    // the two numbers apart.
    ASSERT_TRUE(SetIntegerValue(period, 512));
    q9->RefreshTraceProperties(tree.get());
    EXPECT_EQ(q9->TraceEnableConfig().syncPeriod, 512u);

    auto job = EvxFrameworkTesting::NewJob("Context Breakpoint");
    q9->AddJob(job.get(), nullptr, false, 0, errors.Callback());
    std::string error;
    ASSERT_TRUE(q9->ConnectTrace(error)) << error;
    ASSERT_TRUE(q9->EnableTrace(error)) << error;
    // The period set in the tree is written to the hardware unchanged, once trace has been
    // connected and enabled.
    EXPECT_EQ(transmitter.Word(kQ9PerCnt), 512u);
    std::string value;
    int32_t kind = -1;
    ASSERT_TRUE(q9->GetTraceAttribute("Sync Frequency", value, kind, error));
    // The attribute gives the same 1024 as a core whose period was not touched, see
    // VectorDspAttributes.
    EXPECT_EQ(value, "1024");
}

// In the tables below, kind is 2 for the decimal numbers, 5 for the event texts and 0 for
// CycleModeDelta.
struct AttributeCase {
    const char* name;
    const char* value;
    int32_t kind;
};

// Serves both kinds of core, since it takes the settings type from the target and calls methods
// that both have. The known names must answer with their value and kind, the unknown ones must
// fail with a fixed text.
template <typename Target>
void ExpectAttributes(Target& target, const std::vector<AttributeCase>& known, const std::vector<const char*>& unknown)
{
    typename Target::JobSettings_t settings;
    settings.categoryMap[0].text = "first";
    settings.categoryMap[1].text = "second";
    // The two codes differ, so answers swapped between "Trace Mode" and "Encoding Mode" would be
    // noticed.
    settings.traceModeCode = 3;
    settings.encodingModeCode = 5;
    target.StoreEventCategories(7, settings);
    target.SetAtid(33);
    for (const AttributeCase& row : known) {
        // Value and kind start with contents that no row expects, so an answer that leaves them
        // alone fails. The error text must survive a successful call.
        std::string value = "before";
        int32_t kind = -1;
        std::string error = "kept";
        EXPECT_TRUE(target.GetTraceAttribute(row.name, value, kind, error)) << row.name;
        EXPECT_EQ(value, row.value) << row.name;
        EXPECT_EQ(kind, row.kind) << row.name;
        EXPECT_EQ(error, "kept") << row.name;
    }
    for (const char* name : unknown) {
        std::string value;
        int32_t kind = -1;
        std::string error;
        EXPECT_FALSE(target.GetTraceAttribute(name, value, kind, error)) << name;
        EXPECT_EQ(error, "Unknown attribute") << name;
    }
    std::string error;
    // Setting the attribute reports success but has no effect: the mode read back is still the
    // stored 3, not 9.
    EXPECT_TRUE(target.SetTraceAttribute("Trace Mode", "9", error));
    std::string value;
    int32_t kind = -1;
    ASSERT_TRUE(target.GetTraceAttribute("Trace Mode", value, kind, error));
    EXPECT_EQ(value, "3");
}

TEST_F(DspTraceOptions, DspCoreAttributes)
{
    auto q5 = dsp.MakeQ5();
    // The unknown names mark the limits of the lookup: event bits end at 3, names are
    // case-sensitive, and "Sync Frequency" belongs to the vector DSP.
    ExpectAttributes(*q5,
                     {{"Trace Mode", "3", 2},
                      {"Encoding Mode", "5", 2},
                      {"Number of XEG", "2", 2},
                      {"Memory Mode", "0", 2},
                      {"CEMU Status", "0", 2},
                      {"CycleModeDelta", "0", 0},
                      {"Event Bit0", "first", 5},
                      {"Event Bit1", "second", 5},
                      {"Event Bit2", "", 5},
                      {"Event Bit3", "", 5},
                      {"ATBID", "33", 2},
                      {"Protocol", "4", 2}},
                     {"Sync Frequency", "Event Bit4", "trace mode", ""});
}

TEST_F(DspTraceOptions, VectorDspAttributes)
{
    auto q9 = dsp.MakeQ9();
    // Three of the names refused here are answered by the DSP core, so the two lists cannot be
    // merged.
    ExpectAttributes(*q9,
                     {{"ATBID", "33", 2},
                      {"Protocol", "4", 2},
                      {"Trace Mode", "3", 2},
                      {"Encoding Mode", "5", 2},
                      {"Sync Frequency", "1024", 2},
                      {"Number of XEG", "2", 2},
                      {"Event Bit0", "first", 5},
                      {"Event Bit1", "second", 5},
                      {"Event Bit2", "", 5},
                      {"Event Bit3", "", 5}},
                     {"Memory Mode", "CEMU Status", "CycleModeDelta", "Unknown"});
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
