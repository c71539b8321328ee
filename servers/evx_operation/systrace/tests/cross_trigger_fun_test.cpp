// The cross-trigger sub-operation over the tests' cross-trigger database (two
// units) and a first SMP partner whose memory is a simulated processor of
// EmuTgtLink: the units it reads, the clean-up, the gates and control words
// the selected routes give, disabling, failed writes and the register names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "LumenTesting.h"
#include "cross_trigger_fun.h"
#include "evx_job_manager_factory.h"
#include "evx_job_manager_interface.h"
#include "evx_property_kit_testing/kit_test.h"
#include "host_testing/test_target.h"
#include "lumen_binding.h"
#include "operation_server.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "register_log.h"
#include "setup_services.h"
#include "sub_operation_factory.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using HostTesting::TestTarget;
using ReferenceCounting::Held;
using TargetOperations::CrossTriggerFun;
using TargetOperations::CrossTriggerRegisters;
using TargetOperations::IProperty;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Registers = std::map<std::string, std::uint32_t>;
using Texts = std::vector<std::string>;

constexpr const char* kProcessor = "CrossTriggerTest/partner";
constexpr const char* kDatabase = "EVXT_evx_cross_trigger_test.xml";
constexpr const char* kShortDatabase = "EVXT_evx_cross_trigger_short.xml";
constexpr std::uint32_t kUnit0 = 0x80010000;
constexpr std::uint32_t kUnit1 = 0x80011000;
// The page the database gives the second unit.
constexpr std::uint32_t kUnit1Page = 2;

// The routes a test selects: a channel's value (its kind) and the booleans
// ticked below it; a channel of "" ticks below the root.
struct Selection {
    const char* channel;
    const char* value;
    Texts ticked;
};

