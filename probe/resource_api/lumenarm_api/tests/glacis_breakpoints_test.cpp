// The Glacis breakpoint units and trigger outputs on simulated processors:
// one with the Arm face and 16-bit code at 0x1000..0x1FFF, one without it.
// A unit's registers ("GLAC_HWBP<n>_CNTRL", "_ADDR", "_ADDR_MASK",
// "GLAC_TRIGGER_CONTROL", "GLAC_DCON", "GLAC_DEBUG_CSR") are read back from
// the simulation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "glacis_breakpoints.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::Comparison;
using LumenArmTesting::Entity;
using LumenArmTesting::LoggedRecords;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace LumenArm;

constexpr int kJob = 5;
constexpr const char* kOtherCpu = "Glacis/Other";
constexpr uint32_t kEnabled = 1u << 31;
// Bits 1, 3 and 11 of every breakpoint control as programmed.
constexpr uint32_t kFixed = 1u << 1 | 1u << 3 | 1u << 11;
// The action mode starts at bit 9 of a breakpoint's control: Mode(1) = 0x200 for a halt, Mode(2) =
// 0x400 for an RTOS interrupt, Mode(3) = 0x600 for a pin. A counter's start leaves the field 0.
constexpr uint32_t Mode(uint32_t mode)
{
    return mode << 9;
}

// The input code decides which kind of access the address is matched against: the tests use 1 for
// a program address, 6 for a write and 8 for a read.
std::unique_ptr<CIfCondition> Address(uint32_t inputCode, uint64_t address, uint64_t mask = 0)
{
    auto condition = Comparison(kOperatorWordEqual, inputCode, address, kJob);
    condition->mask = mask;
    return condition;
}

// A one-child AND marks a comparison as part of a sequence of states. The unit has to look through
// the operator and take the child; an AND with two comparisons is refused.
std::unique_ptr<CIfCondition> Chained(std::unique_ptr<CIfCondition> node)
{
    std::vector<std::unique_ptr<CIfCondition>> child;
    child.push_back(std::move(node));
    return LumenArmTesting::Operator(kOperatorWordAnd, std::move(child), kJob);
}

// An action of the kind, for the pin when it drives one, naming the unit
// that serves the entity's condition as breakpoints and counters do.
CEntityAction Action(uint32_t kind, uint32_t pin = 0, int32_t source = 0)
{
    // A breakpoint's Allocate() writes its unit number into resourceValue, and a trigger unit
    // reads it there as the source of a pin drive. A test of the trigger unit alone passes that
    // number in through source.
    CEntityAction action;
    action.kind = kind;
    action.jobNumber = kJob;
    action.pinIndex = pin;
    action.resourceValue = source;
    return action;
}

std::unique_ptr<CARMEntity> Job(std::unique_ptr<CIfCondition> condition, std::vector<CEntityAction> actions,
                                int state = 0)
{
    auto entity = Entity(std::move(condition), {}, kJob);
    entity->stateNumber = state;
    entity->actions.assign(actions.begin(), actions.end());
    return entity;
}

class GlacisBreakpointsTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    // Major version 7 makes a halting breakpoint precise; a unit built with version 5 answers that
    // it is not.
    GlacisBreakpointsTest() : SimulatedCpuTest("Glacis/Arm") { version.majorVersion = 7; }

    void SetUp() override
    {
        SimulatedCpuTest::SetUp();
        ASSERT_TRUE(EmuTgtLinkTesting::AddThumbRange(cpuName, 0x1000, 0x1FFF));
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kOtherCpu, false, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kOtherCpu));
    }

    // Breakpoint units are numbered from 2 while their registers count from 0: unit 2 programs
    // GLAC_HWBP0 and unit 3 programs GLAC_HWBP1.
    std::unique_ptr<GlacisHWBP> Breakpoint(int unit, bool armFace = true)
    {
        return std::make_unique<GlacisHWBP>(armFace ? cpu : EmuTgtLinkTesting::Adapter(kOtherCpu), unit, "HWBP",
                                            version);
    }

    std::unique_ptr<GlacisTrigCntr> Trigger(int unit) { return std::make_unique<GlacisTrigCntr>(cpu, unit, "TRIGGER"); }

    uint32_t Register(const char* name, const char* processor = nullptr) const
    {
        uint64_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::GetRegister(processor != nullptr ? processor : cpuName, name, &value));
        return static_cast<uint32_t>(value);
    }

    // The writes of "GLAC_TRIGGER_CONTROL" and "GLAC_DCON" since the tail.
    static std::vector<std::string> TriggerWrites(const LumenArmTesting::LogTail& tail)
    {
        // Both registers go into one list in the order of the writes, so a single ElementsAre also
        // checks how they interleave. The longest entry, such as "GLAC_TRIGGER_CONTROL
        // 0x80000003", takes 31 of the 64 characters.
        std::vector<std::string> writes;
        for (const auto& [name, value] : tail.RegisterWrites()) {
            if (name == "GLAC_TRIGGER_CONTROL" || name == "GLAC_DCON") {
                char text[64];
                std::snprintf(text, sizeof text, "%s 0x%x", name.c_str(), value);
                writes.emplace_back(text);
            }
        }
        return writes;
    }

    GlacisVersion version;
};

