// The VELL5 layout of the OCP watch-point module: the one sequence that
// programs it at page 1 from the tree's data-function property, its
// master-id match and mask words, what a missing select or device
// configuration does, and its release.
#include "ocp_operation_vell5.h"

#include "config_manager_testing/config_manager_library.h"
#include "device_config_manager.h"
#include "module_fixture.h"
#include "qx_testing/temporary_folder.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using ModuleTesting::Part;
using ModuleTesting::Writes;
using PropertyParts::Address;
using PropertyParts::Flag;
using PropertyParts::Text;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using TargetOperations::OCPOperationVELL5;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using OCPOperationVELL5Test = ModuleTesting::ModuleTest<OCPOperationVELL5, ModuleTesting::OcpParts>;

// The clock register is compared by its full address, while the module's other registers appear in
// the expected writes as offsets from kBase.
constexpr std::uint64_t kClock = OCPOperationVELL5::kClockEnableAddress;

// Hands out the first count of eight select parts. The count must not exceed 8, because a larger
// one would move the end iterator past the vector. Eight is the complete set that the sequence
// needs; a smaller number builds the tree that makes it stop early.
std::vector<Part> Selects(std::size_t count)
{
    // The 5 and the 15 make the packing order visible. Each select takes four bits with the first
    // one lowest, so 1, 5, 15, 1, 1, 1, 1, 1 becomes the single word 0x11111F51 that the tests
    // expect at offset 0x54.
    const std::vector<Part> all = {{"select 1"}, {"select 5"}, {"select 15"}, {"select 1"},
                                   {"select 1"}, {"select 1"}, {"select 1"},  {"select 1"}};
    return std::vector<Part>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
}

// The data function with filter 0 on master id 0x112, mask 0x3F, and the
// parts given.
std::vector<Part> DataFunction(std::vector<Part> more, std::size_t selects = 8)
{
    // There is no kind among these parts: a test adds it through the extra parts, and without it
    // the kind reads as 0. The two addresses land in descending register order, address 1 (0x1000)
    // at 0x2C and address 2 (0x2000) at 0x28, and channel bit 1 becomes the word 0x2 at 0x50 when
    // the kind is 1.
    std::vector<Part> parts = {{"probe 2"},
                               {"filter 0", {{"master 0x112 mask 0x3F"}}},
                               {"selects", Selects(selects)},
                               {"channel bit 1"},
                               {"compression bit 0"},
                               {"trigger settings", {{"part"}, {"part"}, {"type 1"}}},
                               {"address 1", Address(0x1000)},
                               {"address 2", Address(0x2000)}};
    parts.insert(parts.end(), more.begin(), more.end());
    return {{"data function", parts}};
}

// Four pairs of a match word and a mask word, eight bytes apart: filter 0 at 0x30 and 0x34, filter
// 3 at 0x48 and 0x4C. The tree has a group for filter 0 alone, and the other three are still
// written, as zeros, so that no earlier filter setting stays in the module.
const Writes kMatchAndMask = {{0x30, 0x84800001}, {0x34, 0x7FC0070C}, {0x38, 0}, {0x3C, 0},
                              {0x40, 0},          {0x44, 0},          {0x48, 0}, {0x4C, 0}};

