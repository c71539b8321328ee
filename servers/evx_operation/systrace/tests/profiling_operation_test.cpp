// The clock- and power-management profiling modules: the words an enable
// works out from the job tree and writes in order, the start word, the
// published "PMI_CMI" use case, the disable, the failures and the register
// names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "monitor_fixture.h"
#include "profiling_operation.h"
#include "sub_operation_factory.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using MonitorTesting::Part;
using MonitorTesting::Write;
using MonitorTesting::Writes;
using PropertyParts::Flag;
using PropertyParts::Number;
using ReferenceCounting::Held;
using TargetOperations::CMGOperation;
using TargetOperations::PMGOperation;
using TargetOperations::ProfilingOperation;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds clock- and power-management modules, enables and disables them over a simulated target,
// and compares the recorded writes, the published use cases and the log with literal expectations.
// Each test takes a module from Make, hands it a job tree through the fixture's Program, then
// reads back Written(), PowerClockUseCases() or the captured log lines. The modules of one test
// share the target, and those made with the fixture's server also share the list of use cases.
// Tests that go through rows therefore call ForgetWrites between modules, and a module left
// enabled shows up in the published count until it is released.
constexpr const char* kParts = "profiling_parts.xml";
// The register block and the clock switch at 0x3F00 in it, the words written
// at their offsets from the block.
struct ProfilingParts {
    static constexpr const char* kDatabase = kParts;
    static constexpr std::uint32_t kBase = 0x3000;
};
// An offset like the others: 0x3000 + 0xF00 gives the switch's address 0x3F00. GetRegisterName
// takes that full address, while the expected writes hold the offset alone.
constexpr std::uint32_t kClockControl = 0xF00;
constexpr std::uint32_t kPmgCode = 0x80000006;
constexpr std::uint32_t kCmg0Code = 0x80000007;
constexpr std::uint32_t kCmg1Code = 0x80000008;

// The base fixture is set up for CMGOperation, but the tests work through ProfilingOperation, so
// the same helpers and checks serve both classes.
class ProfilingOperationTest : public MonitorTesting::MonitorTest<CMGOperation, ProfilingParts> {
protected:
    // The module of that code (CMGOperation for the clock-management codes),
    // with a server and the system-profiling target.
    Held<ProfilingOperation> Make(std::uint32_t code, TargetOperations::OperationServer* server)
    {
        Held<ProfilingOperation> made;
        if (code == kPmgCode) {
            made.reset(new PMGOperation());
        } else {
            made.reset(new CMGOperation());
        }
        // Both clock-management codes make the same class, so this id is what tells instance 0
        // from instance 1 in IsEnabled and in the use case's name.
        made->SetModuleId(code);
        made->InitFromPropertyDatabase(Database(kParts));
        // A null server is accepted here and shows only at enable time, when the use case cannot
        // be recorded.
        made->SetOperationServer(server);
        made->AttachAdapter(&target_);
        return made;
    }
    Held<ProfilingOperation> Make(std::uint32_t code) { return Make(code, server_); }

    // A disable gets no tree, so parts matter only when enable is true. The module's text is
    // copied out only for a caller that passes error.
    bool Program(ProfilingOperation& module, bool enable, std::vector<Part> parts = {},
                        std::string* error = nullptr)
    {
        if (enable) {
            // This hold on the tree ends with the block, before module.Program runs, so
            // SetRootProperty has to leave the module with a reference of its own.
            const Held<TargetOperations::IProperty> tree = Tree(std::move(parts));
            module.SetRootProperty(tree.get());
        }
        std::string text;
        const bool done = module.Program(enable, nullptr, text);
        if (error != nullptr) {
            *error = text;
        }
        return done;
    }
};