TEST_F(GlacisBreakpointsTest, TheComparisonAndTheActionGiveTheThreeRegisters)
{
    struct Case {
        const char* what;
        uint32_t inputCode;
        uint64_t address;
        bool armFace;
        uint32_t action;
        // Else left for the trigger unit or the counter.
        bool taken;
        uint32_t control, mask;
    };
    const uint32_t halt = kActionKindHaltCPU;
    // Bit 2 marks a data access and bit 0 a write, so the write case adds up to 0x80A | 0x5 |
    // 0x200 = 0xA0F and the read case to 0xA0E. For program addresses the unit widens the
    // condition's mask 0xF0 by the bytes of one instruction: 0xF1 for 16-bit code and for the
    // processor without the Arm face, 0xF3 for 32-bit code. Data addresses keep 0xF0.
    const Case cases[] = {
        {"a program address in 16-bit code", 1, 0x1000, true, halt, true, kFixed | Mode(1), 0xF0 | 1},
        {"a program address in 32-bit code", 1, 0x4000, true, halt, true, kFixed | Mode(1), 0xF0 | 3},
        {"a program address without the Arm face", 1, 0x4000, false, halt, true, kFixed | Mode(1), 0xF0 | 1},
        {"a write address", 6, 0x2000, true, halt, true, kFixed | 1u << 0 | 1u << 2 | Mode(1), 0xF0},
        {"a read address", 8, 0x2000, true, halt, true, kFixed | 1u << 2 | Mode(1), 0xF0},
        {"an RTOS interrupt", 8, 0x2000, true, kActionKindRTOSInterrupt, true, kFixed | 1u << 2 | Mode(2), 0xF0},
        {"a pin", 1, 0x4000, true, kActionKindDrivePin0, false, kFixed | Mode(3), 0xF0 | 3},
        {"a counter's start", 1, 0x4000, true, kActionKindStartCounter, false, kFixed, 0xF0 | 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* const processor = c.armFace ? cpuName : kOtherCpu;
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(processor));
        ASSERT_TRUE(EmuTgtLinkTesting::AddThumbRange(cpuName, 0x1000, 0x1FFF));
        auto unit = Breakpoint(3, c.armFace);
        auto entity = Job(Address(c.inputCode, c.address, 0xF0), {Action(c.action)});
        ASSERT_EQ(unit->Allocate(*entity), kResultDone);
        // The condition becomes the breakpoint's in each case, but the action is marked taken only
        // if the breakpoint carries it out itself. A pin drive or a counter's start has to stay
        // untaken, or the unit meant for it would pass it over.
        EXPECT_TRUE(entity->condition->taken);
        EXPECT_EQ(entity->condition->ownerUnit, 3);
        EXPECT_EQ(entity->actions.front().taken, c.taken);
        EXPECT_EQ(entity->actions.front().resourceValue, 3) << "the unit named for the trigger unit or counter";
        ASSERT_EQ(unit->ProgramLumenTools(), kResultDone);
        EXPECT_EQ(Register("GLAC_HWBP1_CNTRL", processor), kEnabled | c.control);
        EXPECT_EQ(Register("GLAC_HWBP1_ADDR", processor), c.address);
        EXPECT_EQ(Register("GLAC_HWBP1_ADDR_MASK", processor), c.mask);
        EXPECT_EQ(unit->GetState(), kStateProgrammed);
    }
}

