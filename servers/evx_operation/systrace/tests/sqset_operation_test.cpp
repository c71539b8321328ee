// The SQSET module: its set-up from the database and the device data, the
// register sequence of programming (with and without the TALLYSET counter
// set) from the simulated processor's access log, the instance's driver
// target, a failed write at each kind of step, and stopping the module.
#include "export_fixture.h"

#include "EvxPropertyKitTesting.h"
#include "sqset_operation.h"
#include "sub_operation_factory.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using ExportTesting::kServer;
using ModuleTesting::Part;
using ModuleTesting::Write;
using ModuleTesting::Writes;
using PropertyParts::Flag;
using PropertyParts::Number;
using ReferenceCounting::Held;
using TargetOperations::ServerSetupState;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Programs an SQSET module against a simulated processor and compares the whole sequence of
// register writes, in order, with one put together from Masks and Join. Tests pass a job tree with
// UseTree, call Program, then look at Written(), the trace log and the saved settings. Restart
// clears the record between runs but leaves the module's own state, so an active module stays
// active. The driver targets live in the server's set-up state, outside the fixture, and have to
// be cleared after each test.
constexpr std::uint32_t kBase = 0x44000000;
constexpr std::uint32_t kConfiguration = kBase + 0x24;
constexpr std::uint32_t kWindow = kBase + 0x28;
// The first of eight registers, four bytes apart, from 0x30 to 0x4C; the master id register
// follows directly at 0x50.
constexpr std::uint32_t kEnable = kBase + 0x30;
constexpr std::uint32_t kMasterId = kBase + 0x50;
constexpr std::uint32_t kStpControl = kBase + 0x1800;
constexpr std::uint32_t kStpId = kBase + 0x1804;
constexpr std::uint32_t kStpSync = kBase + 0x1810;
constexpr std::uint32_t kStpFormatter = kBase + 0x1814;
// This register belongs to a separate block, the one IssBaseAddress() returns, and is not an
// offset from kBase.
constexpr std::uint32_t kIssControl = 0x44008000 + 0x94;
// The device data's counter-set ids: 0x2A, and octal 010.
constexpr std::uint32_t kAtbId = 0x2A;
constexpr std::uint32_t kTallyMaster = 8;
// The "2+i" is literal text in the message: it is the same for all eight event-enable registers
// and does not tell which one failed.
constexpr const char* kWriteFailed = "SQSETOperation: Error 2+i in Enable() - Memory write failed";

// An SQSET of instance 2 with the tests' server.
class TestSqset : public TargetOperations::SQSETOperation {
public:
    // The instance number sits in the digit worth 0x1000: 0x80000005 + 2 * 0x1000 = 0x80002005.
    TestSqset() : SQSETOperation(0x80002005, kServer) {}

private:
    // Being private, it rules out a module on the stack or a plain delete; instances end through
    // their reference count, which is why the tests keep them in Held.
    ~TestSqset() override = default;
};

class SqsetTest : public ExportTesting::ExportTest<TestSqset> {
protected:
    void TearDown() override
    {
        // The array outlives the test, while a driver target put into it is a local of the test
        // body. Left in place, the pointer would dangle into the next test.
        ServerSetupState().sqsetDriverTargets.fill(nullptr);
        ExportTest::TearDown();
    }

    // The eight event-enable writes of these masks.
    static Writes Masks(std::array<std::uint32_t, 8> masks, std::uint32_t base = kBase)
    {
        Writes writes;
        for (std::uint32_t n = 0; n < 8; ++n) {
            // Register n holds events 32n to 32n + 31, so event 33 is bit 1 of register 1. An
            // empty list gives eight zero masks, which are still written.
            writes.emplace_back(base + 0x30 + 4 * n, masks[n]);
        }
        return writes;
    }

    // Keeps the order of the parts, which matters because the expected and recorded writes are
    // compared position by position.
    static Writes Join(std::initializer_list<Writes> parts)
    {
        Writes joined;
        for (const Writes& part : parts) {
            joined.insert(joined.end(), part.begin(), part.end());
        }
        return joined;
    }
};

