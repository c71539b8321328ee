// The XTM module's sub-operation over a server whose host target's memory is
// a simulated processor of EmuTgtLink and whose database is
// data/xtm_parts.xml (its base address and page): which counter, timer or
// router a job takes, the words each function's enable and disable write,
// a failure at each step, the counter read back and the register log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "LumenTesting.h"
#include "ReferenceCounting.h"
#include "evx_job_manager_factory.h"
#include "evx_job_manager_interface.h"
#include "host_testing/test_target.h"
#include "lumen_binding.h"
#include "operation_server.h"
#include "property_parts.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "register_log.h"
#include "trace_log_testing/trace_log_capture.h"
#include "xtm_operation.h"
#include "xtm_resource.h"

namespace {

using HostTesting::TestTarget;
using PropertyParts::Part;
using PropertyParts::Text;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using TargetOperations::XTMOperation;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Writes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

constexpr const char* kProcessor = "XtmOperationTest/q9x";
constexpr const char* kDatabase = "xtm_parts.xml";
// Base and page must match those in the test database. The operation takes them from there, while
// the fixture pokes and peeks with these constants.
constexpr std::uint32_t kBase = 0x4A100000;
constexpr std::uint16_t kPage = 2;
// Selects the resource record and is also given to the server, so both sides must use the same
// number for the fixture to see what the operations take.
constexpr std::int32_t kModule = 3;
// The module's control word as the hardware answers it: 8 counters, 2
// timers.
constexpr std::uint32_t kControl = 8u << 7 | 2u << 13;
constexpr std::uint32_t kGlobalEnable = 0xF0;

// Operations here are short-lived: most calls go through a newly made one. What carries over from
// an enable to its disable is the module's resource record and the simulated registers, so SetUp
// brings both to a known state.
class XtmOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the database is opened, so that its name is looked up in the test data.
        environment_.Set("LUMEN_XMLDB", EVX_SYSTRACE_TEST_DATA);
        database_ = CreatePropertyDBByName(kDatabase, 0);
        // A handle of 0 is valid; a negative one means that the database did not open.
        ASSERT_GE(database_, 0);
        TargetOperations::ResetJobManagerBinding();
        LumenTest_Reset();
        LumenTest_AddCpu(TargetOperations::kDummyCpuName, 31);
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kProcessor, false, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor));
        target_.UseAdapter(EmuTgtLinkTesting::Adapter(kProcessor));
        // Poked after the reset, which clears the simulated memory, and before any operation
        // exists, because the first construction reads the counts. The control word is 8 << 7 | 2
        // << 13 = 0x4400, and the word at 0x7C is the number of routers.
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kProcessor, kPage, kBase, kControl));
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kProcessor, kPage, kBase + 0x7C, 8));
        XTMResource& record = Record();
        // The record outlives the operations. Empty masks mean that no function is taken, and
        // clearing the configured flag makes the next construction read the counts again.
        record.counterMask = 0;
        record.routerMask = 0;
        record.configured = false;
        server_.reset(new TargetOperations::OperationServer(
            &target_, database_, 0, nullptr, new TargetOperations::JobManagerInterface(TargetOperations::kDummyCpuName),
            kModule));
    }

    void TearDown() override
    {
        // The server goes first, while the job manager binding and the CPU it was built over still
        // exist.
        server_.reset();
        TargetOperations::ResetJobManagerBinding();
        LumenTest_Reset();
    }

    static XTMResource& Record() { return *XTMResource::Get(kModule); }

    // One for a call, as the operations make it.
    Held<XTMOperation> Make()
    {
        // The job manager comes with a reference for the caller, which is given back once the
        // operation has been built.
        TargetOperations::JobManagerInterface* jobs = server_->GetJobManager();
        Held<XTMOperation> made(new XTMOperation(server_.get(), jobs));
        jobs->Release();
        return made;
    }

    Held<IProperty> Tree(std::vector<Part> parts)
    {
        return PropertyParts::Build(database_, Part("root", std::move(parts)));
    }

    // The words written since the last forgetting, at their offsets.
    static Writes Written()
    {
        // Order and repeats are kept. Tests compare the whole list, so a register written twice
        // appears twice and a swapped pair fails.
        Writes writes;
        for (const auto& [address, value] : EmuTgtLinkTesting::WrittenWords(kProcessor)) {
            writes.emplace_back(static_cast<std::uint32_t>(address - kBase), value);
        }
        return writes;
    }

    // The access log and the faults go; the register block's words stay.
    static void Forget()
    {
        // Covers 0x80 words, offsets 0 to 0x1FC, which takes in every register these tests use.
        // All words are read before the reset wipes them and poked back afterwards. A register
        // beyond this range would come back cleared.
        std::uint32_t words[0x80] = {};
        for (std::uint32_t index = 0; index < 0x80; ++index) {
            EXPECT_TRUE(EmuTgtLinkTesting::Peek(kProcessor, kPage, kBase + 4 * index, &words[index]));
        }
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor));
        for (std::uint32_t index = 0; index < 0x80; ++index) {
            ASSERT_TRUE(EmuTgtLinkTesting::Poke(kProcessor, kPage, kBase + 4 * index, words[index]));
        }
    }

    static std::uint32_t Word(std::uint32_t offset)
    {
        std::uint32_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::Peek(kProcessor, kPage, kBase + offset, &value));
        return value;
    }

    static void Set(std::uint32_t offset, std::uint32_t value)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kProcessor, kPage, kBase + offset, value));
    }

    // Returns the index of the function taken, or -1. The error text must stay empty in both
    // cases, so a caller has to go by the index.
    std::int32_t Enable(IProperty* tree)
    {
        std::string error;
        const std::int32_t index = Make()->XTMEnable(tree, error);
        EXPECT_EQ(error, "") << "the error is left alone";
        return index;
    }

    // Gives all ones when the tree has no counter value property, so that a missing property
    // cannot pass for a counter that reads 0.
    static std::uint64_t CounterValue(XTMOperation& xtm, IProperty* tree)
    {
        const Held<TargetOperations::IIntegerProperty> value{
            CastIInteger(xtm.JobManager()->FindPropertyByKind(tree, 0x80070010))};
        return value != nullptr ? value->GetValue() : ~std::uint64_t{0};
    }

    // Needs the index that Enable returned, since the new operation made here does not know which
    // function was taken.
    bool Disable(IProperty* tree, std::int32_t index)
    {
        std::string error;
        return Make()->XTMDisable(tree, error, index);
    }

    QxTesting::ScopedEnvironment environment_;
    int database_ = -1;
    // Declared before the server, which is given its address, and therefore destroyed after it.
    TestTarget target_{std::string("Vell2/Q9x_0")};
    Held<TargetOperations::OperationServer> server_;
};