// A chained comparison of state s goes to unit s + 2: state 1 is refused by unit 2 and taken by
// unit 3, state 0 is taken by unit 2. A refusal must leave the tree as it was, because the same
// entity is then offered to the next unit.
TEST_F(GlacisBreakpointsTest, AChainedComparisonIsServedOnlyByTheUnitOfItsState)
{
    auto unit2 = Breakpoint(2);
    auto unit3 = Breakpoint(3);
    auto entity = Job(Chained(Address(1, 0x4000)), {Action(kActionKindHaltCPU)}, 1);
    EXPECT_EQ(unit2->Allocate(*entity), kResultNotServed);
    EXPECT_FALSE(entity->condition->taken);
    EXPECT_EQ(entity->condition->children[0]->ownerUnit, -1);
    EXPECT_TRUE(unit2->IsFree());
    ASSERT_EQ(unit3->Allocate(*entity), kResultDone);
    EXPECT_EQ(entity->condition->children[0]->ownerUnit, 3);
    ASSERT_EQ(unit3->ProgramLumenTools(), kResultDone);
    // Bit 8 is the chaining bit: 0x80000000 | 0x80A | 0x200 | 0x100 = 0x80000B0A. The same halt
    // without a chain gives 0x80000A0A.
    EXPECT_EQ(Register("GLAC_HWBP1_CNTRL"), kEnabled | kFixed | Mode(1) | 1u << 8);

    // In state 0 the unit of state 0 serves it unchained.
    auto first = Job(Chained(Address(1, 0x4000)), {Action(kActionKindHaltCPU)}, 0);
    ASSERT_EQ(unit2->Allocate(*first), kResultDone);
    EXPECT_FALSE(unit2->IsChained());

    // A comparison the unit cannot take, or no action it serves, leaves
    // nothing taken.
    auto unit4 = Breakpoint(4);
    auto pair = Job(LumenArmTesting::Operator(kOperatorWordAnd, LumenArmTesting::Pair(Address(1, 0x1000), Address(1, 0x2000))),
                    {Action(kActionKindHaltCPU)});
    EXPECT_EQ(unit4->Allocate(*pair), kResultNotServed);
    EXPECT_FALSE(pair->condition->children[0]->taken);
    // A breakpoint can start a counter but not increment one. With no action to serve, the address
    // must be left alone too, or the unit would be spent on a hit that does nothing.
    auto noAction = Job(Address(1, 0x1000), {Action(kActionKindIncrementCounter)});
    EXPECT_EQ(unit4->Allocate(*noAction), kResultNotServed);
    EXPECT_FALSE(noAction->condition->taken);
    EXPECT_TRUE(unit4->IsFree());
}

