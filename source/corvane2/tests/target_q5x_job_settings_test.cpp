// What the second generation's DSP core target reads from a job's tree
// before it asks the driver for the job, and how it decodes a packed event
// code into a signal event.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "dsp_event_blocks.h"
#include "dsp_job_settings.h"
#include "q5x_job_test.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using namespace EvxFrameworkTesting;
using SocCommon::Q5JobSettings_t;

// Runs the readers on trees built in memory, so a failing case points at the reading and not at a
// driver call. The target is needed because each reader takes it as its first argument.
class Q5xJobSettings : public EvxPropertyKitTesting::KitTest {
protected:
    // Every reader of a breakpoint, watchpoint or trace job, in turn.
    Q5JobSettings_t Read(IProperty* tree)
    {
        Q5JobSettings_t settings;
        // The struct is declared without an initializer, so clearing has to come before the first
        // reader. A field that no reader sets, because the tree lacks its entry, then keeps the
        // cleared value.
        SocCommon::ClearJobSettings(settings);
        SocCommon::ReadLocationSettings(*target, tree, settings);
        SocCommon::ReadChainedLocations(*target, tree, settings);
        SocCommon::ReadCountSettings(*target, tree, settings);
        SocCommon::ReadActionSettings(*target, tree, settings);
        SocCommon::ReadDataSettings(*target, tree, settings);
        SocCommon::ReadAccessWidth(*target, tree, settings);
        SocCommon::ReadTraceSettings(*target, tree, settings);
        return settings;
    }

    // Must stay declared before the target: members are initialized in order of declaration, and
    // the target's initializer calls this fixture. Destruction runs the other way, so the target
    // goes first.
    Testing::DspFixture dsp;
    std::unique_ptr<TargetQ5_t> target = dsp.MakeQ5();
};

// Each case fills a tree of its own and checks the settings read from it. Nothing carries over
// between cases, so they can be reordered or extended freely.
TEST_F(Q5xJobSettings, EdgeCasesOfTheReaders)
{
    const struct {
        const char* what;
        std::function<void(IProperty*)> build;
        std::function<void(const Q5JobSettings_t&)> check;
    } cases[] = {
        {"nothing: halt only, every width, the widest data, a counter from all ones", [](IProperty*) {},
         [](const Q5JobSettings_t& s) {
             // A job that says nothing about its action counts as halting, which is what lets a
             // plain breakpoint do without an "Action Type" node.
             EXPECT_TRUE(SocCommon::IsHaltOnlyAction(s));
             // One bit per width: 1 for 8 bits, 2 for 16, 4 for 32 and 8 for 64, so all four give
             // 15.
             EXPECT_EQ(s.accessWidths, 15u);
             EXPECT_EQ(s.dataSize, 3);
             // Compared as unsigned so that the check is on the bit pattern, whatever the sign of
             // the field.
             EXPECT_EQ(static_cast<std::uint32_t>(s.counterValue), 0xFFFFFFFFu);
             EXPECT_EQ(s.skipCount + s.cycleCount, 0);
             EXPECT_FALSE(s.readAccess);
         }},
        {"Location beats Start and End Location",
         [](IProperty* t) {
             AddLocation(t, "Start Location", 0x2000);
             AddLocation(t, "End Location", 0x3000);
             // Added last on purpose: the single location wins although both bounds are already in
             // the tree. It becomes start and end alike, which describes one address and not a
             // range.
             AddLocation(t, "Location", 0x1000);
         },
         [](const Q5JobSettings_t& s) {
             EXPECT_EQ(s.startLocation, 0x1000u);
             EXPECT_EQ(s.endLocation, 0x1000u);
         }},
        {"only an end leaves both 0", [](IProperty* t) { AddLocation(t, "End Location", 0x3000); },
         [](const Q5JobSettings_t& s) { EXPECT_EQ(s.startLocation + s.endLocation, 0u); }},
        {"a location above 4 GiB keeps its low 32 bits",
         [](IProperty* t) {
             // 0x100000010 needs 33 bits. Dropping the top one leaves 0x10, without an error and
             // without disturbing the second location.
             AddLocation(t, "First Location", 0x100000010ull);
             AddLocation(t, "Second Location", 0x20);
         },
         [](const Q5JobSettings_t& s) {
             EXPECT_EQ(s.firstLocation, 0x10u);
             EXPECT_EQ(s.secondLocation, 0x20u);
         }},
        {"reads", [](IProperty* t) { AddText(t, "Memory", "Read"); },
         [](const Q5JobSettings_t& s) { EXPECT_TRUE(s.readAccess); }},
        {"an access width group of false members",
         [](IProperty* t) {
             // The group's presence matters, not just its ticks: with no group the mask is 15,
             // with a group in which nothing is ticked it is 0.
             IProperty* group = AddNode(t, "Access Width");
             for (const char* width : {"8 Bit", "16 Bit", "32 Bit", "64 Bit"}) {
                 AddBoolean(group, width, false);
             }
         },
         [](const Q5JobSettings_t& s) { EXPECT_EQ(s.accessWidths, 0u); }},
        {"ticked widths",
         [](IProperty* t) {
             IProperty* group = AddNode(t, "Access Width");
             // 8 bits gives 1 and 64 bits gives 8, together 9. The two widths left out of the
             // group count as not ticked.
             AddBoolean(group, "8 Bit", true);
             AddBoolean(group, "64 Bit", true);
         },
         [](const Q5JobSettings_t& s) { EXPECT_EQ(s.accessWidths, 9u); }},
        {"data of 128 bits is the widest", [](IProperty* t) { AddText(t, "Data Size", "128 Bit"); },
         [](const Q5JobSettings_t& s) { EXPECT_EQ(s.dataSize, 3); }},
        {"data of 8 bits",
         [](IProperty* t) {
             // The size is a code, not a number of bits: "8 Bit" is 0, and the widest, also the
             // default, is 3.
             AddText(t, "Data Size", "8 Bit");
             AddText(t, "With Data", "Yes");
             AddInteger(t, "Data Value", 0xA5);
             AddInteger(t, "Data Mask", 0xFF);
         },
         [](const Q5JobSettings_t& s) {
             EXPECT_EQ(s.dataSize, 0);
             EXPECT_TRUE(s.withData);
             EXPECT_EQ(s.dataValue, 0xA5u);
             EXPECT_EQ(s.dataMask, 0xFFu);
         }},
        {"halt and interrupt",
         [](IProperty* t) {
             // With this node present the two flags below are read as the job's actions. Halting
             // together with anything else is no longer halt only, which rules out a precise
             // breakpoint.
             AddNode(t, "Action Type");
             AddBoolean(t, "Halt CPU", true);
             AddBoolean(t, "Generate Interrupt", true);
         },
         [](const Q5JobSettings_t& s) {
             EXPECT_TRUE(s.haltCpu && s.generateInterrupt);
             EXPECT_FALSE(SocCommon::IsHaltOnlyAction(s));
         }},
        {"an output trigger without its flag",
         [](IProperty* t) {
             // The node by itself ends the default halt, as "Halt CPU" is missing below it. The
             // trigger's name selects nothing without "Generate Output Trigger", so the job is
             // left with no action.
             AddNode(t, "Action Type");
             AddText(t, "Output Trigger", "EVX_TRIGOUT_1");
         },
         [](const Q5JobSettings_t& s) { EXPECT_FALSE(s.haltCpu || s.triggerOut0 || s.triggerOut1); }},
        {"event trace without what to trace: program address and time stamp",
         [](IProperty* t) { AddText(t, "Trace Type", "Event"); },
         [](const Q5JobSettings_t& s) {
             EXPECT_TRUE(s.traceProgramAddress && s.traceStamp);
             EXPECT_FALSE(s.traceReadAddress || s.traceWriteData || s.traceAllData);
         }},
        {"data sets the four address and data flags",
         [](IProperty* t) {
             IProperty* what = AddNode(t, "What to Trace");
             // The false entry shows that "Data" wins: read data is expected to be traced although
             // its own flag says no.
             AddBoolean(what, "Read Data", false);
             AddBoolean(what, "Data", true);
         },
         [](const Q5JobSettings_t& s) {
             EXPECT_TRUE(s.traceReadAddress && s.traceReadData && s.traceWriteAddress && s.traceWriteData);
             EXPECT_FALSE(s.traceProgramAddress || s.tracePcWithData);
         }},
        {"flags without their group are not read", [](IProperty* t) { AddBoolean(t, "Program Address", true); },
         [](const Q5JobSettings_t& s) { EXPECT_FALSE(s.traceProgramAddress); }},
    };
    for (const auto& c : cases) {
        // The expectations sit in lambdas shared by no loop variable, so without this trace a
        // failure would not tell which case it belongs to.
        SCOPED_TRACE(c.what);
        auto tree = NewJob("Breakpoint");
        c.build(tree.get());
        c.check(Read(tree.get()));
    }
}

