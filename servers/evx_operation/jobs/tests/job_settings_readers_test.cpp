// The settings readers: what each reads of a job tree into lumen's job
// descriptor, what a missing or odd setting yields, and the counter values
// carried back into the tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "evx_jobs_fixture.h"

namespace {

using namespace EvxJobsTesting;
using namespace OperationSharedTesting;
using Qx::Kel::Lumen::JobDescriptor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Codes = std::vector<std::uint32_t>;
// Adds what a case needs below the job's root.
using Build = std::function<void(IProperty* root)>;

class JobSettingsReaders : public InterfaceTest {};

TEST_F(JobSettingsReaders, ValueReadersAndWhatAMissingSettingYields)
{
    const struct {
        const char* what;
        Build build;
        std::function<std::uint64_t(JobManagerInterface&, IProperty*)> read;
        std::uint64_t expected;
    } rows[] = {
        {"data value", [](IProperty* root) { AddInteger(root, "Data Value", 0x1234); },
         [](auto& jobs, auto* root) { return jobs.PropertyGetDataValue(root); }, 0x1234},
        {"data mask, complemented", [](IProperty* root) { AddInteger(root, "Data Mask", 0xFF); },
         [](auto& jobs, auto* root) { return jobs.PropertyGetDataMask(root); }, ~std::uint64_t{0xFF}},
        {"no data mask is 0, not all ones", [](IProperty*) {},
         [](auto& jobs, auto* root) { return jobs.PropertyGetDataMask(root); }, 0},
        {"a cycle count keeps its low 32 bits", [](IProperty* root) { AddInteger(root, "Cycle Count", 0x100000007); },
         [](auto& jobs, auto* root) { return jobs.PropertyGetCycleCount(root); }, 7},
        {"a skip count that is no integer", [](IProperty* root) { AddText(root, "Skip Count", "4"); },
         [](auto& jobs, auto* root) { return jobs.PropertyGetSkipCount(root); }, 0},
        {"PC size 16", [](IProperty* root) { AddText(root, "PC Size", "16 Bit"); },
         [](auto& jobs, auto* root) { return jobs.PropertyGetPcSize(root); }, 16},
        {"PC size of another text", [](IProperty* root) { AddText(root, "PC Size", "8 Bit"); },
         [](auto& jobs, auto* root) { return jobs.PropertyGetPcSize(root); }, 0},
        {"no PC size", [](IProperty*) {}, [](auto& jobs, auto* root) { return jobs.PropertyGetPcSize(root); }, 0},
        {"data size 64", [](IProperty* root) { AddText(root, "Data Size", "64 Bit"); },
         [](auto& jobs, auto* root) { return jobs.PropertyGetDataSize(root); }, 64},
        {"no data size is 8", [](IProperty*) {},
         [](auto& jobs, auto* root) { return jobs.PropertyGetDataSize(root); }, 8},
        {"a data size the table does not list", [](IProperty* root) { AddText(root, "Data Size", "128 Bit"); },
         [](auto& jobs, auto* root) { return jobs.PropertyGetDataSize(root); }, 0},
        {"a data size that is no text", [](IProperty* root) { AddInteger(root, "Data Size", 16); },
         [](auto& jobs, auto* root) { return jobs.PropertyGetDataSize(root); }, 0},
        {"a 64-bit location", [](IProperty* root) { AddLocation(root, "Location", 0x123456789); },
         [](auto& jobs, auto* root) { return jobs.PropertyGetLocation(root, "Location", 0); }, 0x123456789},
        {"a 32-bit location", [](IProperty* root) {
             EvxPropertyKitTesting::AddChild(root, TargetOperations::LocationProperty::Construct(
                                                       TargetOperations::NameAndDescription("Location", ""), 0x2000));
         },
         [](auto& jobs, auto* root) { return jobs.PropertyGetLocation(root, "Location", 0); }, 0x2000},
        {"no location", [](IProperty*) {},
         [](auto& jobs, auto* root) { return jobs.PropertyGetLocation(root, "Location", 0); }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Held<IProperty> root = NewJob("Breakpoint");
        IProperty* settings = AddNode(root.get(), "Settings");
        row.build(settings);
        EXPECT_EQ(row.read(*jobs_, root.get()), row.expected) << "found below the root";
    }
}

TEST_F(JobSettingsReaders, Actions)
{
    const struct {
        const char* what;
        Build build;
        Codes actions;
        Codes pins;
        Codes pinValues;
    } rows[] = {
        {"no action setting halts", [](IProperty*) {}, {21}, {}, {}},
        {"Drive EMU1 by its text", [](IProperty* root) {
             AddText(root, "Action Type", "Drive EMU1");
             AddBoolean(root, "Halt CPU", false);
             AddBoolean(root, "Drive EMU Pin", false);
             AddBoolean(root, "RTOS Interrupt", false);
         },
         {22}, {58}, {0}},
        {"Drive EMU0 by its text", [](IProperty* root) { AddText(root, "Action Type", "Drive EMU0"); }, {22}, {57}, {0}},
        {"Drive EMU Pin names its pin", [](IProperty* root) {
             AddText(AddText(root, "Action Type", "Drive EMU Pin"), "EMU Pin Number", "EMU1");
         },
         {22}, {1}, {0}},
        {"a drive-pin action without a known pin", [](IProperty* root) {
             AddText(AddText(root, "Action Type", "Drive EMU Pin"), "EMU Pin Number", "EMU7");
         },
         {22}, {}, {}},
        {"Emit ITM Packet", [](IProperty* root) { AddText(root, "Action Type", "Emit ITM Packet"); }, {32}, {}, {}},
        {"Generate Interrupt of the setting Action", [](IProperty* root) { AddText(root, "Action", "Generate Interrupt"); },
         {25}, {}, {}},
        {"the booleans in order", [](IProperty* root) {
             IProperty* setting = AddText(root, "Action Type", "Combined");
             AddBoolean(root, "Halt CPU", true);
             AddBoolean(root, "Drive EMU Pin", true);
             AddText(setting, "EMU Pin Number", "EMU0");
             AddBoolean(root, "RTOS Interrupt", true);
         },
         {21, 22, 25}, {0}, {0}},
        {"an unknown text adds nothing", [](IProperty* root) { AddText(root, "Action Type", "Blink"); }, {}, {}, {}},
        {"an action setting that is no text adds nothing", [](IProperty* root) { AddInteger(root, "Action Type", 21); },
         {}, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const JobDescriptor descriptor =
            Read(row.build, [&](IProperty* root, JobDescriptor& d) { jobs_->PropertyGetActions(root, d); });
        EXPECT_EQ(descriptor.actions, row.actions);
        EXPECT_EQ(descriptor.pins, row.pins);
        EXPECT_EQ(descriptor.pinValues, row.pinValues);
    }
}

TEST_F(JobSettingsReaders, LocationRanges)
{
    const int database = JobKindsDatabase();
    const auto macroblock = [](IProperty* root) {
        AddInteger(root, "MB ID X Index", 3);
        AddInteger(root, "MB ID Y Index", 5);
        AddInteger(root, "Thread ID", 2);
    };
    const struct {
        const char* what;
        Build build;
        std::uint64_t start;
        std::uint64_t end;
        std::uint32_t qualifier;
        std::uint32_t locationKind;
        std::uint32_t compareMode;
    } rows[] = {
        {"a range", [](IProperty* root) {
             AddText(root, "Location Type", "Range");
             AddLocation(root, "Start Location", 0x1000);
             AddLocation(root, "End Location", 0x1FFF);
             AddText(root, "Compare Mode", "Greater than or equal");
         },
         0x1000, 0x1FFF, 0, 0, 5},
        {"a point", [](IProperty* root) {
             AddText(root, "Location Type", "Point");
             AddLocation(root, "Location", 0x2000);
             AddText(root, "Compare Mode", "Less than");
         },
         0x2000, 0x2000, 0, 0, 2},
        {"a compare mode that is no text", [](IProperty* root) {
             AddLocation(root, "Location", 0x2000);
             AddInteger(root, "Compare Mode", 5);
         },
         0x2000, 0x2000, 0, 0, 0},
        {"a point with the qualifier of its kind number", [database](IProperty* root) {
             AddLocation(root, "Location", 0x2000);
             AddFromDatabase(database, root, "Location Qualifier");
         },
         0x2000, 0x2000, 0x55, 0, 0},
        {"a macroblock", [macroblock](IProperty* root) {
             AddLocation(root, "Location", 0x2000);
             macroblock(root);
             AddInteger(root, "X index Mask", 0x1FF);
             AddInteger(root, "Y index Mask", 0x0FF);
         },
         0x80A03, 0x80A03, 0x1FF00FF, 4, 0},
        {"a macroblock without its X mask", [macroblock](IProperty* root) {
             macroblock(root);
             AddInteger(root, "Y index Mask", 0x0FF);
         },
         0x80A03, 0x80A03, 0x0FF, 4, 0},
        {"a macroblock whose Y mask is no integer", [macroblock](IProperty* root) {
             macroblock(root);
             AddInteger(root, "X index Mask", 0x1FF);
             AddText(root, "Y index Mask", "0xFF");
         },
         0x80A03, 0x80A03, 0x1FF0000, 4, 0},
        {"a macroblock without a thread is a point", [](IProperty* root) {
             AddLocation(root, "Location", 0x2000);
             AddInteger(root, "MB ID X Index", 3);
             AddInteger(root, "MB ID Y Index", 5);
         },
         0x2000, 0x2000, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const JobDescriptor descriptor =
            Read(row.build, [&](IProperty* root, JobDescriptor& d) { jobs_->PropertyGetLocationRange(root, d); });
        EXPECT_EQ(descriptor.startAddress, row.start);
        EXPECT_EQ(descriptor.endAddress, row.end);
        EXPECT_EQ(descriptor.locationQualifier, row.qualifier);
        EXPECT_EQ(descriptor.locationKind, row.locationKind);
        EXPECT_EQ(descriptor.compareMode, row.compareMode);
    }
}

TEST_F(JobSettingsReaders, MemoryAccess)
{
    const struct {
        const char* what;
        Build build;
        std::uint32_t lanes;
        std::uint32_t dataSize;
        std::uint32_t locationKind;
        std::uint8_t byteMode;
    } rows[] = {
        {"16-bit data on the 8-bit lane gains the 32-bit one", [](IProperty* root) {
             AddText(root, "Data Size", "16 Bit");
             AddBoolean(root, "8 Bit", true);
             AddText(root, "Memory", "Read");
         },
         5, 16, 1, 0},
        {"32-bit data on the 16-bit lane gains the 64-bit one", [](IProperty* root) {
             AddText(root, "Data Size", "32 Bit");
             AddBoolean(root, "16 Bit", true);
             AddText(root, "Memory", "Any");
             AddText(root, "Memory Mode", "Byte Mode");
         },
         10, 32, 2, 1},
        {"no lane and no access width: width 8, data size kept", [](IProperty* root) {
             AddText(root, "Data Size", "32 Bit");
             AddText(root, "Memory", "Write");
         },
         8, 32, 0, 0},
        {"an access width replaces the data size", [](IProperty* root) {
             AddText(root, "Data Size", "32 Bit");
             AddText(root, "Access Width", "16 Bit");
         },
         16, 16, 0, 0},
        {"64-bit data without the 64-bit lane gains lane 16", [](IProperty* root) {
             AddText(root, "Data Size", "64 Bit");
             AddBoolean(root, "32 Bit", true);
         },
         4 | 16, 64, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const JobDescriptor descriptor =
            Read(row.build, [&](IProperty* root, JobDescriptor& d) { jobs_->PropertyGetMemoryAccess(root, d); });
        EXPECT_EQ(descriptor.accessWidth, row.lanes);
        EXPECT_EQ(descriptor.dataSize, row.dataSize);
        EXPECT_EQ(descriptor.locationKind, row.locationKind);
        EXPECT_EQ(descriptor.byteMode, row.byteMode);
    }
}

TEST_F(JobSettingsReaders, AccessWidthMask)
{
    const struct {
        const char* what;
        Build build;
        std::uint32_t mask;
    } rows[] = {
        {"16 and 64 bit ticked", [](IProperty* root) {
             AddBoolean(root, "8 Bit", false);
             AddBoolean(root, "16 Bit", true);
             AddBoolean(root, "64 Bit", true);
             AddText(root, "Access Width", "8 Bit");
         },
         0xA},
        {"none ticked, an access width of 32 bit", [](IProperty* root) {
             AddBoolean(root, "16 Bit", false);
             AddText(root, "Access Width", "32 Bit");
         },
         0x80000020},
        {"no access-width property at all", [](IProperty*) {}, 0x80000008},
        {"an access width of another text", [](IProperty* root) { AddText(root, "Access Width", "12 Bit"); },
         0x80000000},
        {"a lane named like one that is no boolean", [](IProperty* root) { AddText(root, "8 Bit", "true"); },
         0x80000008},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Held<IProperty> root = NewJob("Watchpoint");
        row.build(root.get());
        EXPECT_EQ(jobs_->GetAccessWidthMask(root.get()), row.mask);
    }
}

TEST_F(JobSettingsReaders, DataQualifierAndCounts)
{
    const struct {
        const char* what;
        Build build;
        bool withData;
        std::uint64_t dataValue;
        std::uint64_t dataMask;
        std::uint32_t count;
        std::uint8_t inCycles;
    } rows[] = {
        {"with data, a skip count", [](IProperty* root) {
             AddText(root, "With Data", "Yes");
             AddInteger(root, "Data Value", 0x42);
             AddInteger(root, "Data Mask", 0xF);
             AddInteger(root, "Skip Count", 4);
             AddInteger(root, "Cycle Count", 1000);
         },
         true, 0x42, ~std::uint64_t{0xF}, 5, 0},
        {"with data but no mask, cycles", [](IProperty* root) {
             AddText(root, "With Data", "Yes");
             AddInteger(root, "Skip Count", 0);
             AddInteger(root, "Cycle Count", 1000);
         },
         true, 0, 0, 1000, 1},
        {"without data, no counts", [](IProperty* root) {
             AddText(root, "With Data", "No");
             AddInteger(root, "Data Value", 0x42);
         },
         false, 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        bool withData = false;
        const JobDescriptor descriptor = Read(row.build, [&](IProperty* root, JobDescriptor& d) {
            withData = jobs_->PropertyGetDataQualifier(root, d);
            jobs_->SetCountSelection(root, d);
        });
        EXPECT_EQ(withData, row.withData);
        EXPECT_EQ(descriptor.dataValue, row.dataValue);
        EXPECT_EQ(descriptor.dataMask, row.dataMask);
        EXPECT_EQ(descriptor.countValue, row.count);
        EXPECT_EQ(descriptor.countInCycles, row.inCycles);
    }
}

class CounterUpdate : public InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        root_ = NewJob("Count Event");
        IProperty* counter = AddNode(root_.get(), "Counter");
        count_ = AddInteger(counter, "Current Count", 3);
        overflow_ = AddBoolean(counter, "Overflow", false);
        LumenTest_SetCounter(7, 1234, true);
        LumenTest_ClearCallLog();
    }

    void TearDown() override
    {
        root_ = nullptr;
        InterfaceTest::TearDown();
    }

    std::uint64_t Count() const { return Held<TargetOperations::IIntegerProperty>(CastIInteger(count_))->GetValue(); }
    bool Overflow() const { return Held<TargetOperations::IBooleanProperty>(CastIBoolean(overflow_))->GetValue(); }

    Held<IProperty> root_;
    IProperty* count_ = nullptr;
    IProperty* overflow_ = nullptr;
};

TEST_F(CounterUpdate, TheJobsCountAndOverflowGoIntoTheTree)
{
    const char* error = "untouched";
    jobs_->UpdateCounter(7, root_.get(), &error);
    EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("GetCounterValue(7)"));
    EXPECT_EQ(Count(), 1234u);
    EXPECT_TRUE(Overflow());
    EXPECT_STREQ(error, "untouched") << "a success leaves the error out alone";
}

TEST_F(CounterUpdate, WithoutCurrentCountNothingIsAsked)
{
    Held<IProperty> other = NewJob("Breakpoint");
    AddBoolean(other.get(), "Overflow", false);
    jobs_->UpdateCounter(7, other.get(), nullptr);
    jobs_->UpdateCounter(7, nullptr, nullptr);
    EXPECT_THAT(LumenTesting::CallLog(), IsEmpty());
}

TEST_F(CounterUpdate, AFailureLeavesThePropertiesAndReportsTheText)
{
    QxTesting::TraceLogCapture log;
    LumenTest_Fail("GetCounterValue", LumenTesting::kLumenError, "no counter");
    const char* error = nullptr;
    jobs_->UpdateCounter(7, root_.get(), &error);
    EXPECT_STREQ(error, "no counter");
    EXPECT_EQ(jobs_->GetLastError(), "no counter");
    EXPECT_EQ(Count(), 3u);
    EXPECT_FALSE(Overflow());
    EXPECT_THAT(ErrorTexts(log), ElementsAre("EVXOperationServer: Exception in calling GetCounterValue(): no counter"));
}

TEST_F(CounterUpdate, AStringOverflowIsLeftAlone)
{
    Held<IProperty> other = NewJob("Count Event");
    IProperty* count = AddInteger(other.get(), "Current Count", 0);
    AddText(other.get(), "Overflow", "no overflow");
    jobs_->UpdateCounter(7, other.get(), nullptr);
    EXPECT_EQ(Held<TargetOperations::IIntegerProperty>(CastIInteger(count))->GetValue(), 1234u);
    EXPECT_STREQ(EvxTrace::GetStringProperty(other.get(), "Overflow"), "no overflow");
}

}  // namespace