TEST_F(XtmOperationTest, ConstructionReadsTheModulesCountsOnceAtTheDatabasesBaseAndPage)
{
    // A stale count that the first construction has to replace. The registers set next answer 12
    // counters, 3 timers and 5 routers.
    Record().counterCount = 1;
    Set(0, 12u << 7 | 3u << 13);
    Set(0x7C, 5);
    Held<XTMOperation> xtm = Make();
    EXPECT_EQ(xtm->BaseAddress(), kBase);
    EXPECT_EQ(xtm->Page(), kPage);
    EXPECT_EQ(xtm->PropertyDatabase(), database_);
    EXPECT_TRUE(Record().configured);
    EXPECT_EQ(Record().counterCount, 12u);
    EXPECT_EQ(Record().timerCount, 3u);
    EXPECT_EQ(Record().routerCount, 5u);
    // The hardware now answers 8 counters, but the configured flag is set, so a second
    // construction keeps the recorded 12.
    Set(0, kControl);
    Make();
    EXPECT_EQ(Record().counterCount, 12u) << "read once";

    // Counter values start at 0x180 with four bytes each, so counter 3 is at 0x180 + 4 * 3 =
    // 0x18C.
    EXPECT_EQ(xtm->GetRegisterName(kBase + 0x18C), "XTM CTCNTR3 Reg");
    EXPECT_EQ(xtm->GetRegisterName(kBase + 0x200), "Unknown register");
    EXPECT_FALSE(xtm->IsEnabled(0));

    // Without a kind part the answer is -1. With several, the lowest kind wins, whatever their
    // order in the tree.
    const struct {
        std::vector<Part> parts;
        std::int32_t kind;
    } kinds[] = {
        {{}, -1},
        {{Part("Function Kind 2")}, 2},
        {{Part("Function Kind 2"), Part("Function Kind 0")}, 0},
    };
    for (const auto& row : kinds) {
        EXPECT_EQ(xtm->GetFunctionKind(Tree(row.parts).get()), row.kind);
    }
    // Without a server there is neither a database nor a job manager. The calls must answer -1
    // instead of following a null pointer.
    Held<XTMOperation> serverless(new XTMOperation(nullptr, nullptr));
    EXPECT_EQ(serverless->PropertyDatabase(), -1);
    EXPECT_EQ(serverless->GetFunctionKind(Tree({Part("Function Kind 0")}).get()), -1) << "no job manager";
    std::string error;
    EXPECT_EQ(serverless->XTMEnable(Tree({Part("Counter")}).get(), error), -1);
}

