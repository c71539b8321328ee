// The cross-trigger interface module over the simulated "cti" cell placed on
// a processor's page, its writes read back from the access log (offsets
// typed from the CoreSight CTI programmers' model).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkModels.h"
#include "cti_module.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::Comparison;
using LumenArmTesting::Entity;
using LumenArmTesting::LoggedRecords;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace LumenArm;

using Words = std::vector<std::pair<uint64_t, uint32_t>>;

// The module is given a location, takes the action that enables global breakpoints and, when
// programmed, unlocks and clears the interface before it routes trigger 0 over channel 0. The
// tests compare the memory words in the log with the expected ones and ask the simulated cell
// which channels result. An allocated module repeats its initialisation at a halt and at release,
// while a free one makes no access. Failed accesses end the sequence with an error record.
constexpr uint32_t kBase = 0x80001000;
// Must match the page given to SetLocation, or the module's writes wouldn't reach the cell.
constexpr uint16_t kPage = 1;

// Register offsets are added to the base to get the logged addresses, for example 0x80001000 +
// 0x0A0 = 0x800010A0 for the first output enable.
constexpr uint32_t kCtiControl = 0x000;     // CTICONTROL
constexpr uint32_t kCtiIntAck = 0x010;      // CTIINTACK
constexpr uint32_t kCtiAppClear = 0x018;    // CTIAPPCLEAR
constexpr uint32_t kCtiInEn0 = 0x020;       // CTIINEN0
constexpr uint32_t kCtiOutEn0 = 0x0A0;      // CTIOUTEN0
constexpr uint32_t kLockAccess = 0xFB0;     // LAR

// What Initialise writes.
const Words kInitialisation = {{kBase + kLockAccess, 0xC5ACCE55}, {kBase + kLockAccess, 0x0ACCE550},
                               {kBase + kCtiIntAck, 0xFF},        {kBase + kCtiAppClear, 0xF},
                               {kBase + kCtiControl, 0}};

// Joins a simulated cell and the module under test at one address and offers views of the log and
// of the resulting routing.
class CtiModuleTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    CtiModuleTest() : SimulatedCpuTest("Cti/Arm") {}

    void SetUp() override
    {
        SimulatedCpuTest::SetUp();
        // The cell has to be in place before the module writes, so that the writes have an effect
        // that Routing can read.
        cell = std::make_unique<EmuTgtLinkTesting::PlacedModel>(cpuName, "cti", kPage, kBase);
        ASSERT_TRUE(cell->Placed());
        // The module writes another word after the key, which would lock a
        // cell that models the software lock.
        ASSERT_TRUE(cell->SetValue("lock", 0));
        module = std::make_unique<CTIModule>(cpu);
        // Only the low 16 bits are the page.
        module->SetLocation(kBase, 0x10000 | kPage);
    }

    // The words written since the count of words written was taken.
    Words WrittenSince(std::size_t count) const
    {
        // Takes the words after the given count, so the count must come from the same log without
        // a reset in between. A count of zero gives the whole log.
        const Words words = EmuTgtLinkTesting::WrittenWords(cpuName);
        return {words.begin() + static_cast<std::ptrdiff_t>(count), words.end()};
    }
    std::size_t WrittenCount() const { return EmuTgtLinkTesting::WrittenWords(cpuName).size(); }

    // The channels that trigger input 0 raises and those reaching trigger
    // output 0.
    std::pair<uint64_t, uint64_t> Routing() const
    {
        // The trigger number selects what the two values below report, so it is set first. The
        // results are masks, where 1 stands for channel 0.
        EXPECT_TRUE(cell->SetValue("trigger", 0));
        return {cell->Value("channelsRaised"), cell->Value("channelsReaching")};
    }

    std::unique_ptr<CARMEntity> GlobalBreakpoint(int job)
    {
        // The halt comes first and the global breakpoint second. The tests rely on that order when
        // they look at the front and back actions.
        return Entity(Comparison(kOperatorWordEqual, eInputProgramAddressBus, 0x4000, job),
                      {kActionKindHaltCPU, kActionKindEnableGlobalBreakpoints}, job);
    }

    // Declared before the module so that it is destroyed after it.
    std::unique_ptr<EmuTgtLinkTesting::PlacedModel> cell;
    std::unique_ptr<CTIModule> module;
};