// Both units see a hit, but only the one with a halt action may answer with its job; -1 means that
// this unit did not stop the processor.
TEST_F(GlacisBreakpointsTest, AHitIsClearedAndAHaltingUnitAnswersItsJob)
{
    auto halting = Breakpoint(2);
    auto going = Breakpoint(3);
    auto halt = Job(Address(1, 0x4000), {Action(kActionKindHaltCPU)});
    auto goTo = Job(Address(1, 0x5000), {Action(kActionKindGoToState)});
    ASSERT_EQ(halting->Allocate(*halt), kResultDone);
    ASSERT_EQ(going->Allocate(*goTo), kResultDone);
    ASSERT_EQ(halting->ProgramLumenTools(), kResultDone);
    ASSERT_EQ(going->ProgramLumenTools(), kResultDone);
    EXPECT_EQ(halting->GetStopCpuJobNumber(0), -1) << "no hit";

    // Bit 13 is the hit flag, set by hand in both controls. The tail is made after that, so these
    // two writes stay out of what is counted below.
    const uint32_t hit = 1u << 13;
    SetRegister("GLAC_HWBP0_CNTRL", Register("GLAC_HWBP0_CNTRL") | hit);
    SetRegister("GLAC_HWBP1_CNTRL", Register("GLAC_HWBP1_CNTRL") | hit);
    const auto tail = Tail();
    EXPECT_EQ(halting->GetStopCpuJobNumber(0), kJob);
    EXPECT_EQ(Register("GLAC_DEBUG_CSR"), 1u << 20);
    EXPECT_EQ(going->GetStopCpuJobNumber(0), -1);
    EXPECT_EQ(Register("GLAC_DEBUG_CSR"), 1u << 20) << "only a halting unit writes it";
    // The register already holds 1 << 20 after the first unit's answer, so its value could not
    // show a second write of the same bit. Counting the writes does.
    int csrWrites = 0;
    for (const auto& [name, value] : tail.RegisterWrites()) {
        csrWrites += name == "GLAC_DEBUG_CSR" ? 1 : 0;
    }
    EXPECT_EQ(csrWrites, 1);

    EXPECT_TRUE(halting->IsPreciseHWBP(kJob));
    EXPECT_FALSE(halting->IsPreciseHWBP(kJob + 1));
    // The version is lowered only for the unit built next. The later check that halting is not
    // precise has a different cause: by then the unit has given up its job.
    version.majorVersion = 5;
    auto imprecise = Breakpoint(4);
    ASSERT_EQ(imprecise->Allocate(*Job(Address(1, 0x6000), {Action(kActionKindHaltCPU)})), kResultDone);
    EXPECT_FALSE(imprecise->IsPreciseHWBP(kJob));

    EXPECT_FALSE(halting->ReleaseLumenTool(kJob + 1));
    EXPECT_TRUE(halting->ReleaseLumenTool(kJob));
    EXPECT_EQ(Register("GLAC_HWBP0_CNTRL"), 0u);
    EXPECT_FALSE(halting->IsPreciseHWBP(kJob)) << "released";
    const auto idle = Tail();
    EXPECT_EQ(halting->GetStopCpuJobNumber(0), -1);
    EXPECT_THAT(idle.RegisterAccesses(), IsEmpty()) << "a free unit's register is not ours";
}

TEST_F(GlacisBreakpointsTest, AUnitWithoutRegistersAndAFailedAccessAreReported)
{
    // The record is written while the unit is being built, so the capture has to exist first. The
    // 2 in its text is not the unit number, which is 6.
    const QxTesting::TraceLogCapture log;
    auto beyond = Breakpoint(6);
    EXPECT_THAT(LoggedRecords(log), ElementsAre("E lumenarm_api: Unexpected number of HWBP: 2"));

    // Bit 28 marks the register as the application's. Allocate() still answers kResultDone; the
    // refusal comes from ProgramLumenTools(), which must then write nothing.
    SetRegister("GLAC_HWBP0_CNTRL", 0x10000000);
    auto owned = Breakpoint(2);
    auto entity = Job(Address(1, 0x4000), {Action(kActionKindHaltCPU)});
    ASSERT_EQ(owned->Allocate(*entity), kResultDone);
    const auto tail = Tail();
    EXPECT_EQ(owned->ProgramLumenTools(), kResultFailed);
    EXPECT_THAT(tail.RegisterWrites(), IsEmpty()) << "the application's unit";

    auto failing = Breakpoint(3);
    // The entity is a temporary that is gone after this statement, so programming has to work from
    // what Allocate() left in the unit.
    ASSERT_EQ(failing->Allocate(*Job(Address(1, 0x4000), {Action(kActionKindHaltCPU)})), kResultDone);
    InjectFault(kEmuTgtLinkFaultRegister, "GLAC_HWBP1_ADDR_MASK");
    const QxTesting::TraceLogCapture failure;
    EXPECT_EQ(failing->ProgramLumenTools(), kResultFailed);
    EXPECT_THAT(LoggedRecords(failure),
                ElementsAre("E lumenarm_api: TARGET_ACCESS_ERR in GlacisHWBP::ProgramLumenTools()"));
    // 0x4000000A is the claim bit 30 with the fixed bits 1 and 3. Bit 11, the mode and bit 31 are
    // not there yet: the control is written in two stages with the mask register between them, so
    // a failure in the middle leaves the unit claimed but not enabled.
    EXPECT_EQ(Register("GLAC_HWBP1_CNTRL"), 0x4000000Au) << "the claim stays";
}