TEST_F(XtmOperationTest, TheDatabaseReadersTakeTheValueOfThePropertyOfAnId)
{
    Held<XTMOperation> xtm = Make();
    // The integer reader answers 0 for a missing property, a wrong type and an exception alike, so
    // a caller cannot tell these from a stored 0. The string reader has an empty optional for
    // them.
    EXPECT_EQ(xtm->GetIntegerFromDatabase(database_, 0x8007000C), 0x1F4u);
    EXPECT_EQ(xtm->GetStringFromDatabase(database_, 0x80070030), "XTM0");
    EXPECT_EQ(xtm->GetIntegerFromDatabase(database_, 0x80070030), 0u) << "another kind";
    EXPECT_EQ(xtm->GetStringFromDatabase(database_, 0x8007000C), std::nullopt) << "another kind";
    EXPECT_EQ(xtm->GetIntegerFromDatabase(database_, 0x7FFFFFF0), 0u) << "none";
    EXPECT_EQ(xtm->GetStringFromDatabase(-1, 0x80070030), std::nullopt) << "no database";
    EvxPropertyKitTest_ThrowNext("GetPropertyFromDBByEnum", "refused");
    EXPECT_EQ(xtm->GetIntegerFromDatabase(database_, 0x8007000C), 0u);
    EXPECT_STREQ(xtm->GetLastError(), "refused");
    // A null text makes the kit throw an int. There is no message to take over, so the last error
    // becomes the general one.
    EvxPropertyKitTest_ThrowNext("GetPropertyFromDBByEnum", nullptr);
    EXPECT_EQ(xtm->GetStringFromDatabase(database_, 0x80070030), std::nullopt);
    EXPECT_STREQ(xtm->GetLastError(), "Exception in calling Helper");
}

TEST_F(XtmOperationTest, TheDatabaseReadersTakeTheValueOfThePropertyOfAName)
{
    Held<XTMOperation> xtm = Make();
    EXPECT_EQ(xtm->GetIntegerFromDatabase(database_, "Interval"), 0x1F4u);
    EXPECT_TRUE(xtm->GetBooleanFromDatabase(database_, "Interval Bit 10"));
    EXPECT_FALSE(xtm->GetBooleanFromDatabase(database_, "Overflow")) << "false by default";
    EXPECT_EQ(xtm->GetIntegerFromDatabase(database_, "Module Name"), 0u) << "another kind";
    EXPECT_FALSE(xtm->GetBooleanFromDatabase(database_, "Interval")) << "another kind";
    EXPECT_EQ(xtm->GetIntegerFromDatabase(database_, "No Such Property"), 0u) << "none";
    EXPECT_EQ(xtm->GetIntegerFromDatabase(database_, static_cast<const char*>(nullptr)), 0u) << "no name";
    EXPECT_FALSE(xtm->GetBooleanFromDatabase(-1, "Interval Bit 10")) << "no database";
    // The readers by name go through a different kit function than those by id, so their exception
    // handling needs its own check.
    EvxPropertyKitTest_ThrowNext("GetPropertyFromDB", "refused");
    EXPECT_FALSE(xtm->GetBooleanFromDatabase(database_, "Interval Bit 10"));
    EXPECT_STREQ(xtm->GetLastError(), "refused");
}