class CrossTriggerTest : public EvxPropertyKitTesting::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        TargetOperations::ResetJobManagerBinding();
        LumenTest_Reset();
        LumenTest_AddCpu(TargetOperations::kDummyCpuName, 31);
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kProcessor, false, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor));
        partner_.UseAdapter(EmuTgtLinkTesting::Adapter(kProcessor));
        TargetOperations::ServerSetupState().firstSmpPartner = &partner_;
        database_ = CreatePropertyDBByName(kDatabase, 0);
        ASSERT_GE(database_, 0) << EvxPropertyKitTest_LastDatabaseError();
        server_.reset(new TargetOperations::OperationServer(
            nullptr, database_, 0, nullptr, new TargetOperations::JobManagerInterface(TargetOperations::kDummyCpuName),
            -1));
    }

    void TearDown() override
    {
        TargetOperations::ServerSetupState().firstSmpPartner = nullptr;
        server_.reset();
        TargetOperations::ResetJobManagerBinding();
        LumenTest_Reset();
        KitTest::TearDown();
    }

    // A new instance as the factory makes it, over that database.
    Held<CrossTriggerFun> Make(const char* file = kDatabase)
    {
        Held<CrossTriggerFun> made(new CrossTriggerFun(server_.get()));
        made->SetModuleId(TargetOperations::CROSS_TRIGGER_MODULE);
        made->InitFromPropertyDatabase(CreatePropertyDBByName(file, 0));
        return made;
    }

    // Sets the channels' values and ticks the booleans in the instance's own
    // tree.
    void Select(CrossTriggerFun& fun, const std::vector<Selection>& selections)
    {
        TargetOperations::JobManagerInterface* jobs = fun.JobManager();
        for (const Selection& selection : selections) {
            IProperty* node = fun.RootProperty();
            if (*selection.channel != '\0') {
                node = jobs->FindProperty(fun.RootProperty(), selection.channel);
                ASSERT_NE(node, nullptr) << selection.channel;
                ASSERT_TRUE(Held<TargetOperations::IStringProperty>(CastIString(node))->SetValue(selection.value));
                ASSERT_TRUE(UpdateSubProperties(database_, node));
            }
            for (const std::string& name : selection.ticked) {
                const Held<TargetOperations::IBooleanProperty> flag{CastIBoolean(jobs->FindProperty(node, name.c_str()))};
                ASSERT_NE(flag, nullptr) << name;
                flag->SetValue(true);
            }
        }
    }

    // The non-zero CNTL and gate words of both units, by register name.
    Registers NonZeroRegisters(CrossTriggerFun& fun)
    {
        Registers words;
        for (const std::uint32_t base : {kUnit0, kUnit1}) {
            std::vector<std::uint32_t> offsets{CrossTriggerRegisters::kControl};
            for (std::uint32_t trigger = 0; trigger < 8; ++trigger) {
                offsets.push_back(CrossTriggerRegisters::kInputGates + 4 * trigger);
                offsets.push_back(CrossTriggerRegisters::kOutputGates + 4 * trigger);
            }
            for (const std::uint32_t offset : offsets) {
                const std::uint32_t value = Word(base + offset);
                if (value != 0) {
                    words[fun.GetRegisterName(base + offset)] = value;
                }
            }
        }
        return words;
    }

    // The unit's page for an address of either unit.
    static std::uint32_t PageOf(std::uint32_t address) { return address >= kUnit1 ? kUnit1Page : 0; }

    static std::uint32_t Word(std::uint32_t address)
    {
        std::uint32_t value = 0;
        EXPECT_TRUE(
            EmuTgtLinkTesting::Peek(kProcessor, static_cast<std::uint16_t>(PageOf(address)), address, &value));
        return value;
    }

    // The target calls since the count given.
    Texts CallsSince(std::size_t count) const
    {
        return Texts(partner_.Calls().begin() + static_cast<std::ptrdiff_t>(count), partner_.Calls().end());
    }

    static std::string Write(std::uint32_t address)
    {
        return "WriteMemory(" + std::to_string(address) + ", 4, " + std::to_string(PageOf(address)) + ")";
    }
    static std::string Map(std::uint32_t address) { return "ModifyMemoryMap(" + std::to_string(address) + ", 4095)"; }

    TestTarget partner_{std::string("Vell2/partner")};
    int database_ = -1;
    Held<TargetOperations::OperationServer> server_;
    QxTesting::ScopedEnvironment environment_;
};

// The register block of a cross-trigger interface as Arm's CoreSight CTI
// programmers' model lays it out: CTICONTROL, CTIINTACK, CTIAPPCLEAR,
// CTIINEN0-7, CTIOUTEN0-7 and the lock access register with its key.
TEST(CrossTriggerRegisterMap, TheOffsetsAreThoseOfTheProgrammersModel)
{
    const std::pair<std::uint32_t, std::uint32_t> rows[] = {
        {CrossTriggerRegisters::kControl, 0x000},      {CrossTriggerRegisters::kAcknowledge, 0x010},
        {CrossTriggerRegisters::kApplicationClear, 0x018}, {CrossTriggerRegisters::kInputGates, 0x020},
        {CrossTriggerRegisters::kOutputGates, 0x0A0},  {CrossTriggerRegisters::kUnlock, 0xFB0},
        {CrossTriggerRegisters::kUnlockKey, 0xC5ACCE55},
    };
    for (const auto& [constant, documented] : rows) {
        EXPECT_EQ(constant, documented);
    }
}

