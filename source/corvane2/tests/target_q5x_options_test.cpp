// The second generation's DSP core target: its trace options as properties
// and as the route's settings, its trace attributes and its property
// database.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "EvxPropertyKitTesting.h"
#include "corvane2_testing/dsp_fixture.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "property_tree_helpers.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using EvxFrameworkTesting::AdoptProperty;
using ReferenceCounting::Held;
using SocCommon::Q5TraceOptions_t;
using TargetOperations::IProperty;
using Testing::DspFixture;

// Settings() writes each key into this section and the tests read them back from it, so the two
// sides have to name the same one.
constexpr const char* kSection = "CHANNEL-SETUP";

// Every key of the route's file, each option the other way from its default.
const std::map<std::string, std::string> kFlipped = {
    {"DSP_STALLCPU", "true"},    {"DSP_DBGMSTALLS", "true"},  {"DSP_HPISTALLS", "true"},
    {"DSP_ENABLEPC", "false"},   {"DSP_ENABLEREAD", "false"}, {"DSP_ENABLETIME", "false"},
    {"DSP_ENABLEWRITE", "false"}, {"DSP_TRACERTI", "true"},   {"DSP_TRACEEMUHALTS", "true"},
    {"DSP_EXPORTFRAMESIZE", "Low"},
};

// Options 1 to 10, the spare byte, the port width.
constexpr Q5TraceOptions_t kDefaults = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1};

// The returned settings hold just the keys in the map. A key left out is truly absent, which is
// how the rows below test missing keys.
QX_KEL::uConfig Settings(const std::map<std::string, std::string>& values)
{
    QX_KEL::uConfig settings;
    for (const auto& [key, value] : values) {
        settings.SetVariable(key.c_str(), value.c_str(), kSection);
    }
    return settings;
}

// The values with the changes made; an empty value removes the key.
std::map<std::string, std::string> With(std::map<std::string, std::string> values,
                                        const std::map<std::string, std::string>& changes)
{
    // The map was taken by value, so kFlipped itself stays as it is and each row starts from the
    // full set.
    for (const auto& [key, value] : changes) {
        if (value.empty()) {
            values.erase(key);
        } else {
            values[key] = value;
        }
    }
    return values;
}

Held<IProperty> NewTree(const char* name)
{
    return AdoptProperty(TargetOperations::Property::Construct(TargetOperations::NameAndDescription(name, "")));
}

// The kit's own SetUp runs before the DSP fixture is checked. A failed ASSERT here makes gtest
// skip the test body, so the tests can use dsp without checking it again. The log is declared
// after dsp and is therefore destroyed before it.
class Q5xTraceOptions : public EvxPropertyKitTesting::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ASSERT_TRUE(dsp.Ready());
    }

    DspFixture dsp;
    SocTesting::EvxCallLog log;
};