TEST_F(XtmOperationTest, KitExceptionsOfThePropertyUpdatesBecomeTheLastErrorAndTheTreeIsStillTaken)
{
    // One operation serves all rows, so each row also shows that the last error is replaced by the
    // newer one.
    Held<XTMOperation> xtm = Make();
    Held<IProperty> tree = Tree({Part("Counter")});
    xtm->SetRootProperty(tree.get());
    const struct {
        const char* function;
        const char* text;  // null: an int
        const char* error;
        bool update;  // UpdateProperties, else ApplyProperties
    } rows[] = {
        {"ConvertBack", "not converted", "not converted", false},
        {"UpdateSubProperties", nullptr, "Exception in calling Helper", false},
        {"UpdateSubProperties", "not rebuilt", "not rebuilt", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.function);
        // Kept for comparing addresses only, as the call may release the object behind it.
        IProperty* before = xtm->RootProperty();
        EvxPropertyKitTest_ThrowNext(row.function, row.text);
        EXPECT_NO_THROW(row.update ? xtm->UpdateProperties(tree.get()) : xtm->ApplyProperties(tree.get(), tree.get()));
        EXPECT_STREQ(xtm->GetLastError(), row.error);
        EXPECT_NE(xtm->RootProperty(), before) << "a clone of the tree kept";
        EXPECT_NE(xtm->RootProperty(), tree.get());
    }
}