TEST_F(ProfilingOperationTest, TheStartWordFollowsTheConfigurationChoices)
{
    // Bit 31 is set in every row. In the clock module configuration 7 alone adds bit 7 (0x80), but
    // together with 15 the word has bit 15 (0x8000) instead of bit 7, not both. The power module's
    // word has bit 7 although its tree holds configuration 15.
    const struct {
        const char* what;
        std::uint32_t code;
        std::vector<Part> parts;
        std::uint32_t start;
    } rows[] = {
        {"both", kCmg0Code, {Part("cm configuration 7"), Part("cm configuration 15")}, 0x80008000},
        {"bit 7 alone", kCmg0Code, {Part("cm configuration 7")}, 0x80000080},
        {"neither", kCmg0Code, {}, 0x80000000},
        {"power management", kPmgCode, {Part("cm configuration 15")}, 0x80000080},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row writes through the same target, so the last write must not be one left by the
        // row before.
        ForgetWrites();
        const Held<ProfilingOperation> module = Make(row.code);
        EXPECT_TRUE(Program(*module, true, row.parts));
        // Stops here on an empty record, since back() on an empty vector is undefined.
        ASSERT_FALSE(Written().empty());
        EXPECT_EQ(Written().back(), (Write{0x24, row.start}));
    }
}

// Parts without a value keep the template's default, which counts as chosen here. The two parts
// given Flag(false) are present in the tree but must leave their bits out, so presence alone is
// not enough.
TEST_F(ProfilingOperationTest, EnableWritesInOrderAndPublishesTheWindow)
{
    const Held<ProfilingOperation> module = Make(kCmg0Code);
    EXPECT_TRUE(Program(*module, true,
                        {Part("cm status 4"), Part("cm status C"), Part("cm control 0"),
                         Part("cm control 1", Flag(false)), Part("cm window low", Number(100)),
                         Part("cm window high", Number(4)), Part("cm filter 0"), Part("cm filter 1", Flag(false)),
                         Part("cm filter 31")}));
    // Control 0 gives 1, and filters 0 and 31 give 0x80000001. The window holds the low part 100
    // (0x64) in its lower half and the high part less one, 4 - 1 = 3, in its upper half:
    // 0x00030064. Offset 0x24 is written twice, first with 0x60000000 and at the very end with the
    // start word, after all the other registers are set.
    EXPECT_EQ(Written(), (Writes{{kClockControl, 1},
                                 {0x24, 0x60000000},
                                 {0x14, 0xC},
                                 {0x2C, 1},
                                 {0x30, 0x00030064},
                                 {0x28, 0x80000001},
                                 {0x24, 0x80000000}}));
    EXPECT_TRUE(module->IsEnabled(kCmg0Code));
    // The published window keeps the upper half, 3, but has 0xFFFF in the lower half whatever the
    // low part is.
    EXPECT_THAT(PowerClockUseCases(), ElementsAre("count 1", "CMI0 sw=0x0003FFFF"));

    ForgetWrites();
    // Stopping is a single write of 0 to the start word's register; the clock switch and the other
    // registers are left as they are.
    EXPECT_TRUE(Program(*module, false));
    EXPECT_EQ(Written(), (Writes{{0x24, 0}}));
    EXPECT_FALSE(module->IsEnabled(kCmg0Code));
    EXPECT_THAT(PowerClockUseCases(), ElementsAre("count 0"));
}

TEST_F(ProfilingOperationTest, ThePowerModulesWindowAndFilter)
{
    // The high part is stored less one, so a missing one must give 0 and not wrap round to 0xFFFF
    // in the upper half. Filters 0 and 3 give 1 | 8 = 0x9; filter 4 would add 0x10 but is not read
    // by this module.
    const struct {
        const char* what;
        std::vector<Part> parts;
        std::uint32_t window;
        std::uint32_t filter;
    } rows[] = {
        {"no high part", {Part("pm window low", Number(100))}, 100, 0},
        {"no window", {}, 0, 0},
        {"four filter bits read", {Part("pm filter 0"), Part("pm filter 3"), Part("pm filter 4")}, 0, 0x9},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ForgetWrites();
        const Held<ProfilingOperation> module = Make(kPmgCode);
        EXPECT_TRUE(Program(*module, true, row.parts));
        const Writes written = Written();
        // The window and the filter are found by their place among the seven writes, so the count
        // has to hold before the vector is indexed.
        ASSERT_EQ(written.size(), 7u);
        EXPECT_EQ(written[4], (Write{0x30, row.window}));
        EXPECT_EQ(written[5], (Write{0x28, row.filter}));
    }
    EXPECT_THAT(PowerClockUseCases(), ElementsAre("count 0")) << "each released while enabled took its own back";
}