TEST_F(CrossTriggerTest, InitialisationReadsAndLogsTheUnits)
{
    const QxTesting::TraceLogCapture log;
    Held<CrossTriggerFun> fun = Make();
    EXPECT_EQ(fun->UnitCount(), 2u);
    EXPECT_THAT(fun->UnitAddresses(), ElementsAre(kUnit0, kUnit1));
    EXPECT_THAT(fun->UnitPages(), ElementsAre(0u, kUnit1Page));
    EXPECT_THAT(fun->UnitLocks(), ElementsAre(1u, 3u));
    EXPECT_EQ(fun->BaseAddress(), 0x83000000u) << "the database's base address, bit 31 set";
    EXPECT_EQ(fun->Page(), 1u);
    EXPECT_FALSE(fun->IsActive());
    ASSERT_NE(fun->RootProperty(), nullptr);
    EXPECT_STREQ(fun->RootProperty()->GetName(), "Type");
    const Texts lines = log.Lines();
    EXPECT_THAT(lines, Contains(HasSubstr("CrossTriggerFun: Total unit 2")));
    EXPECT_THAT(lines, Contains(HasSubstr("CrossTriggerFun: Unit 0 Address - 0x80010000 ; Page - 0x0")));
    EXPECT_THAT(lines, Contains(HasSubstr("CrossTriggerFun: Unit 1 Address - 0x80011000 ; Page - 0x2")));
    EXPECT_TRUE(partner_.Calls().empty());
}

TEST_F(CrossTriggerTest, AUnitWithoutAnAddressFailsEveryLaterCallWithoutTouchingTheTarget)
{
    const QxTesting::TraceLogCapture log;
    Held<CrossTriggerFun> fun = Make(kShortDatabase);
    EXPECT_THAT(log.Lines(),
                Contains(HasSubstr("CrossTriggerFun: Could not find the definition Unit Address 1 in KEB database")));
    EXPECT_EQ(fun->CleanUp(), "CTI module internal error");
    for (const bool enable : {true, false}) {
        std::string error;
        EXPECT_FALSE(fun->Program(enable, nullptr, error));
        EXPECT_EQ(error, "CTI module internal error");
    }
    EXPECT_THAT(log.Lines(), Contains(HasSubstr("CrossTriggerFun: CTI module internal error")));
    EXPECT_TRUE(partner_.Calls().empty());
}