// Compares the whole list of writes, so both the order and the absence of extra writes count. The
// clock comes first, then the unlock at 0xFB0, then a first word to 0x24; the filters and the
// remaining settings follow, and a second word to 0x24 closes the sequence.
TEST_F(OCPOperationVELL5Test, OneSequenceProgramsTheModuleAtPageOne)
{
    const QxTesting::TraceLogCapture trace;
    Held<IProperty> tree = Tree(DataFunction({{"kind 1"}}));
    // The old text shows that a successful call clears the message instead of leaving what the
    // caller had there.
    std::string error = "old";
    ASSERT_TRUE(module_->Program(true, tree.get(), error));
    EXPECT_EQ(error, "");
    Writes expected = {{kClock, 1}, {0xFB0, 0xC5ACCE55}, {0x24, 0x60000002}};
    expected.insert(expected.end(), kMatchAndMask.begin(), kMatchAndMask.end());
    // The order within this tail matters to the failure test further down, which counts how many
    // writes precede each register: 0x54 is the twelfth write and therefore has 11 before it.
    const Writes rest = {{0x54, 0x11111F51}, {0x60, 0x1},   {0x28, 0x2000},
                         {0x2C, 0x1000},     {0x5C, 0x4001}, {0x50, 0x2},   {0x24, 0x80000082}};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(Written(), expected);
    // The expected pairs hold an address and a value but no page, so the page is checked on the
    // recorded call texts, where it is the last argument.
    EXPECT_THAT(target_.Calls(), Not(Contains(HasSubstr(", 0)")))) << "every write at page 1";
    EXPECT_TRUE(module_->IsEnabled(OCPOperationVELL5::kDataFunction));
    EXPECT_FALSE(module_->IsEnabled(OCPOperationVELL5::kEventFunction));
    EXPECT_EQ(module_->FunctionKind(), 1u);
    EXPECT_EQ(Notifications(), 1u);
    // No device configuration to record the selects in: logged, and the
    // module runs.
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("OCPOperationVELL5: Error 9 in ConfigureOCPWP() - Failed to save "
                                                  "device config data")));

    // Dropping the recorded writes lets the release be compared as a complete list of its own.
    ForgetWrites();
    ASSERT_TRUE(module_->Program(false, tree.get(), error));
    // The release zeroes the four match words and leaves the mask words as they are. The write to
    // 0x24 comes last, after the filters no longer hold a match.
    EXPECT_EQ(Written(), (Writes{{0x30, 0}, {0x38, 0}, {0x40, 0}, {0x48, 0}, {0x24, 0x20000000}}));
    EXPECT_FALSE(module_->IsEnabled(OCPOperationVELL5::kDataFunction));
}

// Compares the end of the sequence only, since the kind changes nothing but what is written from
// 0x50 on. Kind 1 puts the channel word there, kinds 0 and 2 put all ones, and kind 2 adds the two
// event registers: a rising edge on input 3 gives 1 << 3 = 0x8 at 0x64 and 0 at 0x68. The closing
// write to 0x24 is the same in each row.
TEST_F(OCPOperationVELL5Test, TheKindChoosesTheChannelFilterOrTheEventRegisters)
{
    const struct {
        const char* what;
        std::vector<Part> kind;
        std::uint32_t functionKind;
        Writes tail;
    } rows[] = {
        {"kind 0", {}, 0, {{0x50, 0xFFFFFFFF}, {0x24, 0x80000082}}},
        {"kind 1", {{"kind 1"}}, 1, {{0x50, 0x2}, {0x24, 0x80000082}}},
        {"kind 2",
         {{"kind 2"}, {"input 3", Text("Rising Edge")}},
         2,
         {{0x50, 0xFFFFFFFF}, {0x64, 0x8}, {0x68, 0}, {0x24, 0x80000082}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ForgetWrites();
        Held<IProperty> tree = Tree(DataFunction(row.kind));
        std::string error;
        ASSERT_TRUE(module_->Program(true, tree.get(), error));
        const Writes written = Written();
        // Stops here if too few writes were made, because the iterator arithmetic below would
        // otherwise step in front of the first element.
        ASSERT_GE(written.size(), row.tail.size());
        EXPECT_EQ(Writes(written.end() - static_cast<std::ptrdiff_t>(row.tail.size()), written.end()), row.tail);
        EXPECT_EQ(module_->FunctionKind(), row.functionKind);
    }
}

// Uses filter 1, so the words are expected at 0x38 and 0x3C. In the row with every qualifier,
// setting 3 shows as 0x300 in the match word, and mask 2 as 0x200 in the mask word, where the
// first row has the default mask 7 as 0x700. The mcmd setting 5 shows as 0x50000000. A group that
// is present but has no choice in it gives zeros, without those defaults.
TEST_F(OCPOperationVELL5Test, EachFiltersMatchAndMaskWordsCarryItsSettings)
{
    const struct {
        const char* what;
        std::vector<Part> filter;
        std::uint32_t match;
        std::uint32_t mask;
    } rows[] = {
        {"master id alone", {{"master 0x112 mask 0x3F"}}, 0x84800001, 0x7FC0070C},
        {"no choice", {}, 0, 0},
        {"every qualifier",
         {{"master 0x112 mask 0x3F"},
          {"qualifier setting 3"},
          {"qualifier mask 2"},
          {"mcmd setting 5"},
          {"mcmd mask all"},
          {"secure mask"},
          {"secure setting"},
          {"cacheable setting"}},
         0xD4800391,
         0x7FC0021C},
        {"a choice behind an unnumbered part", {{"part", {{"master 0x112 mask 0x3F"}}}}, 0x84800001, 0x7FC0070C},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ForgetWrites();
        // Apart from the filter, the selects are the only part given, and programming still
        // succeeds: probe, addresses, channel, compression and trigger settings may be missing,
        // but the eight selects may not.
        Held<IProperty> tree =
            Tree({{"data function", {{"filter 1", row.filter}, {"selects", Selects(8)}}}});
        std::string error;
        ASSERT_TRUE(module_->Program(true, tree.get(), error));
        EXPECT_EQ(Word(0x38, 1), row.match);
        EXPECT_EQ(Word(0x3C, 1), row.mask);
        EXPECT_EQ(Word(0x30, 1), 0u) << "filter 0 has no group";
    }
}

// The selects are read after the filter words are out, so five of eight leave 3 + 8 = 11 writes
// behind and nothing at 0x54. No further write undoes those eleven. The failure is logged twice,
// by the layout with its step number and by the enabling operation with the same text that the
// caller receives.
TEST_F(OCPOperationVELL5Test, AMissingSelectEndsTheSequenceAfterTheFilterWords)
{
    const QxTesting::TraceLogCapture trace;
    Held<IProperty> tree = Tree(DataFunction({}, 5));
    std::string error;
    EXPECT_FALSE(module_->Program(true, tree.get(), error));
    EXPECT_EQ(error, "Failed to get MRegInfo select value");
    Writes expected = {{kClock, 1}, {0xFB0, 0xC5ACCE55}, {0x24, 0x60000002}};
    expected.insert(expected.end(), kMatchAndMask.begin(), kMatchAndMask.end());
    EXPECT_EQ(Written(), expected);
    EXPECT_THAT(trace.Lines(),
                Contains(HasSubstr("OCPOperationVELL5: Error 8 in ConfigureOCPWP() - Failed to get MRegInfo select")));
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("OCPOperation: Enable OCP operation failed - Failed to get MRegInfo "
                                                  "select value")));
    EXPECT_FALSE(module_->IsEnabled(OCPOperationVELL5::kDataFunction));
    // Compare the successful run, which notifies once: a failed enable changes no state that
    // listeners would need to hear of.
    EXPECT_EQ(Notifications(), 0u);
}

