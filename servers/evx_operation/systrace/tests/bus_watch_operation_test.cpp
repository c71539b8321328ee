// The bus-traffic monitors: the module layout a database gives, the words an
// enable works out from the job tree and writes (in order, at page 1), the
// disable, one job per module across objects, the failures, and the
// published use case that the settings file holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bus_watch_operation.h"
#include "monitor_fixture.h"
#include "property_tree_helpers.h"
#include "sub_operation_factory.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using MonitorTesting::Part;
using MonitorTesting::Write;
using MonitorTesting::Writes;
using PropertyParts::Address;
using PropertyParts::Flag;
using PropertyParts::Number;
using PropertyParts::Text;
using ReferenceCounting::Held;
using TargetOperations::BusWatchOperation;
using TargetOperations::IProperty;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kParts = "bus_watch_parts.xml";

// The parts' layout: module 0 at 0x1000, the words written at their offsets
// from it.
struct BusWatchParts {
    static constexpr const char* kDatabase = kParts;
    static constexpr std::uint32_t kBase = 0x1000;
};

class BusWatchOperationTest : public MonitorTesting::MonitorTest<BusWatchOperation, BusWatchParts> {
protected:
    Held<BusWatchOperation> Make(const char* file = kParts, TargetOperations::OperationServer* server = nullptr)
    {
        Held<BusWatchOperation> made(new BusWatchOperation(server != nullptr ? server : server_));
        made->SetModuleId(TargetOperations::kBusWatchModuleCode);
        made->InitFromPropertyDatabase(Database(file));
        made->AttachAdapter(&target_);
        return made;
    }

    // Enables the operation over a tree of the parts; the job's handle, -1
    // when the enable answered false.
    std::int32_t Enable(BusWatchOperation& operation, std::vector<Part> parts, std::string* error = nullptr)
    {
        const Held<TargetOperations::IProperty> tree = Tree(std::move(parts));
        operation.SetRootProperty(tree.get());
        std::string text;
        std::int32_t job = -1;
        const bool enabled = operation.ProgramJob(true, nullptr, text, job);
        if (error != nullptr) {
            *error = text;
        }
        EXPECT_EQ(enabled, job >= 0);
        return enabled ? job : -1;
    }

    static bool Disable(BusWatchOperation& operation, std::int32_t job)
    {
        std::string error;
        return operation.ProgramJob(false, nullptr, error, job);
    }

    // The value written to the register at that offset of module 0; 0xDEAD
    // when none was.
    static std::uint32_t WrittenAt(std::uint32_t offset)
    {
        for (const Write& write : Written()) {
            if (write.first == offset) {
                return write.second;
            }
        }
        return 0xDEAD;
    }
};