// Each row loads one settings object into a new target and compares all twelve options. One bad or
// missing key costs the whole file: with DSP_ENABLEPC set to "yes", the nine other flipped keys
// are dropped too and every option is at its default. The frame size is the exception: "low" is
// not taken as "Low", so option 10 stays 0 while the other nine load.
TEST_F(Q5xTraceOptions, SettingsLoad)
{
    // In the older-files row DSP_DBGMHPISTALLS stands in for both stall options: DSP_HPISTALLS
    // says false, yet both come out as 1.
    const struct {
        const char* what;
        std::map<std::string, std::string> values;
        Q5TraceOptions_t options;
        bool rewritten;  // the defaults, written back
    } cases[] = {
        {"every key", kFlipped, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1}, false},
        {"the one stall key of older files",
         With(kFlipped, {{"DSP_DBGMSTALLS", ""}, {"DSP_DBGMHPISTALLS", "true"}, {"DSP_HPISTALLS", "false"}}),
         {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1}, false},
        {"a value that is not boolean", With(kFlipped, {{"DSP_ENABLEPC", "yes"}}), kDefaults, true},
        {"no stall key of either form", With(kFlipped, {{"DSP_HPISTALLS", ""}}), kDefaults, true},
        {"a lower-case frame size", With(kFlipped, {{"DSP_EXPORTFRAMESIZE", "low"}}),
         {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1}, false},
    };
    for (const auto& row : cases) {
        // A new target for each row, so that no option loaded by the row before can pass for a
        // result of this one.
        auto q5 = dsp.MakeQ5();
        QX_KEL::uConfig settings = Settings(row.values);
        q5->SetTraceConfiguration(settings);
        EXPECT_EQ(q5->TraceOptions(), row.options) << row.what;
        if (row.rewritten) {
            // The same defaults as kDefaults, in the file's words: the four enable keys are true
            // for the leading ones, and "High" is the 0 of option 10.
            const std::map<std::string, std::string> defaults = {
                {"DSP_STALLCPU", "false"},   {"DSP_DBGMSTALLS", "false"}, {"DSP_HPISTALLS", "false"},
                {"DSP_ENABLEPC", "true"},    {"DSP_ENABLEREAD", "true"},  {"DSP_ENABLETIME", "true"},
                {"DSP_ENABLEWRITE", "true"}, {"DSP_TRACERTI", "false"},   {"DSP_TRACEEMUHALTS", "false"},
                {"DSP_EXPORTFRAMESIZE", "High"},
            };
            for (const auto& [key, value] : defaults) {
                // Read from the object that was handed to the target, since the defaults are
                // written back into the caller's settings.
                EXPECT_EQ(settings.GetVariable(key.c_str(), kSection).value, value) << row.what << " " << key;
            }
        }
    }
}

TEST_F(Q5xTraceOptions, OlderStallKeyIsNeverWritten)
{
    auto q5 = dsp.MakeQ5();
    QX_KEL::uConfig settings;
    q5->GetTraceConfiguration(settings);
    // Looking up a key that was not set throws, so the exception is the proof that the older key
    // was not written.
    EXPECT_THROW(settings.GetVariable("DSP_DBGMHPISTALLS", kSection), QX_KEL::uConfig::name_error);
    // Shows that the section was filled at all; otherwise the throw above would also come from
    // empty settings.
    EXPECT_EQ(settings.GetVariable("DSP_EXPORTFRAMESIZE", kSection).value, "High");
}

TEST_F(Q5xTraceOptions, EightPropertiesUntilTheCpuStallsThenTen)
{
    auto q5 = dsp.MakeQ5();
    // Collects which of the ten known names are in a tree. A property with some other name would
    // not be counted.
    const auto offered = [](IProperty* tree) {
        std::vector<std::string> names;
        for (const char* name :
             {"Trace program flow", "Trace timing", "Trace memory reads", "Trace memory writes",
              "Trace realtime interrupts", "Trace time of emulation halts", "Stall CPU to prevent data loss",
              "Stall during DBGM protected code", "Stall during HPI protected code", "Use small frame size"}) {
            if (FindProperty(tree, name) != nullptr) {
                names.push_back(name);
            }
        }
        return names;
    };
    auto tree = NewTree("Trace");
    q5->AddTraceProperties(tree.get());
    // Ten names less the two that are held back while the CPU stall is off.
    EXPECT_EQ(offered(tree.get()).size(), 8u);
    EXPECT_EQ(FindProperty(tree.get(), "Stall during DBGM protected code"), nullptr);

    // The tick changes only the tree; the refresh carries it into the target's options. The extra
    // properties are then looked for in a second tree, built after the option changed.
    EvxFrameworkTesting::Tick(FindProperty(tree.get(), "Stall CPU to prevent data loss"));
    q5->RefreshTraceProperties(tree.get());
    auto stalling = NewTree("Trace");
    q5->AddTraceProperties(stalling.get());
    EXPECT_EQ(offered(stalling.get()).size(), 10u);
    EXPECT_TRUE(GetBooleanProperty(stalling.get(), "Stall CPU to prevent data loss"));
    // Still at its default, so the refresh took over the tick without disturbing an option nobody
    // touched.
    EXPECT_TRUE(GetBooleanProperty(stalling.get(), "Trace timing"));
}