// Three modules are alive at once on one target and one server. Enabling or disabling one must
// change neither what the others answer nor their use cases.
TEST_F(ProfilingOperationTest, EachModuleAnswersForItsOwnCodeAndUseCase)
{
    const Held<ProfilingOperation> first = Make(kCmg0Code);
    const Held<ProfilingOperation> second = Make(kCmg1Code);
    const Held<ProfilingOperation> power = Make(kPmgCode);
    ASSERT_TRUE(Program(*first, true));
    EXPECT_TRUE(first->IsEnabled(kCmg0Code));
    EXPECT_FALSE(first->IsEnabled(kCmg1Code)) << "instance 1's code";
    EXPECT_FALSE(second->IsEnabled(kCmg1Code));
    ASSERT_TRUE(Program(*second, true));
    // A high part of 1 is stored as 0, so the published window is 0x0000FFFF, the same as for the
    // modules without any window part.
    ASSERT_TRUE(Program(*power, true, {Part("pm window low", Number(5)), Part("pm window high", Number(1))}));
    EXPECT_TRUE(power->IsEnabled(kPmgCode));
    EXPECT_FALSE(power->IsEnabled(kCmg0Code));
    // The list does not follow the order of enabling: the power module was enabled last and still
    // comes first.
    EXPECT_THAT(PowerClockUseCases(),
                ElementsAre("count 3", "PMI sw=0x0000FFFF", "CMI0 sw=0x0000FFFF", "CMI1 sw=0x0000FFFF"));
    ASSERT_TRUE(Program(*second, false));
    EXPECT_THAT(PowerClockUseCases(), ElementsAre("count 2", "PMI sw=0x0000FFFF", "CMI0 sw=0x0000FFFF"));

    // The same offset, 0x28, has a different name in each module, so a name must be asked of the
    // module that owns the register. The block's own base address has none and gives the fallback
    // text.
    EXPECT_EQ(first->GetRegisterName(ProfilingParts::kBase + kClockControl), "CM Profiling Clock Enable");
    EXPECT_EQ(first->GetRegisterName(ProfilingParts::kBase + 0x28), "CMG Event Filter Reg");
    EXPECT_EQ(power->GetRegisterName(ProfilingParts::kBase + 0x28), "PMG Filter Reg");
    EXPECT_EQ(power->GetRegisterName(ProfilingParts::kBase + 0x2C), "PMG Control Reg");
    EXPECT_EQ(power->GetRegisterName(ProfilingParts::kBase), "Unknown register");
}

TEST_F(ProfilingOperationTest, AFailedEnableWriteIsLoggedAndKeepsTheEarlierOnes)
{
    const QxTesting::TraceLogCapture log;
    // The number of each of the seven writes' failure, in write order.
    const struct {
        std::uint32_t code;
        const char* name;
        // The numbers do not simply follow the order of writes. In the clock module the first
        // write, to the clock switch, reports 5 and the next one 0; in the power module the first
        // two writes both report 0.
        int errors[7];
    } rows[] = {
        {kCmg0Code, "CMGOperation", {5, 0, 1, 2, 3, 4, 6}},
        {kPmgCode, "PMGOperation", {0, 0, 1, 2, 3, 4, 5}},
    };
    for (const auto& row : rows) {
        for (std::uint32_t write = 0; write < 7; ++write) {
            const std::string message = std::string(row.name) + ": Error " + std::to_string(row.errors[write]) +
                                        " in Enable() - Memory write failed";
            SCOPED_TRACE(message);
            ForgetWrites();
            const Held<ProfilingOperation> module = Make(row.code);
            // FailCall counts from 1 and write from 0. With write = 3 the fourth call fails, three
            // writes stay on record, and the clock module logs error 2.
            FailCall(write + 1);
            EXPECT_FALSE(Program(*module, true));
            // The failing write is not recorded and nothing follows it, but the earlier ones are
            // not undone either.
            EXPECT_EQ(Written().size(), write);
            EXPECT_THAT(log.Lines(), Contains(HasSubstr(message)));
            EXPECT_FALSE(module->IsEnabled(row.code));
        }
    }
    // A use case is published only after all the writes have succeeded, so none of the failed
    // enables leaves one behind.
    EXPECT_THAT(PowerClockUseCases(), ElementsAre("count 0"));
}