TEST_F(BusWatchOperationTest, TheLayoutComesFromTheDatabase)
{
    const struct {
        const char* file;
        std::vector<std::uint32_t> bases;
        std::vector<std::uint32_t> factors;
        std::vector<std::uint32_t> sids;
    } rows[] = {
        // "0^100" from 0x1000 by 0x200: three modules, none appended.
        {kParts, {0x1000, 0x1200, 0x1300}, {5, 6}, {7, 8}},
        // No "Offset Setting": a fixed interval; the default factors, 3
        // from module 16 on.
        {"bus_watch_many.xml",
         {0x2000, 0x2100, 0x2200, 0x2300, 0x2400, 0x2500, 0x2600, 0x2700, 0x2800, 0x2900, 0x2A00,
          0x2B00, 0x2C00, 0x2D00, 0x2E00, 0x2F00, 0x3000, 0x3100, 0x3200, 0x3300, 0x3400},
         {2, 2, 2, 2, 3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const Held<BusWatchOperation> operation = Make(row.file);
        EXPECT_THAT(operation->ModuleBases(), ElementsAreArray(row.bases));
        EXPECT_THAT(operation->DivideFactors(), ElementsAreArray(row.factors));
        EXPECT_THAT(operation->SidValues(), ElementsAreArray(row.sids));
    }
    EXPECT_EQ(BusWatchOperation::s_moduleOwners, std::vector<std::int32_t>(21, -1))
        << "one table, as long as the largest layout";
    EXPECT_EQ(Make()->GetRegisterName(0x1344), "Destination Address Reg");
    EXPECT_EQ(Make()->GetRegisterName(0x1300), "Unknown register");
}

TEST_F(BusWatchOperationTest, TheQualifierFollowsTheModeAndFilters)
{
    const Part filterWithCodes("filter A", {Part("mask 1"), Part("code 3")});
    const struct {
        const char* what;
        std::vector<Part> parts;
        std::uint32_t qualifier;
    } rows[] = {
        {"no mode, no filter", {}, 0x00FFF000},
        {"mode 0, no filter", {Part("mode 0")}, 0x00F0F030},
        {"mode 1, no filter", {Part("mode 1")}, 0x000FFF00},
        {"mode 3, no filter", {Part("mode 3")}, 0x00FFF000},
        {"bits 27 and 24, 26 clear", {Part("qualifier 27"), Part("qualifier 26", Flag(false)), Part("qualifier 24")},
         0x09FFF000},
        // A: c 2, t 3; B: c 3, t 1; C: no children.
        {"mode 2, three filters",
         {Part("mode 2"), filterWithCodes, Part("filter B", {Part("mask 0"), Part("mask 1"), Part("code 1")}),
          Part("filter C")},
         0x00F03207},
        // The second mask child is ticked: not cleared.
        {"mode 1, filter A",
         {Part("mode 1"), Part("filter A", {Part("mask 2"), Part("mask 1", Flag(true)), Part("code 1")})},
         0x004FFF40},
        {"mode 0, filter B bare", {Part("mode 0"), Part("filter B")}, 0x00F00F30},
        // c 1, t 2 replace bits 20-23 and 6-7.
        {"mode 3, event-trace filter",
         {Part("mode 3"), Part("event trace filter", {Part("mask 0"), Part("mask 2", Flag(true)), Part("code 2")})},
         0x001FF080},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ForgetWrites();
        const Held<BusWatchOperation> operation = Make();
        std::vector<Part> parts = row.parts;
        parts.insert(parts.begin(), Part("module 0"));
        EXPECT_GE(Enable(*operation, parts), 0);
        EXPECT_EQ(WrittenAt(0x04), row.qualifier);
    }
}

TEST_F(BusWatchOperationTest, EventKindsGiveControlPriorityAndPacing)
{
    const struct {
        const char* what;
        std::vector<Part> parts;
        std::uint32_t control;
        std::uint32_t priority;
        std::uint32_t pacing;
    } rows[] = {
        {"0x100 at level 2", {Part("events", {Part("event 0x0100", {Part("priority 2")})})}, 0x100, 0x2000, 0},
        {"the other group: paced at level 5",
         {Part("other events", {Part("paced", {Part("priority 5")}), Part("pacing", Number(20))})}, 0x1000, 5, 20},
        {"0x200 at 1, 0x400 at 3, bit 14",
         {Part("events",
               {Part("event 0x0200", {Part("priority 1")}), Part("event 0x0400", {Part("priority 3")}),
                Part("control 14")})},
         0x4600, 0xC8, 0},
        {"mode 0 adds 0x6100", {Part("mode 0"), Part("events", {Part("event 0x0800"), Part("control 13")})}, 0x6900,
         0, 0},
        {"a kind not ticked", {Part("events", {Part("event 0x0100", Flag(false), {Part("priority 2")})})}, 0, 0, 0},
        {"the first group wins",
         {Part("events", {Part("event 0x0200")}), Part("other events", {Part("event 0x0100")})}, 0x200, 0, 0},
        {"address filter bits", {Part("address filter", {Part("address control 15"),
                                                          Part("address control high", Number(3))})},
         0x38000, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ForgetWrites();
        const Held<BusWatchOperation> operation = Make();
        std::vector<Part> parts = row.parts;
        parts.insert(parts.begin(), Part("module 0"));
        EXPECT_GE(Enable(*operation, parts), 0);
        EXPECT_EQ(WrittenAt(0x08), row.control);
        EXPECT_EQ(WrittenAt(0x48), row.priority);
        EXPECT_EQ(WrittenAt(0x3C), row.pacing);
    }
}

TEST_F(BusWatchOperationTest, TheWindowMastersAndAddressRange)
{
    const struct {
        const char* what;
        std::vector<Part> parts;
        std::uint32_t window;
    } windows[] = {
        {"the value", {Part("sliding window", Number(50))}, 50},
        {"mode 2 paced, pacing 0",
         {Part("mode 2"), Part("sliding window", Number(50)), Part("events", {Part("paced")})},
         0xFFFF},
        {"mode 2 paced, pacing 20",
         {Part("mode 2"), Part("events", {Part("paced"), Part("pacing", Number(20))})}, 120},
        {"mode 2 not paced", {Part("mode 2"), Part("sliding window", Number(50))}, 50},
        {"mode 3 without 0x6100", {Part("mode 3"), Part("sliding window", Number(50))}, 0},
    };
    for (const auto& row : windows) {
        SCOPED_TRACE(row.what);
        ForgetWrites();
        std::vector<Part> parts = row.parts;
        parts.insert(parts.begin(), Part("module 0"));
        EXPECT_GE(Enable(*Make(), parts), 0);
        EXPECT_EQ(WrittenAt(0x0C), row.window);
    }

    ForgetWrites();
    EXPECT_GE(Enable(*Make(), {Part("module 0"),
                               Part("masters 0", {Part("master 0"), Part("master 33"), Part("master 127")}),
                               Part("address filter", {Part("start address", Address(0x8000)),
                                                       Part("end address", Address(0x8FFC))}),
                               Part("address mask 38"), Part("address mask 5")}),
              0);
    const std::vector<std::uint32_t> masters = {WrittenAt(0x10), WrittenAt(0x14), WrittenAt(0x18), WrittenAt(0x1C),
                                                WrittenAt(0x20), WrittenAt(0x24), WrittenAt(0x28), WrittenAt(0x2C)};
    EXPECT_THAT(masters, ElementsAre(1, 2, 0, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF))
        << "threshold 1 takes every master without its selection";
    EXPECT_EQ(WrittenAt(0x34), 0x8000u);
    EXPECT_EQ(WrittenAt(0x30), 0x8FFCu);
    EXPECT_EQ(WrittenAt(0x40), 5u) << "the lowest mask present";

    ForgetWrites();
    EXPECT_GE(Enable(*Make(), {Part("module 0"), Part("masters 1"),
                               Part("address filter", Flag(false), {Part("start address", Address(0x8000))})}),
              0);
    EXPECT_EQ(WrittenAt(0x20), 0u) << "a selection without masters";
    EXPECT_EQ(WrittenAt(0x34), 0u) << "the filter is off";
}

TEST_F(BusWatchOperationTest, EnableAndDisableWriteTheirSequencesAtPage1)
{
    const Held<BusWatchOperation> operation = Make();
    const std::int32_t job = Enable(*operation, {Part("module 1"), Part("events", {Part("event 0x0100")})});
    ASSERT_GE(job, 0);
    const std::uint32_t base = 0x200;
    Writes expected = {{base + 0x4C, 1}, {base + 0x04, 0x00FFF000}, {base + 0x08, 0x100}, {base + 0x0C, 0}};
    for (std::uint32_t word = 0; word < 4; ++word) {
        expected.emplace_back(base + 0x10 + 4 * word, 0);
    }
    for (std::uint32_t word = 0; word < 4; ++word) {
        expected.emplace_back(base + 0x20 + 4 * word, 0xFFFFFFFF);
    }
    expected.insert(expected.end(), {{base + 0x30, 0}, {base + 0x34, 0}, {base + 0x3C, 0}, {base + 0x40, 0},
                                     {base + 0x48, 0}, {base + 0x44, 0x20000800}});
    EXPECT_EQ(Written(), expected);
    for (const std::string& line : EmuTgtLinkTesting::AccessLogLines(ModuleTesting::kProcessor)) {
        EXPECT_THAT(line, HasSubstr("page=1 ")) << line;
    }
    EXPECT_EQ(BusWatchOperation::s_moduleOwners[1], job);
    EXPECT_FALSE(operation->IsEnabled(TargetOperations::kBusWatchModuleCode)) << "never asked for by code";

    ForgetWrites();
    EXPECT_TRUE(Disable(*operation, job));
    expected = {{base + 0x04, 0x00FFFF00}};
    for (std::uint32_t word = 0; word < 4; ++word) {
        expected.emplace_back(base + 0x10 + 4 * word, 0);
        expected.emplace_back(base + 0x20 + 4 * word, 0);
    }
    expected.insert(expected.end(), {{base + 0x0C, 0}, {base + 0x4C, 0}, {base + 0x44, 0}});
    EXPECT_EQ(Written(), expected) << "control, range and priority stay";
    EXPECT_EQ(BusWatchOperation::s_moduleOwners[1], -1);
}

TEST_F(BusWatchOperationTest, AModuleServesOneJobAtATime)
{
    const Held<BusWatchOperation> first = Make();
    const Held<BusWatchOperation> second = Make();
    const std::int32_t job = Enable(*first, {Part("module 2")});
    ASSERT_GE(job, 0);
    ForgetWrites();
    EXPECT_EQ(Enable(*second, {Part("module 2")}), -1);
    EXPECT_THAT(Written(), IsEmpty());

    EXPECT_FALSE(Disable(*second, job + 100)) << "a handle no module holds";
    EXPECT_FALSE(Disable(*second, -1)) << "no job: not a free module's entry";
    EXPECT_THAT(Written(), IsEmpty());

    EXPECT_TRUE(Disable(*first, job));
    EXPECT_EQ(Enable(*second, {Part("module 2")}), job + 1);
}

TEST_F(BusWatchOperationTest, AFailedWriteIsLoggedAndKeepsTheEarlierOnes)
{
    const QxTesting::TraceLogCapture log;
    const struct {
        std::uint32_t offset;
        std::size_t before;
        const char* message;
    } rows[] = {
        {0x4C, 0, "BusWatchOperation: Claim write failed - Memory write failed"},
        {0x04, 1, "BusWatchOperation: Error 0: - Memory write failed"},
        {0x08, 2, "BusWatchOperation: Error 1: - Memory write failed"},
        {0x0C, 3, "BusWatchOperation: Error 2: - Memory write failed"},
        {0x18, 6, "BusWatchOperation: Error 3: - Memory write failed"},
        {0x2C, 11, "BusWatchOperation: Error 4: - Memory write failed"},
        {0x30, 12, "BusWatchOperation: Error 5: - Memory write failed"},
        {0x34, 13, "BusWatchOperation: Error 6: - Memory write failed"},
        {0x3C, 14, "BusWatchOperation: Error 7: - Memory write failed"},
        {0x40, 15, "BusWatchOperation: Error 8: - Memory write failed"},
        {0x48, 16, "BusWatchOperation: Error 9: - Memory write failed"},
        {0x44, 17, "BusWatchOperation: Error 10: - Memory write failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        ForgetWrites();
        FailWritesTo(row.offset);
        const std::uint32_t handle = TargetOperations::SubOperation::s_nextJobHandle;
        const Held<BusWatchOperation> operation = Make();
        EXPECT_EQ(Enable(*operation, {Part("module 0")}), -1);
        EXPECT_EQ(Written().size(), row.before);
        EXPECT_THAT(log.Lines(), Contains(HasSubstr(row.message)));
        EXPECT_EQ(TargetOperations::SubOperation::s_nextJobHandle, handle) << "no handle";
        EXPECT_EQ(BusWatchOperation::s_moduleOwners[0], -1);
        EXPECT_EQ(operation->ModuleIndex(), -1);
    }
    EXPECT_THAT(BusWatchUseCases(), IsEmpty());
}

TEST_F(BusWatchOperationTest, AFailedDisableWriteStillFreesTheModule)
{
    const QxTesting::TraceLogCapture log;
    const struct {
        std::uint32_t offset;
        std::size_t before;
        const char* message;
    } rows[] = {
        {0x04, 0, "BusWatchOperation: Disabled failed 0 - Memory write failed"},
        {0x14, 3, "BusWatchOperation: Disabled failed 1: - Memory write failed"},
        {0x24, 4, "BusWatchOperation: Disabled failed 2: - Memory write failed"},
        {0x0C, 9, "BusWatchOperation: Disabled failed3 - Memory write failed"},
        {0x4C, 10, "BusWatchOperation: Disabled failed4 - Memory write failed"},
        {0x44, 11, "BusWatchOperation: Disabled failed5 - Memory write failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        ForgetWrites();
        const Held<BusWatchOperation> operation = Make();
        const std::int32_t job = Enable(*operation, {Part("module 0")});
        ASSERT_GE(job, 0);
        ForgetWrites();
        FailWritesTo(row.offset);
        EXPECT_TRUE(Disable(*operation, job));
        EXPECT_EQ(Written().size(), row.before);
        EXPECT_THAT(log.Lines(), Contains(HasSubstr(row.message)));
        EXPECT_EQ(BusWatchOperation::s_moduleOwners[0], -1);
    }
    EXPECT_THAT(BusWatchUseCases(), IsEmpty());
}

TEST_F(BusWatchOperationTest, NoModuleSelectedIsAnErrorAndWritesNothing)
{
    // Twenty-one entries in the owner table, three modules in this layout.
    Make("bus_watch_many.xml");
    const Held<BusWatchOperation> operation = Make();
    const struct {
        const char* what;
        const char* database;
        std::vector<Part> parts;
    } rows[] = {
        {"no selection", kParts, {}},
        {"a module outside the layout", "bus_watch_many.xml", {Part("module 5")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Held<TargetOperations::IProperty> tree =
            PropertyParts::Build(Database(row.database), Part("root", row.parts));
        operation->SetRootProperty(tree.get());
        std::string error;
        std::int32_t job = -1;
        EXPECT_FALSE(operation->ProgramJob(true, nullptr, error, job));
        EXPECT_EQ(error, "BusWatchOperation: No bus watch module selected");
        EXPECT_EQ(job, -1);
    }
    EXPECT_THAT(Written(), IsEmpty());
}

TEST_F(BusWatchOperationTest, WithoutAUseCaseTheModuleIsReleasedAgain)
{
    // Without a server no configuration manager opens.
    Held<BusWatchOperation> operation(new BusWatchOperation(nullptr));
    operation->InitFromPropertyDatabase(Database(kParts));
    operation->AttachAdapter(&target_);
    const std::uint32_t handle = TargetOperations::SubOperation::s_nextJobHandle;
    std::string error;
    EXPECT_EQ(Enable(*operation, {Part("module 0")}, &error), -1);
    EXPECT_EQ(error, "BusWatchOperation: Failed to record use case");
    EXPECT_EQ(TargetOperations::SubOperation::s_nextJobHandle, handle);
    EXPECT_EQ(BusWatchOperation::s_moduleOwners[0], -1);
    const Writes written = Written();
    ASSERT_EQ(written.size(), 18u + 12u) << "programmed, then the disable writes";
    EXPECT_EQ(written.back(), (Write{0x44, 0}));
}

TEST_F(BusWatchOperationTest, ReleasingAnOperationStopsOnlyItsOwnModule)
{
    const Held<BusWatchOperation> keeper = Make();
    Held<BusWatchOperation> leaver = Make();
    const std::int32_t kept = Enable(*keeper, {Part("module 0")});
    ASSERT_GE(kept, 0);
    ASSERT_GE(Enable(*leaver, {Part("module 1")}), 0);
    ASSERT_EQ(BusWatchUseCases().size(), 2u);
    ForgetWrites();
    leaver.reset();
    for (const Write& write : Written()) {
        EXPECT_EQ(write.first & ~0xFFu, 0x200u) << "module 1's block only";
    }
    EXPECT_EQ(Written().size(), 12u);
    EXPECT_EQ(BusWatchOperation::s_moduleOwners[0], kept);
    const std::vector<BWUsecaseInfo> published = BusWatchUseCases();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].GetJobId(), kept);
}

TEST_F(BusWatchOperationTest, TheUseCaseIsPublishedAndRemoved)
{
    const Held<BusWatchOperation> operation = Make();
    const std::int32_t job = Enable(*operation, {Part("module 1", Text("BW_EMIF")), Part("mode 2"),
                                                 Part("sliding window", Number(40)), Part("cr", Number(9)),
                                                 Part("do 0"), Part("do 6", Flag(false)), Part("trace mode")});
    ASSERT_GE(job, 0);
    std::vector<BWUsecaseInfo> published = BusWatchUseCases();
    ASSERT_EQ(published.size(), 1u);
    const BWUsecaseInfo& info = published[0];
    EXPECT_STREQ(info.GetName(), "BW_EMIF");
    EXPECT_EQ(info.GetId(), 8) << "the module's source id";
    EXPECT_EQ(info.GetJobId(), job);
    EXPECT_EQ(info.GetSw(), 40);
    EXPECT_EQ(info.GetCr(), 9);
    EXPECT_EQ(info.GetDf(), 6);
    EXPECT_EQ(info.GetMode(), 2);
    EXPECT_EQ(info.GetDoMask(), 0x81u) << "bit 0 on, bits 1 to 6 from their booleans, bit 7 as it was";

    // Module 2 is beyond both lists: its own index and divide factor 3; mode 3
    // publishes mode 0.
    const Held<BusWatchOperation> other = Make();
    ASSERT_GE(Enable(*other, {Part("module 2"), Part("mode 3")}), 0);
    published = BusWatchUseCases();
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1].GetId(), 2);
    EXPECT_EQ(published[1].GetDf(), 3);
    EXPECT_EQ(published[1].GetMode(), 0);

    EXPECT_TRUE(Disable(*operation, job));
    published = BusWatchUseCases();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_STREQ(published[0].GetName(), "BW_SRAM");
}

TEST_F(BusWatchOperationTest, TheFirstObjectWhileNoModuleIsHeldClearsTheUseCases)
{
    // A use case an earlier session left in the settings file.
    ReadPublished([](Qx::Kel::Trace::SystraceDeviceConfigManager& manager) {
        BWUsecaseRecord* record = manager.GetBusWatchUsecases();
        BWUsecaseInfo* info = record->GetTemplate();
        info->SetName("BW_OLD");
        record->Add(info);
        manager.SaveLiveConfiguration();
    });
    ASSERT_EQ(BusWatchUseCases().size(), 1u);
    const Held<BusWatchOperation> operation = Make();
    EXPECT_THAT(BusWatchUseCases(), IsEmpty());
    ASSERT_GE(Enable(*operation, {Part("module 0")}), 0);
    Make();
    EXPECT_EQ(BusWatchUseCases().size(), 1u) << "a module is held";
}

TEST_F(BusWatchOperationTest, ATreeNamingAnotherJobsModuleFlagsTheUsageModesOtherChildren)
{
    const Held<BusWatchOperation> holder = Make();
    ASSERT_GE(Enable(*holder, {Part("module 0")}), 0);

    // The installed tree: its usage mode shows the module choice, which
    // shows the module's selection.
    const char* file = "EVX_PropertyBusWatch.xml";
    const int database = Database(file);
    const Held<BusWatchOperation> operation = Make(file);
    Held<TargetOperations::IProperty> tree(GetRootProperty(database));
    ASSERT_NE(tree, nullptr);
    tree->AddRef();
    IProperty* choice = EvxTrace::FindProperty(tree.get(), "Bus Watch Module");
    const auto choose = [&](const char* module) {
        ASSERT_TRUE(Held<TargetOperations::IStringProperty>(CastIString(choice))->SetValue(module));
        UpdateSubProperties(database, choice);
    };
    choose("Module 1");
    operation->SetRootProperty(tree.get());
    std::string error;
    std::int32_t job = -1;
    ASSERT_TRUE(operation->ProgramJob(true, nullptr, error, job));

    const auto flagOfChoice = [&](bool held) {
        choose("Module 0");
        dynamic_cast<TargetOperations::Property*>(choice)->SetFlag(false);
        Held<TargetOperations::IProperty> host(TargetOperations::CloneTree(tree.get()));
        if (!held) {
            ASSERT_TRUE(Disable(*holder, BusWatchOperation::s_moduleOwners[0]));
        }
        operation->ApplyProperties(host.get(), tree.get());
        Held<TargetOperations::IProperty> applied(operation->CloneTreeIfEnabled());
        ASSERT_NE(applied, nullptr);
        auto* shown =
            dynamic_cast<TargetOperations::Property*>(EvxTrace::FindProperty(applied.get(), "Bus Watch Module"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetFlag(), held);
        EXPECT_NE(EvxTrace::FindProperty(applied.get(), "Module 0 Name"), nullptr);
    };
    flagOfChoice(true);
    flagOfChoice(false);
}

TEST_F(BusWatchOperationTest, TheFactoryMakesOneOverTheDatabaseTheDeviceNames)
{
    using TargetOperations::ServerSetupState;
    const std::uint32_t code = TargetOperations::kBusWatchModuleCode;
    ServerSetupState().functionTable.clear();
    EXPECT_EQ(TargetOperations::CreateSubOperation(code, server_), nullptr) << "no file of its own";
    TargetOperations::FunctionRecord record;
    record.number = code;
    record.propertyFile = "EVX_PropertyBusWatch.xml";
    ServerSetupState().functionTable.push_back(record);
    Held<TargetOperations::SubOperation> made(TargetOperations::CreateSubOperation(code, server_));
    Held<TargetOperations::SubOperation> other(TargetOperations::CreateSubOperation(code, server_));
    ServerSetupState().functionTable.clear();
    auto* busWatch = dynamic_cast<BusWatchOperation*>(made.get());
    ASSERT_NE(busWatch, nullptr);
    EXPECT_NE(other.get(), made.get()) << "one for each operation";
    EXPECT_THAT(busWatch->ModuleBases(), ElementsAre(0x4D200000, 0x4D200100, 0x4D200200));
    EXPECT_THAT(busWatch->DivideFactors(), ElementsAre(2, 2, 2));
    EXPECT_THAT(busWatch->SidValues(), ElementsAre(48, 49, 50));

    // Every identifier the module reads has its template.
    std::vector<std::uint32_t> ids = {
        0x80806001, 0x80806002, 0x80840000, 0x80812000, 0x80810000, 0x80810001, 0x80840001, 0x80808201,
        0x80808202, 0x80808203, 0x80808300, 0x80808301, 0x80808302, 0x80820000, 0x80821000, 0x80820001,
        0x80820002, 0x80820004, 0x80820200, 0x80820201, 0x80820100, 0x80860000, 0x80860001, 0x80850000,
        0x80850001, 0x80850002, 0x80853000, 0x80852000, 0x80830000, 0x808d0000, 0x808d0001, 0x80090000,
        0x80090002, 0x808e0006};
    for (std::uint32_t index = 0; index < 3; ++index) {
        ids.push_back(0x80800000 + index);
    }
    for (std::uint32_t index = 0; index < 4; ++index) {
        ids.push_back(0x808c0000 + index);
    }
    for (std::uint32_t index = 0; index < 6; ++index) {
        ids.push_back(0x80805100 + index);
        ids.push_back(0x808e0000 + index);
    }
    for (std::uint32_t index = 0; index < 0x27; ++index) {
        ids.push_back(0x80822000 + index);
    }
    for (std::uint32_t index = 0; index < 128; ++index) {
        ids.push_back(0x808d1000 + index);
    }
    for (const std::uint32_t id : ids) {
        EXPECT_NE(Held<TargetOperations::IProperty>(GetPropertyFromDBByEnum(made->PropertyDatabase(), id)), nullptr)
            << std::hex << id;
    }
}

}  // namespace