// The refresh walks the whole tree and matches the names exactly.
TEST_F(Q5xTraceOptions, RefreshFindsAnOptionTwoLevelsDownByItsExactName)
{
    // The lower-case name must leave option 2 at its default of 1, and the exact name must bring
    // it to 0.
    for (const char* name : {"trace timing", "Trace timing"}) {
        auto q5 = dsp.MakeQ5();
        auto tree = NewTree("Trace");
        IProperty* timing =
            AddPropertyPath(tree.get(), "Advanced Options/Global Data Stream/", name, name, kBooleanKind);
        ASSERT_NE(timing, nullptr);
        // False is the opposite of the default, so a property that the refresh finds is bound to
        // show.
        ASSERT_TRUE(SetBooleanValue(timing, false));
        q5->RefreshTraceProperties(tree.get());
        EXPECT_EQ(q5->TraceOptions()[1], name[0] == 'T' ? 0 : 1) << name;
    }
}

TEST_F(Q5xTraceOptions, Attributes)
{
    auto q5 = dsp.MakeQ5();
    q5->SetAtid(12);
    const struct {
        const char* name;
        const char* value;
        std::int32_t type;
    } known[] = {
        {"Trace Mode", "0", 2},    {"Encoding Mode", "0", 2}, {"Number of XEG", "0", 2},
        {"Memory Mode", "0", 2},   {"CEMU Status", "0", 2},   {"CycleModeDelta", "0", 0},
        {"Event Bit2", "", 5},     {"ATBID", "12", 2},        {"Protocol", "4", 2},
    };
    // The outputs start with values no row expects, so each must really be written. That matters
    // most for "Event Bit2", whose answer is an empty string. The error text has to survive a
    // successful call.
    for (const auto& row : known) {
        std::string value = "before";
        std::int32_t type = -1;
        std::string error = "kept";
        EXPECT_TRUE(q5->GetTraceAttribute(row.name, value, type, error)) << row.name;
        EXPECT_EQ(value, row.value) << row.name;
        EXPECT_EQ(type, row.type) << row.name;
        EXPECT_EQ(error, "kept") << row.name;
    }
    // Names are matched with their case, so "trace mode" is as unknown as a name that does not
    // exist. A failed lookup sets the error and leaves value and type alone.
    for (const char* unknown : {"trace mode", "Sync Frequency"}) {
        std::string value = "before";
        std::int32_t type = -1;
        std::string error;
        EXPECT_FALSE(q5->GetTraceAttribute(unknown, value, type, error)) << unknown;
        EXPECT_EQ(error, "Unknown attribute");
        EXPECT_EQ(value, "before");
        EXPECT_EQ(type, -1);
    }
    std::string error;
    // Setting an attribute answers true but changes nothing here: the ATID is still the 12 from
    // SetAtid, not 7.
    EXPECT_TRUE(q5->SetTraceAttribute("ATBID", "7", error));
    EXPECT_EQ(q5->GetAtid(), 12u);
    std::string characteristic;
    EXPECT_FALSE(q5->LookupCharacteristic("Q5_0", "Clock", characteristic, error));
    EXPECT_EQ(error, "Unknown Characteristic: Clock");
}

TEST_F(Q5xTraceOptions, DatabaseIsThePlatformsOwnName)
{
    auto q5 = dsp.MakeQ5();
    const std::int32_t database = q5->LoadEvxDatabase();
    EXPECT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    // Creating the database again by its name gives the same handle, which ties the target's
    // handle to this file name.
    EXPECT_EQ(database, CreatePropertyDBByName("EVXT_property_cvn2_q5.xml", 0));
    EvxPropertyKitTest_RefuseDatabase("EVXT_property_cvn2_q5.xml", true);
    // The second load fails although the first succeeded, so the target asks the kit each time and
    // does not answer from an earlier handle.
    EXPECT_EQ(q5->LoadEvxDatabase(), -1);
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
