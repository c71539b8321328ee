// The OCP watch-point module: the words its value builders make of a job
// tree, the register sequences of its event and data functions and their
// releases from the simulated processor's access log, and what a failed
// write leaves behind.
#include <functional>

#include "EvxPropertyKitTesting.h"
#include "module_fixture.h"
#include "ocp_operation.h"
#include "ocp_operation_vell5.h"
#include "setup_services.h"
#include "sub_operation_factory.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using ModuleTesting::Part;
using ModuleTesting::Writes;
using PropertyParts::Address;
using PropertyParts::Flag;
using PropertyParts::Number;
using PropertyParts::Text;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using TargetOperations::OCPOperation;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using OCPOperationTest = ModuleTesting::ModuleTest<OCPOperation, ModuleTesting::OcpParts>;

using Builder = std::function<std::uint64_t(OCPOperation&, IProperty*)>;

// Fits GetFilterMask to the Builder signature, since it answers through two 32-bit references and
// not a return value. Filter bit n below 32 lands in low and the others in high: ticking bits 0,
// 33 and 63 gives low 0x1 and high 0x80000002, joined as 0x8000000200000001.
std::uint64_t FilterMask(OCPOperation& module, IProperty* tree)
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    module.GetFilterMask(tree, low, high);
    // high is widened before the shift, because shifting a 32-bit value by 32 is undefined.
    return (std::uint64_t{high} << 32) | low;
}

// The wrappers from here on give the module's getters one signature, so that a single table can
// mix them; their words are widened to the 64 bits the filter mask needs. Of several ticked probes
// the smallest number wins: 5 and 2 give 2.
const Builder kProbeSelect = [](OCPOperation& m, IProperty* t) { return m.GetProbeSelect(t); };
const Builder kChannelFilter = [](OCPOperation& m, IProperty* t) { return m.GetChannelFilter(t); };
const Builder kDmaControl = [](OCPOperation& m, IProperty* t) { return m.GetDmaControl(t); };
// The select group counts only while it is ticked itself. Its bits 1 and 7 give 0x82, and the
// control with the ticked group adds 0x300, so the word is 0x382; the unticked group gives 0
// although its bit 1 is ticked.
const Builder kMonitorControl = [](OCPOperation& m, IProperty* t) { return m.GetMonitorControl(t); };
const Builder kTriggerFlags = [](OCPOperation& m, IProperty* t) { return m.GetTriggerFlags(t); };
const Builder kEventTriggers = [](OCPOperation& m, IProperty* t) { return m.GetEventTriggerBits(t); };
// The window is clamped to 255 and not cut to its low byte: 300 would be 44 if masked, but 255 is
// expected. ~0ull, the row named -1, is clamped the same way, and a missing window gives 0.
const Builder kWindow = [](OCPOperation& m, IProperty* t) { return m.GetSamplingWindow(t); };
// A rising edge on input n sets bit n and a falling edge sets bit n + 16. Input 3 on both edges is
// therefore 0x8 | 0x80000 = 0x80008. The edges come from the input's text or from its ticked
// children.
const Builder kEdges = [](OCPOperation& m, IProperty* t) { return m.GetEventEdges(t); };
// A used field carries its value with a marker bit above it. Field 4 holds two value bits from bit
// 14 and the marker at bit 16: text 5 is cut to 1, giving 0x4000 | 0x10000 = 0x14000, and 9 is cut
// to 1 as well. Field 6 places 12 from bit 21 and the marker at bit 25, which makes 0x3800000. An
// empty text or a choice below its base leaves the marker clear too.
const Builder kDmaQualifier = [](OCPOperation& m, IProperty* t) { return m.GetDmaQualifier(t); };
// Field 0 takes its value from a choice inside a group: choice 5 with marker bit 3 gives 0xD. An
// empty group gives 0 even if the field has a text of its own. Field 1 differs, as ticking it
// without a choice still sets its bit 7.
const Builder kMonitorQualifier = [](OCPOperation& m, IProperty* t) { return m.GetMonitorQualifier(t); };
// The trigger type forms the low bits, EMU0 starts at bit 16 and EMU1 at bit 20, and the trigger
// flags are joined in. Within an output, low is 1, high is 2, pulse is 4 and both flags are 0xC.
const Builder kTriggerControl = [](OCPOperation& m, IProperty* t) { return m.GetTriggerControl(t); };