// Shows that allocation takes one action and touches no hardware, and that programming then writes
// the initialisation followed by the routing.
TEST_F(CtiModuleTest, ProgrammingUnlocksClearsAndRoutesChannelZero)
{
    auto entity = GlobalBreakpoint(3);
    ASSERT_EQ(module->AllocateUnconditional(*entity), kResultDone);
    EXPECT_EQ(module->GetJobNumber(), 3);
    EXPECT_FALSE(entity->condition->taken) << "the condition is left to the comparators";
    EXPECT_FALSE(entity->actions.front().taken);
    EXPECT_TRUE(entity->actions.back().taken);
    EXPECT_EQ(entity->actions.back().resource, module.get());
    // The log is still empty, so an allocation that is undone later needs no clean-up in the
    // hardware.
    EXPECT_THAT(EmuTgtLinkTesting::AccessLogLines(cpuName), IsEmpty());

    EXPECT_EQ(module->ProgramLumenTools(), kResultDone);
    Words expected = kInitialisation;
    // Input and output are routed while the control word is still zero, and the enable is written
    // last, so the interface never runs with half a routing.
    expected.insert(expected.end(), {{kBase + kCtiInEn0, 1}, {kBase + kCtiOutEn0, 1}, {kBase + kCtiControl, 1}});
    EXPECT_EQ(WrittenSince(0), expected);
    const std::vector<std::string> lines = EmuTgtLinkTesting::AccessLogLines(cpuName);
    // One memory map call and eight writes: five of the initialisation and three of the routing.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines.front(), "ModifyMemoryMap start=0x80001000 endOrSize=0xfff result=0");
    EXPECT_EQ(lines.back(), "WriteMemory page=1 address=0x80001000 length=4 data=0x1 result=0");
    EXPECT_EQ(Routing(), std::make_pair(uint64_t{1}, uint64_t{1}));
    // Other resources move on to a programmed state here; this one stays allocated so that a later
    // programming isn't skipped.
    EXPECT_EQ(module->GetState(), kStateAllocated) << "programmed again with every job";
}

// Checks an entity without the action, the wrong pass and a second job; in these cases the module
// answers not served and leaves the action untaken.
TEST_F(CtiModuleTest, OnlyTheFirstGlobalBreakpointIsServed)
{
    auto without = Entity(Comparison(kOperatorWordNone, 0, 0), {kActionKindHaltCPU});
    EXPECT_EQ(module->AllocateUnconditional(*without), kResultNotServed);
    EXPECT_TRUE(module->IsFree());
    // Nothing to program counts as done, not as an error.
    EXPECT_EQ(module->ProgramLumenTools(), kResultDone);
    EXPECT_THAT(EmuTgtLinkTesting::AccessLogLines(cpuName), IsEmpty()) << "a free module makes no access";

    auto first = GlobalBreakpoint(3);
    // The entity is suitable, as the next call shows; Allocate refuses it because this module
    // takes its action in AllocateUnconditional.
    EXPECT_EQ(module->Allocate(*first), kResultNotServed) << "only the first pass";
    EXPECT_FALSE(first->actions.back().taken);
    ASSERT_EQ(module->AllocateUnconditional(*first), kResultDone);
    auto second = GlobalBreakpoint(4);
    // The module serves one job at a time. The first owner keeps it and the second entity stays
    // open.
    EXPECT_EQ(module->AllocateUnconditional(*second), kResultNotServed);
    EXPECT_FALSE(second->actions.back().taken);
    EXPECT_EQ(module->GetJobNumber(), 3);
}