TEST_F(SqsetTest, TheDatabaseAndTheDeviceDataSetItUp)
{
    EXPECT_EQ(module_->BaseAddress(), kBase);
    EXPECT_EQ(module_->Page(), 1u) << "the base address's page";
    EXPECT_EQ(module_->AccessWidth(), 4u);
    EXPECT_TRUE(module_->HasTallyset());
    EXPECT_EQ(module_->AtbId(), kAtbId) << "0x: hexadecimal";
    EXPECT_EQ(module_->MasterId(), kTallyMaster) << "a leading 0: octal";
    EXPECT_EQ(module_->IssBaseAddress(), 0x44008000u);
    EXPECT_EQ(module_->GetRegisteredId(), 0x80002005u);
    // IsEnabled is asked with the module's code without the instance digit, not with the
    // registered id.
    EXPECT_TRUE(module_->IsEnabled(0x80000005) == module_->IsActive());

    // Only the exact start of a register has a name. kEnable + 28 is the eighth and last enable
    // register; kEnable + 32 is already 0x50, the master id, which has no name here; kEnable + 2
    // falls inside a register.
    const struct {
        std::uint32_t address;
        const char* name;
    } names[] = {
        {kConfiguration, "SQSET Configuration Reg"}, {kWindow, "SQSET Sample Window Reg"},
        {kEnable, "SQSET Event Enable Reg 0"},       {kEnable + 28, "SQSET Event Enable Reg 7"},
        {kEnable + 32, "Unknown register"},          {kMasterId, "Unknown register"},
        {kEnable + 2, "Unknown register"},
    };
    for (const auto& row : names) {
        EXPECT_EQ(module_->GetRegisterName(row.address), row.name) << std::hex << row.address;
    }
}

TEST_F(SqsetTest, TheDatabasesRootBecomesTheJobTreeAndAKitExceptionKeepsTheTreeItHas)
{
    TargetOperations::IProperty* first = module_->RootProperty();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "root");
    // Makes the kit's next GetRootProperty call throw. The module must catch it, keep its text for
    // GetLastError() and go on with the old tree.
    EvxPropertyKitTest_ThrowNext("GetRootProperty", "refused");
    module_->InitFromPropertyDatabase(database_);
    EXPECT_EQ(module_->RootProperty(), first);
    EXPECT_STREQ(module_->GetLastError(), "refused");
    module_->InitFromPropertyDatabase(database_);
    ASSERT_NE(module_->RootProperty(), nullptr);
    EXPECT_NE(module_->RootProperty(), first) << "a new tree in place of the first";
}

TEST_F(SqsetTest, ASystemProfilingTargetThatThrowsForItsNameLeavesTheCounterSetUnread)
{
    target_.SetOutcome("GetProcessorDescriptor", HostTesting::TestTarget::Outcome::kThrow);
    // A new module is needed because the fixture's own has already read its device data by the
    // time the target is told to throw.
    const ReferenceCounting::Held<TestSqset> fresh(new TestSqset());
    EXPECT_NO_THROW(fresh->InitFromPropertyDatabase(database_));
    EXPECT_EQ(fresh->BaseAddress(), kBase) << "the database read all the same";
    EXPECT_EQ(fresh->MasterId(), 0u) << "no device data without the processor's name";
}