// A tree without the data function is refused before the clock is touched, and silently. Both log
// prefixes begin with the same word, so one search covers the layout's records and the common
// ones.
TEST_F(OCPOperationVELL5Test, WithoutTheDataFunctionNothingHappens)
{
    const QxTesting::TraceLogCapture before;
    Held<IProperty> tree = Tree({{"probe 2"}});
    std::string error;
    EXPECT_FALSE(module_->Program(true, tree.get(), error));
    EXPECT_THAT(Written(), IsEmpty());
    EXPECT_THAT(before.Lines(), Not(Contains(HasSubstr("OCPOperation"))));
}

// Each row makes one register's write fail and counts the writes before it, which pins the place
// of that register in the sequence. The step numbers in the messages are not in write order: a
// match word reports 6 and a mask word 7, yet 0x34 fails after 4 writes and 0x38 after 5.
TEST_F(OCPOperationVELL5Test, AFailedWriteStopsTheSequenceWithItsMessage)
{
    const struct {
        std::uint64_t failing;
        std::size_t writtenBefore;
        const char* message;
    } rows[] = {
        {kClock, 0, "OCPOperation: Enable OCP-WP Clock failed in ConfigureOCPWP() - %s"},
        {kBase + 0xFB0, 1, "OCPOperation: Unlock STM failed in ConfigureOCPWP() - %s"},
        {kBase + 0x24, 2, "OCPOperationVELL5: Error 0 in ConfigureOCPWP() - %s"},
        {kBase + 0x38, 5, "OCPOperationVELL5: Error 6 in ConfigureOCPWP() - %s"},
        {kBase + 0x34, 4, "OCPOperationVELL5: Error 7 in ConfigureOCPWP() - %s"},
        {kBase + 0x54, 11, "OCPOperationVELL5: Error 10 in ConfigureOCPWP() - %s"},
        {kBase + 0x60, 12, "OCPOperationVELL5: Error 12 in ConfigureOCPWP() - %s"},
        {kBase + 0x2C, 14, "OCPOperationVELL5: Error 13 in ConfigureOCPWP() - %s"},
        {kBase + 0x5C, 15, "OCPOperation: Error 15 in ConfigureOCPWP() - %s"},
        {kBase + 0x50, 16, "OCPOperation: Error 14 in ConfigureOCPWP() - %s"},
        {kBase + 0x64, 17, "OCPOperationVELL5: Error 16 in ConfigureOCPWP() - %s"},
        {kBase + 0x68, 18, "OCPOperationVELL5: Error 17 in ConfigureOCPWP() - %s"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        // Starts over for each row. Without it the fault of the row before would still stop the
        // sequence, and its writes would be added to this row's count.
        SetUp();
        const QxTesting::TraceLogCapture trace;
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(ModuleTesting::kProcessor, kEmuTgtLinkFaultAddress, row.failing,
                                                   nullptr, 5));
        // Kind 2 is needed for the last two rows, because it is the kind that reaches 0x64 and
        // 0x68. Both are written even though this tree names no input.
        Held<IProperty> tree = Tree(DataFunction({{"kind 2"}}));
        std::string error;
        EXPECT_FALSE(module_->Program(true, tree.get(), error));
        // The caller gets the target's own message, the same for every row; which step failed can
        // be read from the log alone.
        EXPECT_EQ(error, "Memory write failed");
        EXPECT_EQ(Written().size(), row.writtenBefore);
        std::string message = row.message;
        message.replace(message.find("%s"), 2, "Memory write failed");
        EXPECT_THAT(trace.Lines(), Contains(HasSubstr(message)));
        EXPECT_FALSE(module_->IsEnabled(OCPOperationVELL5::kDataFunction));
        EXPECT_EQ(module_->FunctionKind(), 2u) << "the kind is kept whatever the result";
    }
}