// Compares the words written by a halt query, by a release for another job and by the release for
// its own.
TEST_F(CtiModuleTest, ReleaseAndEveryHaltInitialiseAnAllocatedCti)
{
    auto entity = GlobalBreakpoint(3);
    ASSERT_EQ(module->AllocateUnconditional(*entity), kResultDone);
    ASSERT_EQ(module->ProgramLumenTools(), kResultDone);

    std::size_t before = WrittenCount();
    // The query has a side effect in the hardware: it clears the interface, so the module must be
    // programmed again before the next run.
    EXPECT_EQ(module->GetStopCpuJobNumber(0), -1) << "never the job that stopped the CPU";
    EXPECT_EQ(WrittenSince(before), kInitialisation);
    // The initialisation doesn't write the routing registers. The zero control word alone takes
    // the channels away.
    EXPECT_EQ(Routing(), std::make_pair(uint64_t{0}, uint64_t{0})) << "disabled until programmed again";

    before = WrittenCount();
    EXPECT_FALSE(module->ReleaseLumenTool(4));
    EXPECT_THAT(WrittenSince(before), IsEmpty()) << "another job's release";
    EXPECT_TRUE(module->ReleaseLumenTool(3));
    EXPECT_EQ(WrittenSince(before), kInitialisation);
    EXPECT_TRUE(module->IsFree());

    const std::size_t lines = EmuTgtLinkTesting::AccessLogLines(cpuName).size();
    // Counting log lines instead of written words would also catch a memory map call or a read.
    EXPECT_EQ(module->GetStopCpuJobNumber(0), -1);
    EXPECT_EQ(EmuTgtLinkTesting::AccessLogLines(cpuName).size(), lines) << "a free module makes no access";
}

// Breaks the sequence at three places and expects the words before the fault, none after it, and
// one record that tells the map from the write.
TEST_F(CtiModuleTest, AFailedAccessEndsWithAnErrorRecord)
{
    // The meaning of the number depends on the kind of fault: a call count for the memory map row
    // and an address for the other two.
    struct Case {
        const char* what;
        int faultKind;
        uint64_t which;
        Words written;
        const char* record;
    };
    const Case cases[] = {
        {"the memory map", kEmuTgtLinkFaultNthCall, 1, {}, "E lumenarm_api: CTI modify memory map failed"},
        {"a write of the initialisation", kEmuTgtLinkFaultAddress, kBase + kCtiAppClear,
         {kInitialisation.begin(), kInitialisation.begin() + 3}, "E lumenarm_api: CTI memory access failed"},
        {"a write of the routing", kEmuTgtLinkFaultAddress, kBase + kCtiOutEn0,
         [] {
             // The input enable is the last word that gets through before the fault at the output
             // enable, so the control word with the enable is missing too.
             Words words = kInitialisation;
             words.emplace_back(kBase + kCtiInEn0, 1);
             return words;
         }(),
         "E lumenarm_api: CTI memory access failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts the row with an empty log, which the comparison from word zero below relies on.
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        CTIModule failing(cpu);
        failing.SetLocation(kBase, kPage);
        auto entity = GlobalBreakpoint(3);
        ASSERT_EQ(failing.AllocateUnconditional(*entity), kResultDone);
        // Injected after the allocation, which makes no access, so call 1 is the memory map at the
        // start of programming.
        InjectFault(c.faultKind, nullptr, -1, c.which);
        // Made just before the programming so that the one expected record can be compared
        // exactly.
        const QxTesting::TraceLogCapture log;
        EXPECT_EQ(failing.ProgramLumenTools(), kResultFailed);
        EXPECT_EQ(WrittenSince(0), c.written);
        EXPECT_THAT(LoggedRecords(log), ElementsAre(c.record));
    }
}

}  // namespace