TEST_F(CrossTriggerTest, WithoutAFirstSmpPartnerNothingIsWrittenAndProgrammingSucceeds)
{
    Held<CrossTriggerFun> fun = Make();
    Select(*fun, {{"Channel 2", "Unit Routes", {"CORE_A"}}});
    TargetOperations::ServerSetupState().firstSmpPartner = nullptr;
    EXPECT_EQ(fun->CleanUp(), "");
    std::string error = "stale";
    EXPECT_TRUE(fun->Program(true, nullptr, error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(partner_.Calls().empty());
}

TEST_F(CrossTriggerTest, TheFirstCleanUpUnlocksAndLocksEachUnitTheNextOnlyAcknowledges)
{
    Held<CrossTriggerFun> fun = Make();
    EXPECT_EQ(fun->CleanUp(), "");
    EXPECT_THAT(partner_.Calls(),
                ElementsAre(Map(kUnit0), Write(kUnit0 + 0xFB0), Write(kUnit0 + 0x008), Write(kUnit0 + 0x010),
                            Write(kUnit0 + 0x010), Map(kUnit1), Write(kUnit1 + 0xFB0), Write(kUnit1 + 0x008),
                            Write(kUnit1 + 0x010), Write(kUnit1 + 0x010)));
    EXPECT_EQ(Word(kUnit0 + 0xFB0), 0xC5ACCE55u);
    EXPECT_EQ(Word(kUnit0 + 0x008), 1u) << "the unit's lock word";
    EXPECT_EQ(Word(kUnit1 + 0x008), 3u);
    const std::size_t first = partner_.Calls().size();
    EXPECT_EQ(fun->CleanUp(), "");
    EXPECT_THAT(CallsSince(first), ElementsAre(Map(kUnit0), Write(kUnit0 + 0x010), Write(kUnit0 + 0x010), Map(kUnit1),
                                               Write(kUnit1 + 0x010), Write(kUnit1 + 0x010)));
    EXPECT_EQ(Word(kUnit1 + 0x010), 0u) << "0xFF, then 0";
    fun->SyncHook();
    EXPECT_EQ(partner_.Calls().size(), first + 12) << "the sync mode's hook is the clean-up";
}

TEST_F(CrossTriggerTest, TheSelectedRoutesGiveTheGatesAndControlWords)
{
    const struct {
        const char* what;
        std::vector<Selection> selections;
        std::uint32_t moduleCode;
        Registers words;
    } rows[] = {
        {"a unit route on channel 2: unit 2, input 3, output 0",
         {{"Channel 2", "Unit Routes", {"CORE_A"}}},
         TargetOperations::CROSS_TRIGGER_MODULE,
         {{"CTI_1_CTIINEN_3", 0x4}, {"CTI_1_CTIOUTEN0", 0x4}, {"CTI_1_CNTL", 1}}},
        {"the same in the sync mode's clear code", {{"Channel 2", "Unit Routes", {"CORE_A"}}},
         TargetOperations::SYNC_CLEAR_CODE, {}},
        {"a cross-unit route on channel 1: input 0 of unit 1 to output 1 of unit 0",
         {{"Channel 1", "Cross-Unit Routes", {"Unit 1 In 0 To Unit 0 Out 1"}}},
         TargetOperations::CROSS_TRIGGER_MODULE,
         {{"CTI_1_CTIINEN_0", 0x2}, {"CTI_0_CTIOUTEN1", 0x2}, {"CTI_0_CNTL", 1}, {"CTI_1_CNTL", 1}}},
        {"trigger groups on channel 3: two inputs, one nested, and an output",
         {{"Channel 3", "Trigger Groups", {"Unit 1 Input 4", "Unit 0 Input 7", "Unit 1 Output 3"}}},
         TargetOperations::CROSS_TRIGGER_MODULE,
         {{"CTI_1_CTIINEN_4", 0x8},
          {"CTI_0_CTIINEN_7", 0x8},
          {"CTI_1_CTIOUTEN3", 0x8},
          {"CTI_0_CNTL", 1},
          {"CTI_1_CNTL", 1}}},
        {"groups of a single input and a single output",
         {{"Channel 0", "Single Triggers", {"Unit 0 Input 5", "Unit 1 Output 6"}}},
         TargetOperations::CROSS_TRIGGER_MODULE,
         {{"CTI_0_CTIINEN_5", 0x1}, {"CTI_1_CTIOUTEN6", 0x1}, {"CTI_0_CNTL", 1}, {"CTI_1_CNTL", 1}}},
        {"a synchronisation route takes channels 0 and 1 from their properties",
         {{"", "", {"Sync Unit 1 To 2"}},
          {"Channel 0", "Unit Routes", {"Unit 1 In 1 Out 2"}},
          {"Channel 1", "Unit Routes", {"Unit 1 In 1 Out 2"}},
          {"Channel 2", "Unit Routes", {"CORE_A"}}},
         TargetOperations::CROSS_TRIGGER_MODULE,
         {{"CTI_0_CTIINEN_2", 0x1},
          {"CTI_0_CTIOUTEN3", 0x1},
          {"CTI_0_CTIOUTEN4", 0x2},
          {"CTI_1_CTIINEN_2", 0x2},
          {"CTI_1_CTIINEN_3", 0x4},
          {"CTI_1_CTIOUTEN0", 0x4},
          {"CTI_0_CNTL", 1},
          {"CTI_1_CNTL", 1}}},
        {"items naming unit 0, a unit past the count or trigger 8 and more",
         {{"Channel 2", "Unit Routes", {"Unit 0 Route", "Unit 3 Route", "Input 8 Route"}},
          {"Channel 1", "Cross-Unit Routes", {"To Unit 2"}},
          {"Channel 3", "Trigger Groups", {"Input 9"}}},
         TargetOperations::CROSS_TRIGGER_MODULE,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor));
        Held<CrossTriggerFun> fun = Make();
        fun->SetModuleId(row.moduleCode);
        Select(*fun, row.selections);
        std::string error = "stale";
        EXPECT_TRUE(fun->Program(true, nullptr, error));
        EXPECT_EQ(error, "");
        EXPECT_EQ(NonZeroRegisters(*fun), row.words);
    }
}

TEST_F(CrossTriggerTest, DisablingWritesTheControlWordsThatDifferAndKeepsTheGates)
{
    Held<CrossTriggerFun> fun = Make();
    Select(*fun, {{"Channel 2", "Unit Routes", {"CORE_A"}}});
    std::string error;
    ASSERT_TRUE(fun->Program(true, nullptr, error));
    EXPECT_TRUE(fun->IsActive());
    std::size_t before = partner_.Calls().size();
    EXPECT_TRUE(fun->Program(false, nullptr, error));
    EXPECT_EQ(error, "");
    const Texts acknowledge{Map(kUnit0), Write(kUnit0 + 0x010), Write(kUnit0 + 0x010),
                            Map(kUnit1), Write(kUnit1 + 0x010), Write(kUnit1 + 0x010)};
    Texts expected = acknowledge;
    expected.push_back(Write(kUnit0));
    expected.push_back(Write(kUnit1));
    EXPECT_EQ(CallsSince(before), expected) << "unit 0's CNTL was never written, unit 1's held 1";
    EXPECT_EQ(NonZeroRegisters(*fun), (Registers{{"CTI_1_CTIINEN_3", 0x4}, {"CTI_1_CTIOUTEN0", 0x4}}));
    before = partner_.Calls().size();
    EXPECT_TRUE(fun->Program(false, nullptr, error));
    EXPECT_EQ(CallsSince(before), acknowledge) << "both CNTLs hold 0 already";
}

TEST_F(CrossTriggerTest, AnEmptySelectionWritesGatesOnlyWhileTheFlagIsSet)
{
    Held<CrossTriggerFun> fun = Make();
    std::string error;
    ASSERT_TRUE(fun->Program(true, nullptr, error));
    EXPECT_EQ(partner_.Calls().size(), 10u) << "the clean-up's writes alone";
    EXPECT_FALSE(fun->IsActive());

    Select(*fun, {{"Channel 2", "Unit Routes", {"CORE_A"}}});
    ASSERT_TRUE(fun->Program(true, nullptr, error));
    const Held<TargetOperations::IBooleanProperty> route{
        CastIBoolean(fun->JobManager()->FindProperty(fun->RootProperty(), "CORE_A"))};
    route->SetValue(false);
    const std::size_t before = partner_.Calls().size();
    ASSERT_TRUE(fun->Program(true, nullptr, error));
    EXPECT_TRUE(fun->IsActive()) << "an enabling that selects nothing keeps the flag";
    const Texts calls = CallsSince(before);
    EXPECT_EQ(Texts(calls.begin() + 6, calls.end()),
              (Texts{Write(kUnit1 + 0x0A0), Write(kUnit1 + 0x020 + 12)}))
        << "the two gates that held the route, rewritten 0; no CNTL";
    EXPECT_EQ(NonZeroRegisters(*fun), (Registers{{"CTI_1_CNTL", 1}})) << "the unit stays enabled";
}

TEST_F(CrossTriggerTest, AFailedWriteEndsTheCallWithItsNumberedText)
{
    const QxTesting::TraceLogCapture log;
    const QxTesting::TemporaryFolder folder;
    environment_.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    const struct {
        const char* what;
        std::uint32_t address;  // 0: the memory-map call fails
        bool enable;
        const char* error;
        const char* logged;
    } rows[] = {
        {"memory map", 0, true, "Modify memory failed", "CrossTriggerFun: Error in CleanUp() - Modify memory failed"},
        {"unlock", kUnit0 + 0xFB0, true, "Memory write failed", "CrossTriggerFun: Error 0 in CleanUp() - Memory write failed"},
        {"lock", kUnit0 + 0x008, true, "Memory write failed", "CrossTriggerFun: Error 1 in CleanUp() - Memory write failed"},
        {"acknowledge", kUnit1 + 0x010, true, "Memory write failed",
         "CrossTriggerFun: Error 2 in CleanUp() - Memory write failed"},
        {"CNTL 0", kUnit0, false, "Memory write failed", "CrossTriggerFun: Error 3 in Enable() - Memory write failed"},
        {"input gate", kUnit1 + 0x020 + 12, true, "Memory write failed",
         "CrossTriggerFun: Error 4 in Enable() - Memory write failed"},
        {"output gate", kUnit1 + 0x0A0, true, "Memory write failed",
         "CrossTriggerFun: Error 5 in Enable() - Memory write failed"},
        {"CNTL 1", kUnit1, true, "Memory write failed", "CrossTriggerFun: Error 6 in Enable() - Memory write failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor));
        std::filesystem::remove(folder.Path() / RegisterLog::kFileName);
        Held<CrossTriggerFun> fun = Make();
        Select(*fun, {{"Channel 2", "Unit Routes", {"CORE_A"}}});
        if (row.address == 0) {
            partner_.SetOutcome("ModifyMemoryMap", TestTarget::Outcome::kFail);
        } else {
            ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kProcessor, kEmuTgtLinkFaultAddress, row.address, nullptr, -1));
        }
        const std::size_t before = partner_.Calls().size();
        std::string error;
        EXPECT_FALSE(fun->Program(row.enable, nullptr, error));
        partner_.SetOutcome("ModifyMemoryMap", TestTarget::Outcome::kAnswer);
        EXPECT_EQ(error, row.error);
        EXPECT_THAT(log.Lines(), Contains(HasSubstr(row.logged)));
        const Texts calls = CallsSince(before);
        ASSERT_FALSE(calls.empty());
        if (row.address == 0) {
            EXPECT_EQ(calls, Texts{"ModifyMemoryMap(" + std::to_string(kUnit0) + ", 4095)"}) << "no unit touched";
        } else {
            EXPECT_EQ(calls.back(), Write(row.address)) << "nothing after the failed write";
        }
        const std::string registerLog = QxTesting::ReadFile(folder.Path() / RegisterLog::kFileName);
        EXPECT_EQ(registerLog.rfind("Enable Cross Trigger write start:\n", 0), 0u) << registerLog;
        EXPECT_THAT(registerLog, ::testing::EndsWith("Disable Cross Trigger write end:\n")) << "closed on the return";
    }
}