// The release is attempted although enabling has just failed, and each of its two kinds of write
// has its own record.
TEST_F(OCPOperationVELL5Test, TheLastConfigurationWriteAndTheReleaseReportTheirFailures)
{
    const QxTesting::TraceLogCapture trace;
    FailWritesTo(0x24);
    Held<IProperty> tree = Tree(DataFunction({}));
    std::string error;
    EXPECT_FALSE(module_->Program(true, tree.get(), error));
    EXPECT_FALSE(module_->Program(false, tree.get(), error));
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("OCPOperationVELL5: Error 0 in ConfigureOCPWP()")));
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("OCPOperation: Error 1 in ReleaseDataOCP() - Memory write failed")));
    // The release writes 0x30 before 0x24, so a fault here is reported as error 0, from the filter
    // step, and no longer as error 1.
    FailWritesTo(0x30);
    EXPECT_FALSE(module_->Program(false, tree.get(), error));
    EXPECT_THAT(trace.Lines(),
                Contains(HasSubstr("OCPOperationVELL5: Error 0 in ReleaseDataOCP() - Memory write failed")));
}

// The variables start at 9, a value that no reader is expected to return, so a result that was not
// stored would show. An empty tree counts as success with the defaults, a null property as
// failure.
TEST_F(OCPOperationVELL5Test, ReadersAnswerTheirDefaultsAndNames)
{
    Held<IProperty> modes = Tree({{"modes", {{"mode 1"}}}});
    std::uint32_t first = 9;
    std::uint32_t second = 9;
    EXPECT_TRUE(module_->GetModeFlags(modes.get(), first, second));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 0u);
    Held<IProperty> none = Tree({});
    EXPECT_TRUE(module_->GetModeFlags(none.get(), first, second));
    EXPECT_EQ(first, 2u);
    EXPECT_FALSE(module_->GetModeFlags(nullptr, first, second));
    std::uint32_t setting = 9;
    std::uint32_t mask = 9;
    EXPECT_TRUE(module_->GetQualifierFilter(none.get(), 0, setting, mask));
    EXPECT_EQ(setting, 0u);
    EXPECT_EQ(mask, 7u);
    EXPECT_FALSE(module_->GetMCmdFilter(nullptr, 0, setting, mask));

    EXPECT_EQ(module_->Page(), 1u);
    EXPECT_EQ(module_->GetRegisterName(kClock), "OCP_WP Clock Enable Reg");
    // The number in the name is the filter's: (0x4C - 0x34) / 8 = 3. Offset 0x58, between two
    // registers that the sequence writes, has no name.
    EXPECT_EQ(module_->GetRegisterName(kBase + 0x4C), "OCP WP Master-ID Mask Reg 3");
    EXPECT_EQ(module_->GetRegisterName(kBase + 0x5C), "OCP WP Compression Cntrl Reg");
    EXPECT_EQ(module_->GetRegisterName(kBase + 0x58), "Unknown register");
    EXPECT_EQ(module_->GetFirstMasterId(), 0xFFFFFFFFu) << "not programmed";
}