TEST_F(ProfilingOperationTest, AFailedDisableWriteKeepsTheModuleAndItsUseCase)
{
    const QxTesting::TraceLogCapture log;
    // The message names Enable() for a disable too, but carries no step number, which tells it
    // apart from a failed enable.
    const struct {
        std::uint32_t code;
        const char* message;
        const char* published;
    } rows[] = {
        {kCmg0Code, "CMGOperation: Error in Enable() - Memory write failed", "CMI0 sw=0x0000FFFF"},
        {kPmgCode, "PMGOperation: Error in Enable() - Memory write failed", "PMI sw=0x0000FFFF"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        const Held<ProfilingOperation> module = Make(row.code);
        ASSERT_TRUE(Program(*module, true));
        // Set only after the enable, which itself writes to 0x24 twice and would fail otherwise.
        FailWritesTo(0x24);
        EXPECT_FALSE(Program(*module, false));
        EXPECT_THAT(log.Lines(), Contains(HasSubstr(row.message)));
        EXPECT_TRUE(module->IsEnabled(row.code));
        EXPECT_THAT(PowerClockUseCases(), ElementsAre("count 1", row.published));
        ForgetWrites();
        // A failed stop can be tried again. This one also takes the use case back, so the next row
        // starts from an empty list and can expect a count of 1.
        ASSERT_TRUE(Program(*module, false));
    }
}

TEST_F(ProfilingOperationTest, WithoutAUseCaseTheModuleIsStoppedAgain)
{
    // Without a server no configuration manager opens.
    const Held<ProfilingOperation> module = Make(kCmg0Code, nullptr);
    std::string error;
    EXPECT_FALSE(Program(*module, true, {}, &error));
    EXPECT_EQ(error, "CMGOperation: Failed to record use case");
    const Writes written = Written();
    // The seven writes of a complete enable, then one more that clears the start word: the module
    // is already running when recording the use case fails, so it has to be stopped again.
    ASSERT_EQ(written.size(), 8u);
    EXPECT_EQ(written.back(), (Write{0x24, 0}));
    EXPECT_FALSE(module->IsEnabled(kCmg0Code));
}

TEST_F(ProfilingOperationTest, TheFactoryMakesEachModuleOverItsDatabase)
{
    // The two clock databases use the same ids, so an id identifies a property only together with
    // its database.
    const struct {
        std::uint32_t code;
        const char* file;
        std::vector<std::uint32_t> ids;
    } rows[] = {
        {kPmgCode,
         "EVX_PropertyPMG.xml",
         {0x80040001, 0x80040002, 0x80040003, 0x80040010, 0x80040011, 0x80040020, 0x80040021, 0x80040030,
          0x80040033}},
        {kCmg0Code,
         "EVX_PropertyCMG0.xml",
         {0x80050000, 0x80050001, 0x80050002, 0x80050003, 0x80050004, 0x80050010, 0x80050011, 0x80050020,
          0x80050021, 0x80050100, 0x8005011F}},
        {kCmg1Code, "EVX_PropertyCMG1.xml", {0x80050000, 0x80050001, 0x80050010, 0x80050100, 0x8005011F}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        Held<TargetOperations::SubOperation> made(TargetOperations::CreateSubOperation(row.code, server_));
        ASSERT_NE(made, nullptr);
        // The two casts together require exactly one of the classes: the power class for its own
        // code and the clock class for both others.
        EXPECT_EQ(dynamic_cast<PMGOperation*>(made.get()) != nullptr, row.code == kPmgCode);
        EXPECT_EQ(dynamic_cast<CMGOperation*>(made.get()) != nullptr, row.code != kPmgCode);
        // Opening a database by a name that is already open gives the same number again, which is
        // how the module's own database is recognised.
        const int database = CreatePropertyDBByName(row.file, 0);
        EXPECT_EQ(made->PropertyDatabase(), database);
        EXPECT_NE(made->RootProperty(), nullptr);
        // The name is a lookup key, so it has to match the database's spelling letter for letter.
        const Held<TargetOperations::IProperty> clock(GetPropertyFromDB(database, "Profling ClkCtrl Addr"));
        EXPECT_NE(Held<TargetOperations::ILocationProperty>(CastILocation(clock.get())), nullptr);
        for (const std::uint32_t id : row.ids) {
            EXPECT_NE(Held<TargetOperations::IProperty>(GetPropertyFromDBByEnum(database, id)), nullptr)
                << std::hex << id;
        }
    }
}

}  // namespace