TEST_F(CrossTriggerTest, AnEnablingIsFramedInTheRegisterLogWithTheRegistersNames)
{
    const QxTesting::TraceLogCapture log;
    const QxTesting::TemporaryFolder folder;
    environment_.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    Held<CrossTriggerFun> fun = Make();
    ASSERT_EQ(fun->CleanUp(), "");
    Select(*fun, {{"Channel 2", "Unit Routes", {"CORE_A"}}});
    std::filesystem::remove(folder.Path() / RegisterLog::kFileName);
    std::string error;
    ASSERT_TRUE(fun->Program(true, nullptr, error));
    const std::string text = QxTesting::ReadFile(folder.Path() / RegisterLog::kFileName);
    const std::string expectedStart = "Enable Cross Trigger write start:\n"
                                      "\tMemory Write: Reg CTI_0_CTIINTACK_0, Address= 0x80010010, Data= 0x000000ff\n"
                                      "\tMemory Write: Reg CTI_0_CTIINTACK_0, Address= 0x80010010, Data= 0x00000000\n";
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_THAT(text, HasSubstr("Disable Cross Trigger write end:\nEnable Cross Trigger write start:\n"));
    EXPECT_THAT(text, HasSubstr("\tMemory Write: Reg CTI_1_CTIINEN_3, Address= 0x8001102c, Data= 0x00000004\n"));
    EXPECT_THAT(text, HasSubstr("\tMemory Write: Reg CTI_1_CNTL, Address= 0x80011000, Data= 0x00000001\n"
                                "Disable Cross Trigger write end:\n"));
}