// Free functions are found from the bits of the record's masks. Timers run on the first counters
// and share their mask, while routers have a mask of their own.
TEST_F(XtmOperationTest, AJobTakesTheFirstFreeFunctionOfItsKindOrFindsItUnavailable)
{
    // A 64-bit counter needs two neighbours starting at an even index. With mask 0x9, counters 1
    // and 2 are both free but do not form such a pair, 0-1 and 2-3 are each half taken, and so 4
    // is chosen. A 32-bit counter takes the lowest clear bit, 1. With mask 0x3 no timer is left
    // although six counters are free, because the module has two timers.
    const struct {
        const char* name;
        std::uint32_t counters;
        std::uint32_t routers;
        std::vector<Part> parts;
        std::uint32_t chosen;
        std::int32_t index;
    } rows[] = {
        {"counters 0 and 3 taken: the first 64-bit counter is 4", 0x9, 0, {Part("Counter"), Part("64 Bit")},
         0x80071000, 4},
        {"a 32-bit counter: 1", 0x9, 0, {Part("Counter")}, 0x80071000, 1},
        {"counter 0 taken: timer 1", 0x1, 0, {Part("Timer")}, 0x80072000, 1},
        {"counters 0 and 1 taken: no timer", 0x3, 0, {Part("Timer")}, 0x80072000, -1},
        {"every counter taken", 0xFF, 0, {Part("Counter")}, 0x80071000, -1},
        {"router 0 taken", 0, 0x1, {Part("Router")}, 0x80073000, 1},
        {"every router taken", 0, 0xFF, {Part("Router")}, 0x80073000, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set anew for each row, because a successful enable leaves its function marked as taken.
        Record().counterMask = row.counters;
        Record().routerMask = row.routers;
        Held<IProperty> tree = Tree(row.parts);
        auto* choice = dynamic_cast<TargetOperations::Property*>(
            Make()->JobManager()->FindPropertyByKind(tree.get(), row.chosen));
        ASSERT_NE(choice, nullptr);
        // The flag starts opposite to the expected result, so that marking has to write it in both
        // directions: cleared when nothing is free, set when something is.
        choice->SetFlag(row.index < 0);
        Make()->MarkUnavailableFunctions(tree.get());
        EXPECT_EQ(choice->GetFlag(), row.index >= 0);
        // Drops the accesses made so far, so that the list below holds the writes of the enable
        // alone.
        Forget();
        EXPECT_EQ(Enable(tree.get()), row.index);
        if (row.index < 0) {
            EXPECT_EQ(Written(), (Writes{{0, kControl | 1}})) << "the module enabled, nothing of the function";
            EXPECT_EQ(Record().counterMask, row.counters);
            EXPECT_EQ(Record().routerMask, row.routers);
        }
    }
}

TEST_F(XtmOperationTest, EachFunctionWritesItsWordsAndItsDisableGivesItBack)
{
    // Bit 31 belongs to none of the functions tried. It must survive each enable and disable,
    // which shows that the word is read, changed and written back rather than overwritten.
    Set(kGlobalEnable, 0x80000000);
    const struct {
        const char* name;
        std::vector<Part> parts;
        std::int32_t index;
        // In a control word the event sits from bit 16 up: event 3 with bits 3, 4 and 5 and the
        // enable bit 0 gives 0x30000 | 0x38 | 1 = 0x30039. Each counter is stopped with 2 before
        // it is set up, and its global enable bit comes last. A 64-bit counter stops both halves,
        // starts the second before the first and sets two global bits, hence 0x80000003. A router
        // takes the bare event number in its own register and has no global enable.
        Writes enable;
        // Disabling stops the function first and then clears its global enable bits. A timer's
        // control word is also set to 0, and a router's register is just zeroed.
        Writes disable;
    } rows[] = {
        {"counter of event 3 with every option and kind 2",
         {Part("Counter"), Part("Function Kind 2"), Part("Event Type", Text("Event 3")), Part("Control Bit 3"),
          Part("Control Bit 5"), Part("Control Bit 4")},
         0,
         {{0, kControl | 2 << 1 | 1}, {0x100, 2}, {0x100, 0x30039}, {kGlobalEnable, 0x80000001}},
         {{0x100, 2}, {kGlobalEnable, 0x80000000}}},
        {"64-bit counter of event 5",
         {Part("Counter"), Part("64 Bit"), Part("Event Type", Text("Event 5"))},
         0,
         {{0, kControl | 1}, {0x100, 2}, {0x104, 2}, {0x104, 5}, {0x100, 0x50005}, {kGlobalEnable, 0x80000003}},
         {{0x100, 2}, {0x104, 2}, {kGlobalEnable, 0x80000000}}},
        {"counter without an event: stopped, not enabled", {Part("Counter")}, 0, {{0, kControl | 1}, {0x100, 2}},
         {{0x100, 2}, {kGlobalEnable, 0x80000000}}},
        {"interval timer of event 5",
         {Part("Timer"), Part("Event Type", Text("Event 5")), Part("Interval Start"), Part("Interval"),
          Part("Interval Bit 10")},
         0,
         {{0, kControl | 1}, {0x100, 2}, {0x44, 0x1F4}, {0x100, 0x50501}, {kGlobalEnable, 0x80000001}},
         {{0x100, 2}, {0x100, 0}, {kGlobalEnable, 0x80000000}}},
        {"router of event 5, unshifted", {Part("Router"), Part("Event Type", Text("Event 5"))}, 0,
         {{0, kControl | 1}, {0x80, 5}}, {{0x80, 0}}},
        {"an event below the events counts event 0", {Part("Router"), Part("Event Type", Text("Below The Events"))},
         0, {{0, kControl | 1}, {0x80, 0}}, {{0x80, 0}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The expected first word is built from the plain control word, so the enable and kind
        // bits of the previous row have to go. This precedes Forget, which carries the restored
        // word over.
        Set(0, kControl);
        Held<IProperty> tree = Tree(row.parts);
        Forget();
        EXPECT_EQ(Enable(tree.get()), row.index);
        EXPECT_EQ(Written(), row.enable);
        // Holds for the counter without an event too: it is taken although it was not started, so
        // it still has to be disabled.
        EXPECT_NE(Record().counterMask | Record().routerMask, 0u);
        Forget();
        EXPECT_TRUE(Disable(tree.get(), row.index));
        EXPECT_EQ(Written(), row.disable);
        EXPECT_EQ(Record().counterMask, 0u);
        EXPECT_EQ(Record().routerMask, 0u) << "a router is given back too";
    }
    Forget();
    Held<IProperty> counter = Tree({Part("Counter")});
    // An index outside 0 to 31 has no bit in the 32-bit masks. It is refused before any register
    // is touched.
    EXPECT_FALSE(Disable(counter.get(), -1));
    EXPECT_FALSE(Disable(counter.get(), 32));
    EXPECT_FALSE(Disable(Tree({}).get(), 0)) << "no function chosen";
    EXPECT_EQ(Written(), Writes{}) << "nothing written";
}

TEST_F(XtmOperationTest, AFailedAccessAtEachStepEndsWithItsRecordTheLogClosedAndTheFunctionGivenBack)
{
    const QxTesting::TraceLogCapture trace;
    // With a folder to write to, the register log is really opened during the sequence, which
    // gives the check that it is closed again its meaning.
    const QxTesting::TemporaryFolder folder;
    environment_.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    // The trees decide the number of accesses. The 64-bit counter makes eight: the module's
    // control word read and written, two stops, two control words, then the global enable read and
    // written. The timer makes seven, with one stop, the interval and one control word in the
    // middle.
    const std::vector<Part> counter{Part("Counter"), Part("64 Bit"), Part("Event Type")};
    const std::vector<Part> timer{Part("Timer"), Part("Event Type"), Part("Interval Reload"), Part("Interval")};
    const std::vector<Part> router{Part("Router"), Part("Event Type")};
    // The call of the sequence that fails (from 1) and the record it writes.
    const struct {
        // A reference to one of the vectors above, which therefore have to outlive the table.
        const std::vector<Part>& parts;
        std::uint64_t call;
        const char* record;
    } rows[] = {
        {counter, 1, "Error 0 in XTMEnable() - Memory read failed"},
        {counter, 2, "Error 1 in XTMEnable() - Memory write failed"},
        {counter, 3, "Error 0 in EnableCounter() - Memory write failed"},
        {counter, 4, "Error 1 in EnableCounter() - Memory write failed"},
        {counter, 5, "Error 3 in EnableCounter() - Memory write failed"},
        {counter, 6, "Error 4 in EnableCounter() - Memory write failed"},
        {counter, 7, "Error 5 in EnableCounter() - Memory read failed"},
        {counter, 8, "Error 6 in EnableCounter() - Memory write failed"},
        {timer, 3, "Error 0 in EnableTimer() - Memory write failed"},
        {timer, 4, "Error 1 in EnableTimer() - Memory write failed"},
        {timer, 5, "Error 2 in EnableTimer() - Memory write failed"},
        {timer, 6, "Error 3 in EnableTimer() - Memory read failed"},
        {timer, 7, "Error 4 in EnableTimer() - Memory write failed"},
        {router, 3, "Error 0 in EnableRouter() - Memory write failed"},
    };
    Make();  // the counts read
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record);
        Held<IProperty> tree = Tree(row.parts);
        // Made before the fault is armed, so that the failing call belongs to the enable and not
        // to the construction.
        Held<XTMOperation> xtm = Make();
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kProcessor, kEmuTgtLinkFaultNthCall, row.call, nullptr, 5));
        std::string error;
        EXPECT_EQ(xtm->XTMEnable(tree.get(), error), -1);
        EXPECT_THAT(trace.Lines(), Contains(HasSubstr(std::string("XTMOperation: ") + row.record)));
        EXPECT_FALSE(xtm->IsRegisterLogOpen());
        EXPECT_EQ(Record().counterMask, 0u) << "given back";
        EXPECT_EQ(Record().routerMask, 0u) << "given back";
        // Removes the fault and the access log before the next row, but keeps the register words.
        Forget();
    }
}