// The rows depend on their order. The last one has an unknown type and group, so its expected mode
// 2, class 1 and trace kind 5 are what the row before left in the record.
TEST(Q5xSignalDecoding, EachCodeOverwritesOnlyWhatItSelects)
{
    // Decoded in turn into one record.
    const struct {
        const char* what;
        std::uint32_t code;
        std::int32_t category;
        std::int32_t mode;
        std::int32_t signalClass;
        std::int32_t traceKind;
        std::int32_t signal;
    } codes[] = {
        {"edge to high, bits 20 to 27 zero", 4u << 28 | 5, 0, 1, 3, 4, 5},
        {"no signal type, group 1, bits 8 to 19 ignored", 1u << 20 | 1u << 8 | 5, 2, 2, 1, 4, 5},
        {"the low byte modulo 100; bits 24 to 27 override bits 20 to 23", 4u << 20 | 1u << 24 | 105, 0, 2, 1, 5, 5},
        {"an unknown signal type and group change neither", 9u << 28 | 7u << 20 | 2u << 24 | 31, 3, 2, 1, 5, 31},
    };
    // Zeroed once, outside the loop. Resetting it for each code would hide whether the decoder
    // leaves unselected fields alone.
    Q5EvxSignalEvent record{};
    for (const auto& c : codes) {
        // The category is passed in beside the code and copied to the record. The signal comes
        // from the low byte modulo 100: 105 gives 5, while 31 stays 31.
        SocCommon::Q5EventBlocks_t::InitSignalEvent(record, c.code, c.category);
        EXPECT_EQ(record.category, c.category) << c.what;
        EXPECT_EQ(record.mode, c.mode) << c.what;
        EXPECT_EQ(record.signal_class, c.signalClass) << c.what;
        EXPECT_EQ(record.trace_kind, c.traceKind) << c.what;
        EXPECT_EQ(record.signal, c.signal) << c.what;
    }
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