TEST_F(OCPOperationTest, ValueBuildersMakeTheWordsOfTheTree)
{
    // The builder member is a reference. The wrappers are named objects, but FilterMask is a plain
    // function, so its rows bind to a temporary std::function, which lives as long as the array
    // because the braces initialize the aggregate directly. Filling the rows by assignment or
    // through a constructor would lose that.
    const struct {
        const char* what;
        std::vector<Part> parts;
        const Builder& builder;
        std::uint64_t word;
    } rows[] = {
        {"the smallest probe", {{"probe 5"}, {"probe 2"}}, kProbeSelect, 2},
        {"no probe", {}, kProbeSelect, 0},
        {"filter mask bits 0, 33, 63", {{"filter bit 0"}, {"filter bit 33"}, {"filter bit 63"}},
         FilterMask, 0x8000000200000001},
        {"a clear filter bit", {{"filter bit 0", Flag(false)}}, FilterMask, 0},
        {"channel filter", {{"channel bit 1"}, {"channel bit 31"}}, kChannelFilter, 0x80000002},
        {"DMA control", {{"dma control"}}, kDmaControl, 0x400},
        {"monitor control with its select group",
         {{"monitor control"}, {"monitor select", {{"monitor bit 1"}, {"monitor bit 7"}}}}, kMonitorControl, 0x382},
        {"an unticked select group", {{"monitor select", Flag(false), {{"monitor bit 1"}}}}, kMonitorControl, 0},
        {"trigger flags",
         {{"trigger flag 4"}, {"trigger flag 5"}, {"trigger flag 6"}, {"trigger flag 7"}}, kTriggerFlags, 0xF0},
        {"event trigger bits", {{"event trigger 6"}, {"event trigger 7"}}, kEventTriggers, 0xC0},
        {"sampling window 300", {{"sampling window", Number(300)}}, kWindow, 255},
        {"sampling window -1", {{"sampling window", Number(~0ull)}}, kWindow, 255},
        {"sampling window 17", {{"sampling window", Number(17)}}, kWindow, 17},
        {"no sampling window", {}, kWindow, 0},
        {"input 3 on both edges", {{"input 3", Text("Both Edges")}}, kEdges, 0x80008},
        {"input 3 on its rising edge", {{"input 3", Text("Rising Edge")}}, kEdges, 0x8},
        {"input 3 on its falling edge", {{"input 3", Text("Falling Edge")}}, kEdges, 0x80000},
        {"input 5's children", {{"input 5", {{"rising"}, {"falling", Flag(false)}}}}, kEdges, 0x20},
        {"qualifier text 5 in field 4", {{"field 4", Text("5")}}, kDmaQualifier, 0x14000},
        {"qualifier text 9 in field 4, masked to the field", {{"field 4", Text("9")}}, kDmaQualifier, 0x14000},
        {"qualifier choice 3 in field 4", {{"field 4", {{"choice 4 is 3"}}}}, kDmaQualifier, 0x1C000},
        {"qualifier text 12 in field 6", {{"field 6", Text("12")}}, kDmaQualifier, 0x3800000},
        {"a choice below its base", {{"field 0", {{"choice below"}}}}, kDmaQualifier, 0},
        {"an empty text", {{"field 0"}}, kDmaQualifier, 0},
        {"monitor field 0's group choice", {{"field 0", {{"monitor choice 0", {{"choice 0 is 5"}}}}}},
         kMonitorQualifier, 0xD},
        {"monitor field 0's empty group", {{"field 0", Text("3"), {{"monitor choice 0"}}}}, kMonitorQualifier, 0},
        {"monitor field 6's text", {{"field 6", Text("10")}}, kMonitorQualifier, 0x3400000},
        {"monitor field 1 ticked, its choice", {{"field 1", {{"part", {{"choice 1 is 1"}}}}}}, kMonitorQualifier,
         0xE0},
        {"monitor field 1 ticked without a choice", {{"field 1"}}, kMonitorQualifier, 0x80},
        {"monitor field 1 unticked", {{"field 1", Flag(false)}}, kMonitorQualifier, 0},
        {"monitor field 1's text", {{"field 1 text", Text("1")}}, kMonitorQualifier, 0xE0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The builder gets a bare pointer, so the holder has to stay alive until the word has been
        // compared.
        Held<IProperty> tree = Tree(row.parts);
        EXPECT_EQ(row.builder(*module_, tree.get()), row.word);
    }
}

TEST_F(OCPOperationTest, TriggerControlComesFromTheSettingsChildrenOrTheirNames)
{
    // The settings' children are read by position: the third gives the type, the fourth EMU0 and
    // the fifth EMU1. These two fillers take the first two places, so the parts passed to the
    // lambda start at the type.
    const std::vector<Part> two = {{"part"}, {"part"}};
    const auto settings = [&](std::vector<Part> more) {
        std::vector<Part> children = two;
        children.insert(children.end(), more.begin(), more.end());
        return Part("trigger settings", children);
    };
    // With type 2, out low and out high, the fourth child sets EMU0 to 0x10000 and the fifth sets
    // EMU1 to 0x200000, hence 0x210002. The named form gives the same layout: Type 8, Pulse on
    // EMU0 and Both on EMU1 make 0x8 | 0x40000 | 0xC00000 = 0xC40008, but nothing once its switch
    // is off.
    const struct {
        const char* what;
        std::vector<Part> parts;
        std::uint32_t word;
    } rows[] = {
        {"two children", {settings({})}, 0},
        {"type 4", {settings({{"type 4"}})}, 4},
        {"type 8", {settings({{"type 8"}})}, 8},
        {"type 1", {settings({{"type 1"}})}, 1},
        {"type 2", {settings({{"type 2"}})}, 2},
        {"another third child", {settings({{"part"}})}, 0},
        {"EMU0 from the high output", {settings({{"type 4"}, {"out high"}})}, 0x20004},
        {"EMU0 from the low output", {settings({{"type 4"}, {"out low"}})}, 0x10004},
        {"EMU0 from two ticked flags", {settings({{"part"}, {"out flags", {{"ticked"}, {"ticked"}}}})}, 0xC0000},
        {"EMU0 from the second flag", {settings({{"part"}, {"out flags", {{"unticked"}, {"ticked"}}}})}, 0x80000},
        {"EMU0 and EMU1", {settings({{"type 2"}, {"out low"}, {"out high"}})}, 0x210002},
        {"with the trigger flags", {settings({{"type 1"}}), {"trigger flag 5"}}, 0x21},
        {"named settings",
         {{"trigger switch"}, {"Trigger Type", Text("Type 8")}, {"Trigger-out EMU0", Text("Pulse")},
          {"Trigger-out EMU1", Text("Both")}},
         0xC40008},
        {"named EMU1 low", {{"trigger switch"}, {"Trigger Type", Text("Type 1")}, {"Trigger-out EMU1", Text("Low")}},
         0x100001},
        {"named settings switched off", {{"trigger switch", Flag(false)}, {"Trigger Type", Text("Type 8")}}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Held<IProperty> tree = Tree(row.parts);
        EXPECT_EQ(module_->GetTriggerControl(tree.get()), row.word);
    }
}

// The event function on inputs 3 and 5 with event trigger 7 and a window of
// 300.
std::vector<Part> EventParts()
{
    // Inputs 3 and 5 combine to 0x80008 | 0x20 = 0x80028 for register 0x48, and the window of 300
    // reaches 0x4C as 0xFF. kEventWrites depends on these values.
    return {{"STM Trace Type", Text("Event")},
            {"input 3", Text("Both Edges")},
            {"input 5", {{"rising"}}},
            {"event trigger 7"},
            {"sampling window", Number(300)}};
}

// The data function in DMA mode with trigger type 1, addresses 0x1000 and
// 0x2000.
std::vector<Part> DmaParts(const char* type = "type 1")
{
    // The mode has to stay the second entry, because the failure test replaces parts[1] to turn
    // this tree into a monitoring one. Probe 5 stands before probe 2 to show that the order in the
    // tree doesn't decide which is taken.
    return {{"STM Trace Type", Text("Data")},
            {"dma mode"},
            {"probe 5"},
            {"probe 2"},
            {"filter bit 0"},
            {"filter bit 33"},
            {"channel bit 1"},
            {"field 4", Text("5")},
            {"dma control"},
            {"trigger settings", {{"part"}, {"part"}, {type}, {"out high"}, {"out low"}}},
            {"address 1", Address(0x1000)},
            {"address 2", Address(0x2000)},
            {"trigger flag 4"}};
}

// The unlock comes first. The configuration register 0x24 is written twice: before the other
// registers with bits 29-31 at 011, and last with them at 100. Bit 15 marks the event function in
// both words.
const Writes kEventWrites = {{0xFB0, 0xC5ACCE55}, {0x24, 0x60008000}, {0x48, 0x80028},
                             {0x44, 0x80},        {0x4C, 0xFF},       {0x24, 0x80008000}};

// The steps run on one module without a new set-up, since each expected configuration word depends
// on the shadow the previous step left.
TEST_F(OCPOperationTest, TheEventAndTheDataFunctionShareTheConfigurationAndTriggerBits)
{
    Held<IProperty> event = Tree(EventParts());
    std::string error = "old";
    ASSERT_TRUE(module_->Program(true, event.get(), error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(Written(), kEventWrites);
    EXPECT_TRUE(module_->IsEnabled(OCPOperation::kEventFunction));
    EXPECT_FALSE(module_->IsEnabled(OCPOperation::kDataFunction));
    EXPECT_EQ(Notifications(), 1u);

    // DMA profiling keeps the event function's trigger bit 7 and its bit 15.
    ForgetWrites();
    Held<IProperty> data = Tree(DmaParts());
    ASSERT_TRUE(module_->Program(true, data.get(), error));
    // Register 0x44 gets 0x120091: type 1, flag 4 (0x10), the event function's trigger 7 (0x80),
    // EMU0 high (0x20000) and EMU1 low (0x100000). The filter mask is split over 0x30 and 0x34, so
    // bit 33 appears as 0x2 in the second. The last word adds bit 23 for DMA profiling to the
    // event bit 15 and probe 2.
    const Writes dma = {{0xFB0, 0xC5ACCE55}, {0x24, 0x60008002}, {0x38, 0x2},     {0x3C, 0x14000},
                        {0x40, 0x400},       {0x44, 0x120091},   {0x30, 0x1},     {0x34, 0x2},
                        {0x28, 0x2000},      {0x2C, 0x1000},     {0x44, 0x120091}, {0x24, 0x80808002}};
    EXPECT_EQ(Written(), dma);
    EXPECT_TRUE(module_->IsEnabled(OCPOperation::kDataFunction));
    EXPECT_EQ(module_->GetFirstMasterId(), 0u);

    // The data release keeps bits 29-31 at 100 and the event function's bit.
    ForgetWrites();
    ASSERT_TRUE(module_->Program(false, data.get(), error));
    // A release is a single write, with no unlock before it. Bit 23 goes, while probe 2 stays in
    // the word and is still there after the event release below.
    EXPECT_EQ(Written(), (Writes{{0x24, 0x80008002}}));
    EXPECT_FALSE(module_->IsEnabled(OCPOperation::kDataFunction));

    // The event release writes its bit clear, so that the inputs stop.
    ForgetWrites();
    ASSERT_TRUE(module_->Program(false, event.get(), error));
    EXPECT_EQ(Written(), (Writes{{0x24, 0x80000002}}));
    EXPECT_FALSE(module_->IsEnabled(OCPOperation::kEventFunction));
    EXPECT_EQ(module_->RootProperty(), event.get()) << "a disable takes the tree too";
}

TEST_F(OCPOperationTest, MonitoringReplacesTheEventFunctionsTriggerBits)
{
    Held<IProperty> event = Tree(EventParts());
    std::string error;
    ASSERT_TRUE(module_->Program(true, event.get(), error));
    ForgetWrites();
    // Without a probe, filter bits or addresses in the tree their registers are still written, as
    // zeros. Fields 0 and 1 share 0x3C as 0xD | 0xE0 = 0xED. Register 0x44 holds flag 6 alone, so
    // the event function's 0x80 is gone, and the final configuration word has bit 7 set where DMA
    // profiling sets bit 23.
    Held<IProperty> data = Tree({{"STM Trace Type", Text("Data")},
                                 {"monitor mode"},
                                 {"trigger flag 6"},
                                 {"field 0", {{"monitor choice 0", {{"choice 0 is 5"}}}}},
                                 {"field 1", {{"part", {{"choice 1 is 1"}}}}},
                                 {"monitor control"},
                                 {"monitor select", {{"monitor bit 1"}, {"monitor bit 7"}}}});
    ASSERT_TRUE(module_->Program(true, data.get(), error));
    const Writes monitoring = {{0xFB0, 0xC5ACCE55}, {0x24, 0x60008000}, {0x3C, 0xED}, {0x40, 0x382},
                               {0x30, 0},           {0x34, 0},          {0x28, 0},    {0x2C, 0},
                               {0x44, 0x40},        {0x24, 0x80008080}};
    EXPECT_EQ(Written(), monitoring);
}

TEST_F(OCPOperationTest, TheLargerAddressGoesFirstOnlyForTriggerTypesOneAndTwo)
{
    const struct {
        const char* type;
        std::uint32_t first;
        std::uint32_t second;
    } rows[] = {{"type 1", 0x2000, 0x1000}, {"type 2", 0x2000, 0x1000}, {"type 4", 0x1000, 0x2000},
                {"type 8", 0x1000, 0x2000}};
    // The rows share one module and one processor without a reset between them. That works because
    // Word reads the memory as it stands after the last run, not the log of writes.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        Held<IProperty> data = Tree(DmaParts(row.type));
        std::string error;
        ASSERT_TRUE(module_->Program(true, data.get(), error));
        EXPECT_EQ(Word(0x28, 0), row.first);
        EXPECT_EQ(Word(0x2C, 0), row.second);
    }
}

TEST_F(OCPOperationTest, WithoutAFunctionNothingIsWrittenAndTheCallSucceeds)
{
    const QxTesting::TraceLogCapture trace;
    // The first pass leaves the trace type out of the tree, the second names one that is neither
    // Event nor Data.
    for (const char* type : {"", "Other"}) {
        SCOPED_TRACE(type);
        Held<IProperty> tree =
            *type == 0 ? Tree({{"probe 2"}}) : Tree({{"STM Trace Type", Text(type)}, {"probe 2"}});
        std::string error;
        EXPECT_TRUE(module_->Program(true, tree.get(), error));
        EXPECT_TRUE(module_->Program(false, tree.get(), error));
    }
    EXPECT_THAT(Written(), IsEmpty());
    // Two trees, each enabled and disabled, make four calls. The job manager is told of them
    // although nothing was written, whereas a failed enable doesn't reach it.
    EXPECT_EQ(Notifications(), 4u);
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("OCPOperation: Invalid OCP function type.") != std::string::npos;
                            }),
              4);

    // This module has neither a database nor an adapter, so the refusal comes before any register
    // access.
    Held<OCPOperation> unattached(new OCPOperation());
    Held<IProperty> tree = Tree(EventParts());
    std::string error;
    EXPECT_FALSE(unattached->Program(true, tree.get(), error)) << "no job manager";
    EXPECT_FALSE(module_->Program(true, nullptr, error)) << "no tree";
    EXPECT_THAT(Written(), IsEmpty());
}

