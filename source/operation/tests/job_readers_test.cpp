/*
 * Checks how a job's property tree is turned into a JobDescriptor, one group of fields per test.
 * Most tests are tables: a row's build function adds properties under a new root, the fixture's
 * Read passes that root and a new descriptor to a JobManagerInterface reader, and the row's
 * expected fields are compared afterwards. Building has to come before reading, because the
 * readers see just what the tree holds at that moment. Expected values cover properties that are
 * absent, unrecognised or of the wrong type, and what wins when two of them compete.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "job_descriptor.h"
#include "job_manager_interface.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using namespace EvxFrameworkTesting;
using Codes = std::vector<std::uint32_t>;
// Adds what a case needs below the job's root.
using Build = std::function<void(IProperty* root, int database)>;

// GoogleTest creates a new fixture object for each test, so database_ and manager_ start afresh
// there. Within one test the same manager serves all rows, so a row's result must not depend on
// what an earlier row read.
class JobReaders : public KitTest {
protected:
    // A descriptor read from a fresh job built by the case.
    JobDescriptor Read(const Build& build, const std::function<void(IProperty*, JobDescriptor&)>& read)
    {
        // A new root for each call keeps properties added by one row out of the next. A job left
        // over from an earlier row would change the cases that depend on a property being absent.
        Held<IProperty> root = NewJob("Breakpoint");
        // Properties are added before Unchanged is entered, so the wrapped step covers the reader
        // alone and not the building of the tree.
        build(root.get(), database_);
        // InitJobDescriptor is not called here. A field that the reader leaves alone therefore
        // shows its default-constructed value, and the expected zeros and empty lists in the
        // tables depend on that.
        JobDescriptor descriptor;
        Unchanged([&] {
            read(root.get(), descriptor);
            return 0;
        });
        // Returned by value, so the caller can examine the descriptor after the local root has
        // gone out of scope. The callbacks must not keep the root pointer for later use.
        return descriptor;
    }

    int database_ = TestDatabase();
    JobManagerInterface manager_{"Core 0"};
};

TEST_F(JobReaders, InitRestoresTheDefaults)
{
    JobDescriptor descriptor;
    // Each field gets a value that differs from its expected default, otherwise a reset that
    // skipped the field would still pass. For example, size goes from 16 to 32 and accessWidths
    // from 1 to 15.
    descriptor.startAddress = 1;
    descriptor.events = {1};
    descriptor.actions = {21};
    descriptor.traceItems = {60};
    descriptor.actionParameters = {57};
    descriptor.secondActionParameters = {0};
    descriptor.size = 16;
    descriptor.accessWidths = 1;
    descriptor.countSelection = 4;
    descriptor.counterSize = 64;
    descriptor.cycleCountSet = true;
    descriptor.watermarkMode = 2;
    InitJobDescriptor(descriptor);
    EXPECT_EQ(descriptor.startAddress, 0u);
    EXPECT_TRUE(descriptor.events.empty() && descriptor.actions.empty() && descriptor.traceItems.empty() &&
                descriptor.actionParameters.empty() && descriptor.secondActionParameters.empty());
    // These defaults are not what ReadMemoryAccess gives for a job that names no sizes: here size
    // is 32 and accessWidths 15, there both are 8.
    EXPECT_EQ(descriptor.size, 32u);
    EXPECT_EQ(descriptor.accessWidths, 15u);
    EXPECT_EQ(descriptor.countSelection, 0u);
    EXPECT_EQ(descriptor.counterSize, 32u);
    EXPECT_FALSE(descriptor.cycleCountSet);
    EXPECT_EQ(descriptor.watermarkMode, 0u);

    // A watermark condition has its own reset function, yet shares the 32 and 15 defaults with the
    // job descriptor. It is dirtied first for the same reason.
    WatermarkCondition condition;
    condition.isEvent = true;
    condition.events = {3};
    condition.dataSize = 8;
    condition.accessWidths = 2;
    condition.readAccess = 1;
    InitWatermarkCondition(condition);
    EXPECT_FALSE(condition.isEvent);
    EXPECT_TRUE(condition.events.empty());
    EXPECT_EQ(condition.dataSize, 32u);
    EXPECT_EQ(condition.accessWidths, 15u);
    EXPECT_EQ(condition.readAccess, 0u);
}

TEST_F(JobReaders, TriggerLocationsOfPointsRangesAndMacroblocks)
{
    // With all three indexes present, the address is packed from them: X 3 stays in the low bits,
    // Y 2 is shifted left by 9 to give 0x400, and thread 1 by 18 to give 0x40000. The sum is
    // 0x40403, used as both start and end. The rows below that call this lambda capture it by
    // reference, which works because it outlives the table.
    const auto macroblock = [](IProperty* root, int) {
        AddInteger(root, "MB ID X Index", 3);
        AddInteger(root, "MB ID Y Index", 2);
        AddInteger(root, "Thread ID", 1);
    };
    const struct {
        const char* name;
        Build build;
        std::uint64_t start;
        std::uint64_t end;
        std::uint32_t qualifier;
        std::uint32_t indexMask;
    } cases[] = {
        {"a point", [](IProperty* r, int) { AddLocation(r, "Location", 0x1000); }, 0x1000, 0x1000, 0, 0},
        {"a range",
         [](IProperty* r, int) {
             // The range type makes the start and end locations count. Location is also present,
             // with 0x1000, to show that it is ignored: the result runs from 0x100 to 0x200.
             AddText(r, "Location Type", "Range");
             AddLocation(r, "Location", 0x1000);
             AddLocation(r, "Start Location", 0x100);
             AddLocation(r, "End Location", 0x200);
         },
         0x100, 0x200, 0, 0},
        {"a macroblock", macroblock, 0x40403, 0x40403, 0, 0},
        {"a macroblock with index masks",
         [&](IProperty* r, int d) {
             macroblock(r, d);
             // The two masks share one word, X in the upper half and Y in the lower. Bit 9 of
             // 0x203 is dropped, leaving 3, so the result is 0x30000 plus 5, or 0x30005. The
             // packed address stays as it was and the qualifier becomes 4.
             AddInteger(r, "X index Mask", 0x203);
             AddInteger(r, "Y index Mask", 5);
         },
         0x40403, 0x40403, 4, 0x30005},
        {"a macroblock without its thread",
         [](IProperty* r, int) {
             // X and Y alone are not enough to form a macroblock address. Without a thread the
             // reader falls back to the plain location, so start and end are 0x1000.
             AddText(r, "Location Type", "Point");
             AddLocation(r, "Location", 0x1000);
             AddInteger(r, "MB ID X Index", 3);
             AddInteger(r, "MB ID Y Index", 2);
         },
         0x1000, 0x1000, 0, 0},
        {"an index mask property, which wins over the indexes",
         [&](IProperty* r, int d) {
             macroblock(r, d);
             // Although all three indexes are present, start and end stay 0 and only indexMask is
             // filled. This property comes from the database instead of being built by hand, which
             // is why Build also receives the database number.
             AddFromDatabase(d, r, "Index Mask");
         },
         0, 0, 0, 0x1F0003},
    };
    for (const auto& row : cases) {
        const JobDescriptor descriptor = Read(row.build, [&](IProperty* root, JobDescriptor& d) {
            manager_.PropertyGetTriggerLocation(root, d);
        });
        EXPECT_EQ(descriptor.startAddress, row.start) << row.name;
        EXPECT_EQ(descriptor.endAddress, row.end) << row.name;
        EXPECT_EQ(descriptor.qualifier, row.qualifier) << row.name;
        EXPECT_EQ(descriptor.indexMask, row.indexMask) << row.name;
    }
}

TEST_F(JobReaders, ActionsComeFromTheActionBooleansElseFromTheActionText)
{
    // Actions and their parameters are separate lists that do not line up by index, since some
    // actions add no parameter. A missing action node gives the same 21 as "Halt CPU", while an
    // unrecognised text gives no action at all.
    const struct {
        const char* name;
        Build build;
        Codes actions;
        Codes parameters;
        Codes secondParameters;
    } cases[] = {
        {"no action node", [](IProperty*, int) {}, {21}, {}, {}},
        {"Drive EMU0", [](IProperty* r, int) { AddText(r, "Action Type", "Drive EMU0"); }, {22}, {57}, {0}},
        {"Drive EMU1", [](IProperty* r, int) { AddText(r, "Action", "Drive EMU1"); }, {22}, {58}, {0}},
        {"Generate Interrupt", [](IProperty* r, int) { AddText(r, "Action", "Generate Interrupt"); }, {25}, {}, {}},
        {"Halt CPU", [](IProperty* r, int) { AddText(r, "Action", "Halt CPU"); }, {21}, {}, {}},
        {"Emit ITM Packet", [](IProperty* r, int) { AddText(r, "Action Type", "Emit ITM Packet"); }, {32}, {}, {}},
        {"an unknown action", [](IProperty* r, int) { AddText(r, "Action Type", "Sing"); }, {}, {}, {}},
        {"Drive EMU Pin by text",
         [](IProperty* r, int) {
             // The pin is read from a child of the action node, so it is added to action and not
             // to r. EMU1 gives parameter 1 here, whereas the text "Drive EMU1" gives 58.
             IProperty* action = AddText(r, "Action Type", "Drive EMU Pin");
             AddText(action, "EMU Pin Number", "EMU1");
         },
         {22}, {1}, {0}},
        {"Generate Output Trigger by text",
         [](IProperty* r, int) {
             IProperty* action = AddText(r, "Action", "Generate Output Trigger");
             AddText(action, "Output Trigger", "EVX_TRIGOUT_0");
         },
         {33}, {0}, {}},
        {"every action boolean",
         [](IProperty* r, int) {
             // Several booleans add up, and the expected order 21, 22, 33, 25 is part of the check
             // because vectors compare by position. Parameters follow the same order: 0 from EMU0,
             // then 1 from EVX_TRIGOUT_1. Only the pin action adds a second parameter, so that
             // list has one entry.
             IProperty* action = AddNode(r, "Action");
             AddBoolean(action, "Halt CPU", true);
             AddBoolean(action, "Drive EMU Pin", true);
             AddText(action, "EMU Pin Number", "EMU0");
             AddBoolean(action, "Generate Output Trigger", true);
             AddText(action, "Output Trigger", "EVX_TRIGOUT_1");
             AddBoolean(action, "RTOS Interrupt", true);
         },
         {21, 22, 33, 25}, {0, 1}, {0}},
        {"booleans all clear and a plain action node",
         [](IProperty* r, int) { AddBoolean(AddNode(r, "Action"), "Halt CPU", false); }, {}, {}, {}},
    };
    for (const auto& row : cases) {
        const JobDescriptor descriptor =
            Read(row.build, [&](IProperty* root, JobDescriptor& d) { manager_.ReadActions(root, d); });
        EXPECT_EQ(descriptor.actions, row.actions) << row.name;
        EXPECT_EQ(descriptor.actionParameters, row.parameters) << row.name;
        EXPECT_EQ(descriptor.secondActionParameters, row.secondParameters) << row.name;
    }
}

TEST_F(JobReaders, CountSelectionIsTheSkipCountPlusOneElseTheCycleCount)
{
    const struct {
        const char* name;
        Build build;
        std::uint32_t countSelection;
        bool cycleCount;
    } cases[] = {
        {"Skip Count 3", [](IProperty* r, int) { AddInteger(r, "Skip Count", 3); }, 4, false},
        {"Skip Count 0 and Cycle Count 100",
         [](IProperty* r, int) {
             // A skip count of 0 counts as none, so the cycle count is taken unchanged: 100, with
             // cycleCountSet true. A nonzero skip count would be stored plus one, as 3 becomes 4.
             AddInteger(r, "Skip Count", 0);
             AddInteger(r, "Cycle Count", 100);
         },
         100, true},
        {"a skip count hides the cycle count",
         [](IProperty* r, int) {
             // Any cycle count is passed over once the skip count is nonzero: 1 becomes 2, and
             // cycleCountSet stays false.
             AddInteger(r, "Skip Count", 1);
             AddInteger(r, "Cycle Count", 100);
         },
         2, false},
        {"neither", [](IProperty*, int) {}, 0, false},
    };
    for (const auto& row : cases) {
        const JobDescriptor descriptor =
            Read(row.build, [&](IProperty* root, JobDescriptor& d) { manager_.SetCountSelection(root, d); });
        EXPECT_EQ(descriptor.countSelection, row.countSelection) << row.name;
        EXPECT_EQ(descriptor.cycleCountSet, row.cycleCount) << row.name;
    }
}

TEST_F(JobReaders, MemoryAccessWidthsSizesAndModes)
{
    // The widths column takes two forms. With an access width text, or with no width named, it is
    // a number of bits such as 32 or 8; with width booleans it is a bit set such as 0x09. Code
    // that uses accessWidths has to know which form was read.
    const struct {
        const char* name;
        Build build;
        std::uint32_t widths;
        std::uint32_t size;
        std::uint32_t qualifier;
        bool byteMode;
    } cases[] = {
        {"nothing named", [](IProperty*, int) {}, 8, 8, 0, false},
        {"no width and a data size, which the size keeps",
         [](IProperty* r, int) { AddText(r, "Data Size", "16 Bit"); }, 8, 16, 0, false},
        {"one access width, which the size takes",
         [](IProperty* r, int) {
             // The access width overrides a conflicting data size: both fields become 32 and the 8
             // is lost. A width that cannot be read gives 0 for both, instead of the 8 used when
             // nothing is named.
             AddText(r, "Access Width", "32 Bit");
             AddText(r, "Data Size", "8 Bit");
         },
         32, 32, 0, false},
        {"an access width of no known size", [](IProperty* r, int) { AddText(r, "Access Width", "24 Bit"); }, 0, 0,
         0, false},
        {"an access width that is not a text", [](IProperty* r, int) { AddInteger(r, "Access Width", 32); }, 0, 0,
         0, false},
        {"data size 32 and the 8-bit width",
         [](IProperty* r, int) {
             // Only one boolean is true, yet 0x09 has two bits set, so the data size contributes
             // to the set as well. The clear 16-bit boolean adds nothing, and size keeps the 32
             // from the text.
             AddBoolean(r, "8 Bit", true);
             AddBoolean(r, "16 Bit", false);
             AddText(r, "Data Size", "32 Bit");
         },
         0x09, 32, 0, false},
        {"data size 16 and its own width",
         [](IProperty* r, int) {
             AddBoolean(r, "16 Bit", true);
             AddText(r, "Data Size", "16 Bit");
         },
         0x02, 16, 0, false},
        {"data size 8 and only a wide width",
         [](IProperty* r, int) { AddBoolean(r, "128 Bit", true); }, 0x12, 8, 0, false},
        {"data size 64 and the 512-bit width",
         [](IProperty* r, int) {
             AddBoolean(r, "512 Bit", true);
             AddText(r, "Data Size", "64 Bit");
         },
         0x50, 64, 0, false},
        {"reads in byte mode",
         [](IProperty* r, int) {
             // Read gives qualifier 1, Any gives 2, and Write gives 0, the same as naming no
             // access. The memory mode is separate and sets only byteMode.
             AddText(r, "Memory", "Read");
             AddText(r, "Memory Mode", "Byte Mode");
         },
         8, 8, 1, true},
        {"any access", [](IProperty* r, int) { AddText(r, "Memory", "Any"); }, 8, 8, 2, false},
        {"writes", [](IProperty* r, int) { AddText(r, "Memory", "Write"); }, 8, 8, 0, false},
    };
    for (const auto& row : cases) {
        const JobDescriptor descriptor =
            Read(row.build, [&](IProperty* root, JobDescriptor& d) { manager_.ReadMemoryAccess(root, d); });
        EXPECT_EQ(descriptor.accessWidths, row.widths) << row.name;
        EXPECT_EQ(descriptor.size, row.size) << row.name;
        EXPECT_EQ(descriptor.qualifier, row.qualifier) << row.name;
        EXPECT_EQ(descriptor.byteMode, row.byteMode) << row.name;
    }
}

TEST_F(JobReaders, DataSizesAndProgramCounterWidths)
{
    Held<IProperty> root = NewJob("Breakpoint");
    // Absence and bad input differ for the data size: absent means 8, but an unknown text or a
    // non-text property means 0. For the program counter width both give 0.
    EXPECT_EQ(manager_.PropertyGetDataSize(root.get()), 8u) << "absent";
    EXPECT_EQ(manager_.PropertyGetPcBits(root.get()), 0u) << "absent";
    IProperty* dataSize = AddText(root.get(), "Data Size", "512 Bit");
    IProperty* pcSize = AddText(root.get(), "PC Size", "16 Bit");
    EXPECT_EQ(manager_.PropertyGetDataSize(root.get()), 512u);
    EXPECT_EQ(manager_.PropertyGetPcBits(root.get()), 16u);
    // The same properties are changed in place, so a second read must return the new result and
    // not the earlier 512 and 16. "64 Bit" is a valid data size in the memory access table, but
    // not a valid program counter width.
    SetText(dataSize, "9 Bit");
    SetText(pcSize, "64 Bit");
    EXPECT_EQ(manager_.PropertyGetDataSize(root.get()), 0u);
    EXPECT_EQ(manager_.PropertyGetPcBits(root.get()), 0u);

    Held<IProperty> other = NewJob("Breakpoint");
    AddInteger(other.get(), "Data Size", 32);
    EXPECT_EQ(manager_.PropertyGetDataSize(other.get()), 0u) << "not a text";
}

TEST_F(JobReaders, DataComparedWhenWithDataIsYes)
{
    const struct {
        const char* name;
        Build build;
        bool withData;
        std::uint64_t value;
        std::uint64_t mask;
    } cases[] = {
        {"no data", [](IProperty* r, int) { AddText(r, "With Data", "No"); }, false, 0, 0},
        {"no data mask",
         [](IProperty* r, int) {
             AddText(r, "With Data", "Yes");
             AddInteger(r, "Data Value", 5);
         },
         true, 5, 0},
        {"a data mask, complemented",
         [](IProperty* r, int) {
             // The descriptor holds the complement of the property's mask over 64 bits: 0xFF
             // becomes 0xFFFFFFFFFFFFFF00. Without a mask property the field is 0, not the
             // complement of 0.
             AddText(r, "With Data", "Yes");
             AddInteger(r, "Data Value", 0x1234);
             AddInteger(r, "Data Mask", 0xFF);
         },
         true, 0x1234, ~std::uint64_t{0xFF}},
    };
    for (const auto& row : cases) {
        bool answer = false;
        const JobDescriptor descriptor = Read(row.build, [&](IProperty* root, JobDescriptor& d) {
            // The return value is kept apart from the descriptor so that both can be checked, as
            // they must agree on whether data is compared.
            answer = manager_.ReadWithData(root, d);
        });
        EXPECT_EQ(answer, row.withData) << row.name;
        EXPECT_EQ(descriptor.withData, row.withData) << row.name;
        EXPECT_EQ(descriptor.dataValue, row.value) << row.name;
        EXPECT_EQ(descriptor.dataMask, row.mask) << row.name;
    }
}

TEST_F(JobReaders, ContextMatchesAndLocationPairs)
{
    const JobDescriptor matched = Read(
        [](IProperty* r, int) {
            AddBoolean(r, "VMID", true);
            AddInteger(r, "VMID Reference Value", 7);
            AddBoolean(r, "Processor Mode", true);
            // The two modes that are true give 0x24, one bit each, and the clear guest mode adds
            // none.
            AddBoolean(r, "Root User", true);
            AddBoolean(r, "Secure Supervisor", true);
            AddBoolean(r, "Guest User", false);
            AddBoolean(r, "Debug Context", true);
            AddInteger(r, "Reference Value", 0x55);
            AddInteger(r, "Reference Mask", 0xF0);
            AddLocation(r, "First Location", 0x10);
            AddLocation(r, "Second Location", 0x20);
        },
        [&](IProperty* root, JobDescriptor& d) {
            // Set beforehand so that the later check for false shows the field was actively
            // cleared, not merely left at its default.
            d.locationPair = true;
            manager_.PropertyGetContext(root, d);
            manager_.PropertyGetLocationPair(root, d);
        });
    EXPECT_TRUE(matched.vmidMatch);
    EXPECT_EQ(matched.vmidReference, 7u);
    EXPECT_TRUE(matched.processorModeMatch);
    EXPECT_EQ(matched.processorModes, 0x24u);
    EXPECT_TRUE(matched.debugContextMatch);
    EXPECT_EQ(matched.contextReferenceValue, 0x55u);
    EXPECT_EQ(matched.contextReferenceMask, 0xF0u);
    EXPECT_FALSE(matched.locationPair);
    EXPECT_EQ(matched.startAddress, 0x10u);
    EXPECT_EQ(matched.endAddress, 0x20u);

    const JobDescriptor cleared = Read([](IProperty* r, int) { AddBoolean(r, "VMID", false); },
                                       [&](IProperty* root, JobDescriptor& d) {
                                           // All three flags start true, while the job has only a
                                           // clear VMID boolean. The reader has to reset the flags
                                           // for the two absent properties too, or a reused
                                           // descriptor would keep matches from an earlier job.
                                           d.vmidMatch = d.processorModeMatch = d.debugContextMatch = true;
                                           manager_.PropertyGetContext(root, d);
                                       });
    EXPECT_FALSE(cleared.vmidMatch || cleared.processorModeMatch || cleared.debugContextMatch);
}

}  // namespace