TEST_F(SqsetTest, AGroupsEventsBecomeItsMasksAndTheCounterSetCarriesThem)
{
    // The lowest group present wins and only its own events count: with groups 1 and 3, "Event 0"
    // is ignored and "Group 1 Event 1" gives mask 2. Without a group the plain events apply: 0
    // gives 1 in register 0, 33 gives 2 in register 1, and 255 gives bit 31 of register 7. Group 3
    // ignores the events and sets all 256 bits; its number reaches the register as 3 but is saved
    // as 0.
    const struct {
        const char* what;
        std::vector<Part> parts;
        Writes masks;
        std::uint32_t group;
        std::uint32_t saved;
    } rows[] = {
        {"the lowest group present",
         {Part("Group 3"), Part("Group 1"), Part("Event 0", Flag(true)), Part("Group 1 Event 1", Flag(true))},
         Masks({2, 0, 0, 0, 0, 0, 0, 0}),
         1,
         1},
        {"group 3 enables every event, saved as 0",
         {Part("Group 3"), Part("Event 0", Flag(true))},
         Masks({~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u}),
         3,
         0},
        {"no group is group 0",
         {Part("Event 0", Flag(true)), Part("Event 33", Flag(true)), Part("Event 255", Flag(true)),
          Part("Group 1 Event 1", Flag(true))},
         Masks({1, 2, 0, 0, 0, 0, 0, 0x80000000}),
         0,
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Restart();
        // Puts a bit into the register beforehand to show that the group number is merged into
        // what was read: group 1 has to give 0x101, not 1.
        Poke(kIssControl, 0x100, 1);
        UseTree(row.parts);
        std::string error;
        EXPECT_TRUE(module_->Program(true, nullptr, error));
        EXPECT_TRUE(module_->IsActive());
        // The configuration register comes first with 0x60000000 and last with the start value,
        // once the masks and the counter set are in place. There is no write to the sync register
        // because these trees have no sync interval.
        const Writes expected = Join({{{kConfiguration, 0x60000000}, {kWindow, 0}},
                                      row.masks,
                                      {{kIssControl, 0x100 | row.group},
                                       {kStpControl, 0},
                                       {kStpFormatter, 0x21},
                                       {kMasterId, kTallyMaster},
                                       {kStpId, kAtbId},
                                       {kConfiguration, 0x80000080}}});
        EXPECT_THAT(Written(), ElementsAreArray(expected));
        EXPECT_EQ(SavedNumber("TALLYSET_EVEVT_GROUP_NUM"), row.saved);
    }
}

TEST_F(SqsetTest, TheTreesOptionsReachTheirRegisters)
{
    UseTree({Part("Option 4"), Part("Option 3"), Part("Option 2", Flag(true)), Part("Option 1", Flag(false)),
             Part("Sample Window", Number(0x1234)), Part("STP Bit 5", Flag(true)), Part("STP Bit 1", Flag(true)),
             Part("STP Sync Interval", Number(0x77))});
    std::string error;
    ASSERT_TRUE(module_->Program(true, nullptr, error));
    // Option n becomes bit n of the final configuration: options 4, 3 and 2 add 0x10, 0x08 and
    // 0x04, while option 1, set to false, adds nothing. STP bits 5 and 1 combine to 0x20 | 0x02 =
    // 0x22. The sync interval, present here, is written between the control and the formatter
    // registers.
    const Writes expected = Join({{{kConfiguration, 0x60000000}, {kWindow, 0x1234}},
                                  Masks({}),
                                  {{kIssControl, 0},
                                   {kStpControl, 0x22},
                                   {kStpSync, 0x77},
                                   {kStpFormatter, 0x21},
                                   {kMasterId, kTallyMaster},
                                   {kStpId, kAtbId},
                                   {kConfiguration, 0x80000080 | 0x10 | 0x08 | 0x04}}});
    EXPECT_THAT(Written(), ElementsAreArray(expected));
}

TEST_F(SqsetTest, WithoutTheCounterSetOnlyTheSqsetIsProgrammed)
{
    const int plain = CreatePropertyDBByName("sqset_plain.xml", 0);
    ASSERT_GE(plain, 0);
    Held<TestSqset> module(new TestSqset());
    module->InitFromPropertyDatabase(plain);
    module->AttachAdapter(&target_);
    EXPECT_FALSE(module->HasTallyset());
    EXPECT_EQ(module->IssBaseAddress(), 0u);
    const Held<TargetOperations::IProperty> tree = Tree({Part("Option 2", Flag(true))});
    module->SetRootProperty(tree.get());
    std::string error;
    ASSERT_TRUE(module->Program(true, nullptr, error));
    // Eleven writes in all. The masks are followed directly by the final configuration, 0x80000080
    // with option 2's 0x04 added.
    const Writes expected =
        Join({{{kConfiguration, 0x60000000}, {kWindow, 0}}, Masks({}), {{kConfiguration, 0x80000084}}});
    EXPECT_THAT(Written(), ElementsAreArray(expected));
    EXPECT_FALSE(SettingsSaved()) << "no configuration written";
}

TEST_F(SqsetTest, AFailedWriteEndsProgrammingAtItsStep)
{
    // The counts follow from the order of writes: two for configuration and window, then the eight
    // masks. Enable register 5 therefore fails after 2 + 5 = 7 writes, the ISS_CTRL1 read after
    // 10, and the formatter after 12, with ISS_CTRL1 and the STP control already written. The
    // formatter's failure is logged twice, once for the register and once for the counter set as a
    // whole.
    const struct {
        const char* what;
        std::uint32_t failing;
        std::vector<std::string> messages;
        std::uint32_t writes;
    } rows[] = {
        {"the first configuration word", kConfiguration, {"SQSETOperation: Error 0 in Enable() - Memory write failed"}, 0},
        {"the sample window", kWindow, {"SQSETOperation: Error 1 in Enable() - Memory write failed"}, 1},
        {"event-enable register 5", kEnable + 20, {kWriteFailed}, 7},
        {"the formatter",
         kStpFormatter,
         {"SQSETOperation: Error set STPFFCR register in Enable() - Memory write failed",
          "SQSETOperation: Error programming TALLYSET in Enable() - Memory write failed"},
         12},
        {"ISS_CTRL1's read", kIssControl,
         {"SQSETOperation: Error read ISS_CTRL1 register in Enable() - Memory read failed"}, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Restart();
        FailWritesAt(row.failing);
        UseTree({Part("Group 3")});
        const QxTesting::TraceLogCapture trace;
        std::string error;
        EXPECT_FALSE(module_->Program(true, nullptr, error));
        EXPECT_FALSE(module_->IsActive());
        EXPECT_TRUE(error.empty()) << "failures are only logged";
        EXPECT_EQ(Written().size(), row.writes) << "nothing after the failing step";
        for (const std::string& message : row.messages) {
            EXPECT_THAT(trace.Lines(), Contains(HasSubstr(message)));
        }
    }
    // The settings are saved only at the end of a complete run: even the formatter's row, which
    // got past writing the group number, leaves none.
    EXPECT_FALSE(SettingsSaved());
}

TEST_F(SqsetTest, TheInstancesDriverTargetTakesTheAccessesWhenThereIsOne)
{
    UseTree({});
    HostTesting::TestTarget driver{std::string(ModuleTesting::kCpu)};
    driver.UseAdapter(EmuTgtLinkTesting::Adapter(ModuleTesting::kProcessor));
    std::string error;
    // The array is indexed by instance, so an entry at 1 must not affect this module, which is
    // instance 2.
    ServerSetupState().sqsetDriverTargets[1] = &driver;
    ASSERT_TRUE(module_->Program(true, nullptr, error));
    EXPECT_EQ(module_->Adapter(), &target_) << "instance 2 has no driver";
    EXPECT_TRUE(driver.Calls().empty());

    ServerSetupState().sqsetDriverTargets[2] = &driver;
    // The target is chosen anew at each enable, so a driver that appears later is picked up
    // without making the module again.
    ASSERT_TRUE(module_->Program(true, nullptr, error));
    EXPECT_EQ(module_->Adapter(), &driver);
    // 1140850724 is 0x44000024, the address in kConfiguration, in decimal.
    EXPECT_THAT(driver.Calls(), Contains("WriteMemory(1140850724, 1, 1)")) << "the configuration, at page 1";
}

TEST_F(SqsetTest, StoppingClearsTheConfigurationAndActiveOnlyWhenWritten)
{
    UseTree({});
    std::string error;
    ASSERT_TRUE(module_->Program(true, nullptr, error));
    Restart();
    // Set after the enable, which writes the same register first and last.
    FailWritesAt(kConfiguration);
    const QxTesting::TraceLogCapture trace;
    EXPECT_FALSE(module_->Program(false, nullptr, error));
    // A stop that fails leaves the module active, so that its state still matches the hardware and
    // the stop can be repeated.
    EXPECT_TRUE(module_->IsActive());
    EXPECT_TRUE(module_->IsEnabled(0x80000005));
    EXPECT_FALSE(module_->IsEnabled(0x8000000F));
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("SQSETOperation: Error in Enable() - Memory write failed")));

    Restart();
    EXPECT_TRUE(module_->Program(false, nullptr, error));
    EXPECT_FALSE(module_->IsActive());
    // Stopping writes only the configuration register; the masks, the window and the counter set
    // keep their values.
    EXPECT_THAT(Written(), ElementsAreArray(Writes{{kConfiguration, 0}}));
}