// A module whose hook between the configuration writes fails.
class StmRefusingModule : public OCPOperation {
public:
    // Any answer other than 0 would do as a failure here; the module turns it into "Failed to
    // enable STM".
    std::uint32_t EnableSTM(std::uint32_t, std::uint32_t) override { return 1; }

private:
    // With a private destructor the module can't live on the stack; it is made with new and given
    // up through its holder.
    ~StmRefusingModule() override = default;
};

TEST_F(OCPOperationTest, AFailedStepStopsTheSequenceWithItsMessage)
{
    // writtenBefore counts the writes that succeeded ahead of the failing one, which pins down the
    // place in the sequence. For the filter mask these are 0xFB0, 0x24, 0x38, 0x3C, 0x40, 0x44 and
    // 0x30, so 7. The fault at 0x24 hits the first of its two writes, hence 1.
    const struct {
        const char* what;
        bool event;
        bool monitoring;
        std::uint32_t failing;
        std::size_t writtenBefore;
        const char* message;
    } rows[] = {
        {"event unlock", true, false, 0xFB0, 0, "OCPOperation: Unlock STM failed in ConfigureEventOCP() - %s"},
        {"event configuration", true, false, 0x24, 1, "OCPOperation: Error in ConfigureEventOCP() - %s"},
        {"event enable", true, false, 0x48, 2, "OCPOperation: Error in ConfigureEventOCP() - %s"},
        {"event sampling window", true, false, 0x4C, 4, "OCPOperation: Error in ConfigureEventOCP() - %s"},
        {"data unlock", false, false, 0xFB0, 0, "OCPOperation: Unlock STM failed in ConfigureDataOCP() - %s"},
        {"DMA channel filter", false, false, 0x38, 2, "OCPOperation: Error in ConfigureDMAProfile() - %s"},
        {"DMA triggering control", false, false, 0x44, 5, "OCPOperation: Error in ConfigureDMAProfile() - %s"},
        {"monitor control", false, true, 0x40, 3, "OCPOperation: Error in ConfigureMonitoring() - %s"},
        {"filter mask", false, false, 0x34, 7, "OCPOperation: Error in ConfigureDataOCP() - %s"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Called again for each row, beyond the framework's own call, to get a new module with a
        // fresh shadow and an empty write log. Otherwise the counts and the enable state would
        // carry over from the row before.
        SetUp();
        const QxTesting::TraceLogCapture trace;
        FailWritesTo(row.failing);
        std::vector<Part> parts = row.event ? EventParts() : DmaParts();
        if (row.monitoring) {
            // Only the mode changes; the DMA tree's other parts stay in place.
            parts[1] = Part("monitor mode");
        }
        Held<IProperty> tree = Tree(parts);
        std::string error;
        EXPECT_FALSE(module_->Program(true, tree.get(), error));
        EXPECT_EQ(error, "Memory write failed");
        EXPECT_EQ(Written().size(), row.writtenBefore);
        std::string message = row.message;
        // The table keeps the message with its placeholder, and the log has the error text there.
        // A row without "%s" would make replace throw, as find would give npos.
        message.replace(message.find("%s"), 2, "Memory write failed");
        EXPECT_THAT(trace.Lines(), Contains(HasSubstr(message)));
        EXPECT_THAT(trace.Lines(),
                    Contains(HasSubstr("OCPOperation: Enable OCP operation failed - Memory write failed")));
        // A function counts as enabled only once its whole sequence has gone through, so a late
        // failure such as the filter mask's leaves it disabled too.
        EXPECT_FALSE(module_->IsEnabled(row.event ? OCPOperation::kEventFunction : OCPOperation::kDataFunction));
        EXPECT_EQ(Notifications(), 0u);
        // A failed unlock ends the call before the configuration word is built, so those rows are
        // left out. In the row where the write to 0x24 itself fails the shadow has already
        // changed, which shows that it is updated ahead of the write. The mask picks bits 29-31,
        // and 011 there is 0x60000000.
        if (row.writtenBefore > 0) {
            EXPECT_EQ(module_->Configuration() & 0xE0000000, 0x60000000u) << "the shadow keeps its new bits";
        }
    }

    // Empties the log of the last row's writes, so that the count at the end belongs to the
    // refusing module.
    SetUp();
    Held<StmRefusingModule> refusing(new StmRefusingModule());
    refusing->InitFromPropertyDatabase(database_);
    refusing->AttachAdapter(&target_);
    Held<IProperty> tree = Tree(EventParts());
    std::string error;
    EXPECT_FALSE(refusing->Program(true, tree.get(), error));
    EXPECT_EQ(error, "Failed to enable STM");
    // The unlock and the first configuration word get through; the hook runs after them and before
    // the edge register 0x48.
    EXPECT_EQ(Written().size(), 2u);
}

TEST_F(OCPOperationTest, AFailedReleaseIsLoggedAndAnswered)
{
    const QxTesting::TraceLogCapture trace;
    Held<IProperty> event = Tree(EventParts());
    std::string error;
    ASSERT_TRUE(module_->Program(true, event.get(), error));
    // The fault is set after the enable, which writes 0x24 as well and would otherwise fail first.
    FailWritesTo(0x24);
    EXPECT_FALSE(module_->Program(false, event.get(), error));
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("OCPOperation: Error in ReleaseEventOCP() - Memory write failed")));
    // The data function was never enabled here, yet its release still attempts the write and
    // reports the failure. A release doesn't depend on the enable state.
    Held<IProperty> data = Tree(DmaParts());
    EXPECT_FALSE(module_->Program(false, data.get(), error));
    EXPECT_THAT(trace.Lines(), Contains(HasSubstr("OCPOperation: Error in ReleaseDataOCP() - Memory write failed")));
}