TEST_F(GlacisBreakpointsTest, ATriggerUnitServesItsInputsSelectsAndPinDrives)
{
    struct Case {
        const char* what;
        int unit;
        std::function<std::unique_ptr<CARMEntity>()> entity;
        bool unconditional;
        int mode;
        uint32_t triggerControl;
    };
    // The returned maker holds copies of the arguments, because it is called long after on() has
    // returned. The entity itself is built afresh in the loop, after the reset.
    const auto on = [](uint32_t input, CEntityAction action) {
        return [=] { return Job(Comparison(kOperatorWordEqual, input, 1, kJob), {action}); };
    };
    const auto drive = [](uint32_t pin, int32_t source) {
        return [=] { return Job(Comparison(kOperatorWordNone, 0, 0, kJob), {Action(kActionKindDrivePin0, pin, source)}); };
    };
    // Units 6 and 7 share one register: unit 6 has its mode in the lowest bits, unit 7 from bit 12
    // up, so the RTOS case reads 0x80005000. For a pin drive the mode also names the source:
    // breakpoint 3 gives 10, breakpoint 4 gives 11 and counter 1 gives 6.
    const Case cases[] = {
        {"halt on input 57", 6, on(57, Action(kActionKindHaltCPU)), false, 1, kEnabled | 1},
        {"RTOS interrupt on input 58", 7, on(58, Action(kActionKindRTOSInterrupt)), false, 5, kEnabled | 5u << 12},
        {"the pin on select 202", 6, on(202, Action(kActionKindDrivePin0, 57)), false, 8, kEnabled | 8},
        {"the pin from counter 1", 6, drive(57, 1), true, 6, kEnabled | 6},
        {"the pin from breakpoint 3", 7, drive(58, 3), true, 10, kEnabled | 10u << 12},
        {"the pin from breakpoint 4", 6, drive(57, 4), true, 11, kEnabled | 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        auto unit = Trigger(c.unit);
        auto entity = c.entity();
        // An entity without a comparison has to be refused here and left untouched, so that
        // AllocateUnconditional() can still serve it.
        EXPECT_EQ(unit->Allocate(*entity), c.unconditional ? kResultNotServed : kResultDone);
        if (c.unconditional) {
            EXPECT_EQ(unit->AllocateUnconditional(*entity), kResultDone);
        } else {
            EXPECT_TRUE(entity->condition->taken);
            EXPECT_EQ(entity->condition->ownerUnit, c.unit);
        }
        EXPECT_TRUE(entity->actions.front().taken);
        EXPECT_EQ(unit->GetOutputMode(), c.mode);
        ASSERT_EQ(unit->ProgramLumenTools(), kResultDone);
        EXPECT_EQ(Register("GLAC_TRIGGER_CONTROL"), c.triggerControl);
    }

    // The other unit's input, pin and sources beyond the breakpoints.
    auto unit6 = Trigger(6);
    // Each of these is offered through both entry points, so that neither accepts what the other
    // refuses.
    std::vector<std::unique_ptr<CARMEntity>> refused;
    refused.push_back(on(58, Action(kActionKindHaltCPU))());
    refused.push_back(drive(58, 1)());
    refused.push_back(drive(57, 6)());
    refused.push_back(on(57, Action(kActionKindGoToState))());
    for (const auto& entity : refused) {
        EXPECT_EQ(unit6->Allocate(*entity), kResultNotServed);
        EXPECT_EQ(unit6->AllocateUnconditional(*entity), kResultNotServed);
        EXPECT_FALSE(entity->actions.front().taken);
    }
    EXPECT_TRUE(unit6->IsFree());
}

TEST_F(GlacisBreakpointsTest, GlobalBreakpointsProgramTheDebugControlAndTheTriggerSequence)
{
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "GlacisLight" : "GlacisTrigCntr");
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        // Bit 0 is set beforehand to show that the debug control is extended and not overwritten:
        // the bit is still there in both writes expected below.
        SetRegister("GLAC_DCON", 0x1);
        std::unique_ptr<GlacisTrigCntr> unit = light ? std::make_unique<GlacisLight>(cpu, 6, "TRIGGER") : Trigger(6);
        auto entity = Job(Comparison(kOperatorWordNone, 0, 0, kJob), {Action(kActionKindEnableGlobalBreakpoints)});
        EXPECT_EQ(unit->Allocate(*entity), kResultNotServed);
        ASSERT_EQ(unit->AllocateUnconditional(*entity), kResultDone);
        EXPECT_TRUE(entity->actions.front().taken);
        EXPECT_EQ(unit->GetJobNumber(), kJob);
        const auto tail = Tail();
        ASSERT_EQ(unit->ProgramLumenTools(), kResultDone);
        // GLAC_DCON gains bit 20 (0x100001) and then bits 19 and 18 (0x1c0001) while the trigger
        // register is only claimed. That register is then cleared, claimed a second time, enabled
        // as 0x80000000 and given mode 3 by the last write. The list is exact, so a reordered or
        // dropped write fails the test, even the repeated 0x80000000.
        EXPECT_THAT(TriggerWrites(tail),
                    ElementsAre("GLAC_TRIGGER_CONTROL 0x40000000", "GLAC_DCON 0x100001", "GLAC_DCON 0x1c0001",
                                "GLAC_TRIGGER_CONTROL 0x0", "GLAC_TRIGGER_CONTROL 0x40000000",
                                "GLAC_TRIGGER_CONTROL 0x80000000", "GLAC_TRIGGER_CONTROL 0x80000000",
                                "GLAC_TRIGGER_CONTROL 0x80000003"));
        EXPECT_EQ(unit->GetState(), kStateProgrammed);
    }
    // Unit 7 has no global breakpoints.
    auto unit7 = std::make_unique<GlacisLight>(cpu, 7, "TRIGGER");
    auto entity = Job(Comparison(kOperatorWordNone, 0, 0, kJob), {Action(kActionKindEnableGlobalBreakpoints)});
    EXPECT_EQ(unit7->AllocateUnconditional(*entity), kResultNotServed);
    EXPECT_EQ(Trigger(7)->AllocateUnconditional(*entity), kResultNotServed);
}