TEST_F(CrossTriggerTest, RegisterNamesWithinEachUnitAndUnknownOutsideThem)
{
    Held<CrossTriggerFun> fun = Make();
    const std::pair<std::uint32_t, const char*> rows[] = {
        {kUnit0, "CTI_0_CNTL"},
        {kUnit0 + 0x008, "CTI_0_LOCK"},
        {kUnit0 + 0x010, "CTI_0_CTIINTACK_0"},
        {kUnit0 + 0x018, "CTI_0_CTIAPPCLEAR_0"},
        {kUnit0 + 0x02C, "CTI_0_CTIINEN_3"},
        {kUnit0 + 0x03C, "CTI_0_CTIINEN_7"},
        {kUnit0 + 0x0A4, "CTI_0_CTIOUTEN1"},
        {kUnit0 + 0x0A8, "CTI_0_CTIOUTEN2"},
        {kUnit1 + 0xFB0, "CTI_1_UNLOCK"},
        {kUnit0 + 0x100, "CTI_0_Unknown"},
        {0x90000000, "Unknown"},
    };
    for (const auto& [address, name] : rows) {
        SCOPED_TRACE(address);
        EXPECT_EQ(fun->GetRegisterName(address), name);
    }
}

TEST_F(CrossTriggerTest, TheFactoryMakesItForTheCrossTriggerPatternOverTheRecordsDatabase)
{
    TargetOperations::ServerSetupState().functionTable = {
        {TargetOperations::CROSS_TRIGGER_MODULE, kDatabase, "Cross Trigger", "MOD_CROSS_TRIGGER", 0},
        {0x9ABC1DEF, kDatabase, "Cross Trigger", "MOD_CROSS_TRIGGER", 0},
        {0x90002000, kDatabase, "Other", "MOD_OTHER", 0}};
    for (const std::uint32_t code : {TargetOperations::CROSS_TRIGGER_MODULE, 0x9ABC1DEFu}) {
        SCOPED_TRACE(code);
        const Held<TargetOperations::SubOperation> made(TargetOperations::CreateSubOperation(code, server_.get()));
        auto* fun = dynamic_cast<CrossTriggerFun*>(made.get());
        ASSERT_NE(fun, nullptr);
        EXPECT_EQ(fun->GetModuleId(), code);
        EXPECT_EQ(fun->UnitCount(), 2u) << "initialised from the record's database";
    }
    EXPECT_EQ(TargetOperations::CreateSubOperation(0x90002000, server_.get()), nullptr) << "not the pattern";
    EXPECT_EQ(TargetOperations::CreateSubOperation(TargetOperations::CROSS_TRIGGER_MODULE, nullptr), nullptr)
        << "no server";
    TargetOperations::ServerSetupState().functionTable.clear();
    EXPECT_EQ(TargetOperations::CreateSubOperation(TargetOperations::CROSS_TRIGGER_MODULE, server_.get()), nullptr)
        << "no default file: the record must name one";
}

TEST_F(CrossTriggerTest, ItIsEnabledOnlyAsTheCrossTriggerModule)
{
    Held<CrossTriggerFun> fun = Make();
    EXPECT_FALSE(fun->IsEnabled(TargetOperations::CROSS_TRIGGER_MODULE));
    fun->SetActive(true);
    EXPECT_TRUE(fun->IsEnabled(TargetOperations::CROSS_TRIGGER_MODULE));
    EXPECT_FALSE(fun->IsEnabled(TargetOperations::SYNC_SET_CODE));
    EXPECT_FALSE(fun->IsEnabled(0x90002000));
}

}  // namespace