TEST_F(XtmOperationTest, ACounterIsReadIntoTheTreeWithItsOverflow)
{
    const QxTesting::TraceLogCapture trace;
    // The words at 0x190 and 0x194 are counters 4 and 5, the halves of a 64-bit counter at index
    // 4: 1 << 32 | 2 = 0x100000002. The word at 0x114 is counter 5's control word, 0x100 + 4 * 5,
    // with the overflow bit 0x40 set. Counter 2 is at 0x188.
    Set(0x190, 0x1);
    Set(0x194, 0x2);
    Set(0x114, 0x40);
    Set(0x188, 7);
    const struct {
        const char* name;
        std::vector<Part> parts;
        std::int32_t index;
        std::uint64_t value;
        bool overflow;
    } rows[] = {
        {"64 bits: the upper word first, the overflow of the second control word",
         {Part("64 Bit"), Part("Counter Value"), Part("Overflow")}, 4, 0x100000002, true},
        {"32 bits", {Part("Counter Value"), Part("Overflow")}, 2, 7, false},
        {"an index out of range reads nothing", {Part("Counter Value"), Part("Overflow")}, 32, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Held<IProperty> tree = Tree(row.parts);
        Held<XTMOperation> xtm = Make();
        auto* jobs = xtm->JobManager();
        Held<TargetOperations::IBooleanProperty> overflow(
            CastIBoolean(jobs->FindPropertyByKind(tree.get(), 0x80070011)));
        // For an index in range the property starts opposite to the expected overflow, so it has
        // to be written either way. For index 32 it starts false and must stay so.
        overflow->SetValue(!row.overflow && row.index < 32);
        xtm->UpdateCounterValue(tree.get(), row.index);
        EXPECT_EQ(CounterValue(*xtm, tree.get()), row.value);
        EXPECT_EQ(overflow->GetValue(), row.overflow);
    }

    // A failed read of the second word: the value stays, the record names the
    // step.
    Held<IProperty> tree = Tree({Part("64 Bit"), Part("Counter Value")});
    // The upper word has been read by the time this address fails. The property must keep its old
    // 0 and not take half a value.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kProcessor, kEmuTgtLinkFaultAddress, kBase + 0x194, nullptr, 5));
    Make()->UpdateCounterValue(tree.get(), 4);
    EXPECT_EQ(CounterValue(*Make(), tree.get()), 0u);
    EXPECT_THAT(trace.Lines(),
                Contains(HasSubstr("XTMOperation: Error 2 in UpdateCounterValue() - Memory read failed")));
}

TEST_F(XtmOperationTest, TheRegisterLogFramesTheEnableAndTheDisableOfACounter)
{
    const QxTesting::TraceLogCapture trace;
    const QxTesting::TemporaryFolder folder;
    environment_.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    // No event is given, so the database's default, event 3, appears as 0x00030001 in the log.
    Held<IProperty> tree = Tree({Part("Counter"), Part("Event Type")});
    // Both steps have to succeed, as the file is compared as a whole. Each is made by its own
    // operation, so the second must append to the log of the first.
    ASSERT_EQ(Enable(tree.get()), 0);
    ASSERT_TRUE(Disable(tree.get(), 0));
    EXPECT_EQ(QxTesting::ReadFile(folder.Path() / RegisterLog::kFileName),
              "Enable TXM Counter write start:\n"
              "\tMemory Write: Reg XTM CTCR0 Reg, Address= 0x4a100100, Data= 0x00000002\n"
              "\tMemory Write: Reg XTM CTCR0 Reg, Address= 0x4a100100, Data= 0x00030001\n"
              "\tMemory Read: Reg XTM CTGNBL0 Reg, Address= 0x4a1000f0, Data= 0x00000000\n"
              "\tMemory Write: Reg XTM CTGNBL0 Reg, Address= 0x4a1000f0, Data= 0x00000001\n"
              "Enable TXM Counter write end:\n"
              "Disable TXM Counter write Start:\n"
              "\tMemory Write: Reg XTM CTCR0 Reg, Address= 0x4a100100, Data= 0x00000002\n"
              "\tMemory Read: Reg XTM CTGNBL0 Reg, Address= 0x4a1000f0, Data= 0x00000001\n"
              "\tMemory Write: Reg XTM CTGNBL0 Reg, Address= 0x4a1000f0, Data= 0x00000000\n"
              "Disable TXM Counter write end:\n");
    // The module's control word is written before the log opens.
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("OCPOperation: Memory Write: Reg XTM CTCNL Reg, "
                                                  "Address= 0x4a100000, Page = 0x2, Data= 0x00004401")));
}

}  // namespace