// The module as the server makes it for the data function of the device in
// data/ocp_devices.txt, with the system-trace configuration managers'
// library and a settings folder of its own.
class OCPOperationVELL5DeviceTest : public OCPOperationVELL5Test {
protected:
    // The base goes first, because it makes the module that the last two lines set up. The
    // database path and the profiling target must be in place before the function table is
    // selected, since the selection depends on the device.
    void SetUp() override
    {
        OCPOperationVELL5Test::SetUp();
        environment_.Set("CHIPIDLOOKUP_DATABASE", std::string(EVX_SYSTRACE_TEST_DATA) + "/ocp_devices.txt");
        environment_.Set("QX_TRACE_SETTINGS_DIR", settings_.Path().string());
        TargetOperations::ServerSetupState().systemProfilingTarget = &target_;
        ASSERT_TRUE(TargetOperations::SelectFunctionTable());
        module_->SetOperationServer(server_);
        module_->SetRegisteredId(OCPOperationVELL5::kDataFunction);
    }

    void TearDown() override
    {
        // The table belongs to state shared by the whole process, so it is emptied here to keep
        // this device's functions out of later tests.
        TargetOperations::ServerSetupState().functionTable.clear();
        OCPOperationVELL5Test::TearDown();
    }

    // The number the saved device configuration holds under the key.
    std::uint32_t Saved(const char* key)
    {
        // Opens a second manager and loads the file again, so the answer is what was really saved
        // and not what the module still holds in memory.
        const Qx::Kel::Trace::CpuDescriptor cpu{ModuleTesting::kCpu};
        Qx::Kel::Trace::CDeviceConfigManager* manager = library_.Create(&cpu.name);
        // A fatal assertion cannot be used in a function that returns a value, so the steps below
        // test the pointer again themselves.
        EXPECT_NE(manager, nullptr);
        TracePropertyValue value;
        EXPECT_TRUE(manager != nullptr && manager->LoadConfiguration("STM_Config.txt", 1)) << key;
        EXPECT_TRUE(manager != nullptr && manager->GetProperty(key, value)) << key;
        library_.Destroy(manager);
        return value.number;
    }

    // Any server lets the manager open; it is never called.
    TargetOperations::OperationServer* const server_ = reinterpret_cast<TargetOperations::OperationServer*>(0x10);
    // Declared before the library, so it is destroyed after it and the folder outlives whatever
    // the library still has open.
    QxTesting::TemporaryFolder settings_;
    ConfigManagerTesting::ConfigManagerLibrary library_{"SystraceDeviceConfigManager"};
};

// With a device configuration present, the selects are stored under one key each, counted from 0.
// The first three keys show the order and key 7 shows that the set is complete. The probe number
// comes from the tree's probe part.
TEST_F(OCPOperationVELL5DeviceTest, TheSelectsAndTheProbeAreSavedAndTheKindChoosesTheMasterId)
{
    const QxTesting::TraceLogCapture trace;
    Held<IProperty> tree = Tree(DataFunction({{"kind 2"}}));
    std::string error;
    ASSERT_TRUE(module_->Program(true, tree.get(), error));
    EXPECT_THAT(trace.Lines(), Not(Contains(HasSubstr("Error 9"))));
    const struct {
        const char* key;
        std::uint32_t number;
    } rows[] = {{"MReqInfo_Sel_0", 1}, {"MReqInfo_Sel_1", 5}, {"MReqInfo_Sel_2", 15}, {"MReqInfo_Sel_7", 1},
                {"OCPWP_Probe_ID", 2}};
    for (const auto& row : rows) {
        EXPECT_EQ(Saved(row.key), row.number) << row.key;
    }
    EXPECT_EQ(module_->GetFirstMasterId(), 0xFFFFFFFFu) << "until the operation marks it active";
    module_->SetActive(true);
    EXPECT_EQ(module_->GetFirstMasterId(), 0x22u) << "kind 2: the third master id";
}

}  // namespace