TEST_F(GlacisBreakpointsTest, EachTriggerUnitKeepsTheOthersFieldUntilTheLastReleasesTheRegister)
{
    auto unit6 = Trigger(6);
    auto unit7 = Trigger(7);
    auto halt = Job(Comparison(kOperatorWordEqual, 57, 1, kJob), {Action(kActionKindHaltCPU)});
    auto rtos = Job(Comparison(kOperatorWordEqual, 58, 1, kJob + 1), {Action(kActionKindRTOSInterrupt)});
    // Job() gives the entity and its action kJob, so the condition is set to the second job's
    // number here.
    rtos->condition->jobNumber = kJob + 1;
    ASSERT_EQ(unit6->Allocate(*halt), kResultDone);
    ASSERT_EQ(unit7->Allocate(*rtos), kResultDone);
    ASSERT_EQ(unit6->ProgramLumenTools(), kResultDone);
    ASSERT_EQ(unit7->ProgramLumenTools(), kResultDone);
    // Unit 7 programs second and has to merge its field into what unit 6 wrote: 0x80000001 becomes
    // 0x80005001.
    EXPECT_EQ(Register("GLAC_TRIGGER_CONTROL"), kEnabled | 5u << 12 | 1) << "both fields";

    EXPECT_FALSE(unit7->ReleaseLumenTool(kJob)) << "another job's";
    // The answer tells whether the register was given up, not whether the unit was. Unit 7 becomes
    // free and clears only its own field, 0x80005001 to 0x80000001, yet answers false because unit
    // 6 still needs bit 31.
    EXPECT_FALSE(unit7->ReleaseLumenTool(kJob + 1)) << "the register stays enabled for unit 6";
    EXPECT_EQ(Register("GLAC_TRIGGER_CONTROL"), kEnabled | 1);
    EXPECT_TRUE(unit7->IsFree());
    EXPECT_TRUE(unit6->ReleaseLumenTool(kJob));
    EXPECT_EQ(Register("GLAC_TRIGGER_CONTROL"), 0u) << "released by the last";

    SetRegister("GLAC_TRIGGER_CONTROL", 0x10000000);
    ASSERT_EQ(unit6->Allocate(*Job(Comparison(kOperatorWordEqual, 57, 1, kJob), {Action(kActionKindHaltCPU)})),
              kResultDone);
    const auto tail = Tail();
    EXPECT_EQ(unit6->ProgramLumenTools(), kResultFailed);
    EXPECT_THAT(tail.RegisterWrites(), IsEmpty()) << "the application's register";
}

}  // namespace