TEST_F(SqsetTest, TheInstalledDatabaseProgramsGroupZeroThroughTheCounterSet)
{
    // The code carries no instance digit, so this is instance 0, with its own base addresses. No
    // tree is set either: programming runs on the root the factory loaded from the database.
    Held<TargetOperations::SubOperation> made(TargetOperations::CreateSubOperation(0x80000005, kServer));
    ASSERT_NE(made, nullptr);
    made->AttachAdapter(&target_);
    std::string error;
    ASSERT_TRUE(made->Program(true, nullptr, error));
    const std::uint32_t base = 0x9C000000;
    // The same order as with the test database, including a sync interval of 0x100, which here
    // comes from the database's own tree.
    EXPECT_THAT(Written(), ElementsAreArray(Join({{{base + 0x24, 0x60000000}, {base + 0x28, 0}},
                                                  Masks({}, base),
                                                  {{0x9C100000 + 0x94, 0},
                                                   {base + 0x1800, 0},
                                                   {base + 0x1810, 0x100},
                                                   {base + 0x1814, 0x21},
                                                   {base + 0x50, kTallyMaster},
                                                   {base + 0x1804, kAtbId},
                                                   {base + 0x24, 0x80000080}}})));
    EXPECT_EQ(SavedNumber("TALLYSET_EVEVT_GROUP_NUM"), 0u);
}

}  // namespace