TEST_F(OCPOperationTest, SetUpReadsTheBaseAddressAndSurvivesAThrowingKit)
{
    EXPECT_EQ(module_->BaseAddress(), kBase);
    EXPECT_NE(module_->RootProperty(), nullptr);
    // An exception's text becomes the module's last error; the row with a null text expects the
    // fixed message instead.
    const struct {
        const char* text;
        const char* lastError;
    } rows[] = {{"no root today", "no root today"}, {nullptr, "Exception in calling Helper"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lastError);
        Held<OCPOperation> module(new OCPOperation());
        // The throw is armed for the next GetRootProperty call, so it has to come right before the
        // set-up it is meant for.
        EvxPropertyKitTest_ThrowNext("GetRootProperty", row.text);
        module->InitFromPropertyDatabase(database_);
        EXPECT_STREQ(module->GetLastError(), row.lastError);
        EXPECT_EQ(module->RootProperty(), nullptr);
        EXPECT_EQ(module->BaseAddress(), kBase) << "the set-up goes on";
    }
    EvxPropertyKitTest_Reset();
}

// A set-up again over a database whose root the kit cannot give leaves no
// tree of the earlier set-up.
TEST_F(OCPOperationTest, ASetUpWithoutARootDropsTheEarlierTree)
{
    const struct {
        const char* what;
        bool refuse;
    } rows[] = {{"no root", true}, {"a throwing kit", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Held<OCPOperation> module(new OCPOperation());
        module->InitFromPropertyDatabase(database_);
        // Without a tree at this point, the null root expected at the end would prove nothing.
        ASSERT_NE(module->RootProperty(), nullptr);
        if (row.refuse) {
            EvxPropertyKitTest_RefuseRoot(database_, true);
        } else {
            EvxPropertyKitTest_ThrowNext("GetRootProperty", "no root today");
        }
        module->InitFromPropertyDatabase(database_);
        // Reset before the checks, so that the next row's first set-up gets its root again.
        EvxPropertyKitTest_Reset();
        EXPECT_EQ(module->RootProperty(), nullptr);
        EXPECT_EQ(module->BaseAddress(), kBase);
    }
}

TEST_F(OCPOperationTest, RegistersAreNamedByTheirOffset)
{
    const struct {
        std::uint32_t offset;
        const char* name;
    } rows[] = {{0x24, "OCP WP Configuration Reg"},
                {0x3C, "OCP WP Filtering Ctrl Reg 3"},
                {0x4C, "OCP WP Sampling Window Reg"},
                {0xFB0, "OCP Unlock Reg"},
                {0x50, "Unknown register"}};
    // GetRegisterName takes a full address, so the base is added to the offset. 0x50, the word
    // just past the sampling window register, shows the answer for an address without a name.
    for (const auto& row : rows) {
        EXPECT_EQ(module_->GetRegisterName(kBase + row.offset), row.name);
    }
}

// The factory makes the layout the module's database names: "OCP Type"
// "VELL5" the VELL5 layout, else the standard one, over the default
// database when the device's function table names none.
TEST(OCPOperationFactory, TheDatabaseChoosesTheLayout)
{
    using TargetOperations::FunctionRecord;
    using TargetOperations::OCPOperationVELL5;
    using TargetOperations::ServerSetupState;
    using TargetOperations::SubOperation;
    // The set-up state is shared by the whole process and this test has no fixture to clear it, so
    // records left by other tests have to go first.
    ServerSetupState().functionTable.clear();
    const struct {
        std::uint32_t code;
        const char* file;
        bool vell5;
    } rows[] = {{0x80000001, nullptr, false}, {0x80000002, nullptr, false},
                {0x80000002, "EVX_PropertyOCP_VELL5.xml", true}, {0x80000001, "EVX_PropertyOCP.xml", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + (row.file != nullptr ? row.file : ""));
        ServerSetupState().functionTable.clear();
        // A row without a file adds no record, which leaves the choice to the default database;
        // both codes then give the standard layout.
        if (row.file != nullptr) {
            FunctionRecord record;
            record.number = row.code;
            record.propertyFile = row.file;
            ServerSetupState().functionTable.push_back(record);
        }
        Held<SubOperation> made(TargetOperations::CreateSubOperation(row.code, nullptr));
        ASSERT_NE(made, nullptr);
        EXPECT_NE(dynamic_cast<OCPOperation*>(made.get()), nullptr);
        // The VELL5 layout passes the cast to OCPOperation above as well, so this second cast is
        // what tells the two apart. It also uses page 1 where the standard layout uses page 0.
        EXPECT_EQ(dynamic_cast<OCPOperationVELL5*>(made.get()) != nullptr, row.vell5);
        EXPECT_EQ(made->GetModuleId(), row.code);
        EXPECT_EQ(made->Page(), row.vell5 ? 1u : 0u);
        EXPECT_NE(made->RootProperty(), nullptr) << "the database's tree";
    }
    // Leaves no record behind for tests that run later in the same process.
    ServerSetupState().functionTable.clear();
}

}  // namespace
