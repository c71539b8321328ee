// The ARM11 trigger control on a simulated processor, whose register id 0 is
// the trigger-control register "REG_TRIGGER_CONTROL".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "resource_test_support.h"
#include "trigger_control.h"

namespace {

using LumenArmTesting::Comparison;
using LumenArmTesting::Entity;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace LumenArm;

constexpr const char* kTriggerControl = kEmuTgtLinkTriggerControlRegister;
// The group a global breakpoint sets: bits 2..0 of the register.
constexpr uint32_t kGlobalBreakpoint = 0b011;

class TriggerControlTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    TriggerControlTest() : SimulatedCpuTest("TriggerControl/Arm11") {}

    std::unique_ptr<CARMEntity> GlobalBreakpoint(int job = 3)
    {
        return Entity(Comparison(kOperatorWordNone, 0, 0, job), {kActionKindEnableGlobalBreakpoints}, job);
    }

    AnalysisSystemState system;
};

TEST_F(TriggerControlTest, AGlobalBreakpointWithoutComparisonIsTakenButNotListed)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CARMEntity>()> entity;
        bool busy;
        int answer;
        bool takes;
    };
    const auto entityWith = [](uint32_t op, std::vector<uint32_t> kinds, bool takenCondition = false) {
        return [=] {
            auto entity = Entity(Comparison(op, 0, 0), {});
            entity->condition->taken = takenCondition;
            for (const uint32_t kind : kinds) {
                entity->actions.emplace_back();
                entity->actions.back().kind = kind;
            }
            return entity;
        };
    };
    const Case cases[] = {
        {"a global breakpoint", entityWith(kOperatorWordNone, {kActionKindHaltCPU, kActionKindEnableGlobalBreakpoints}),
         false, kResultNotServed, true},
        {"no condition", [] { return Entity(nullptr, {kActionKindEnableGlobalBreakpoints}); }, false, kResultFailed,
         false},
        {"a busy control", entityWith(kOperatorWordNone, {kActionKindEnableGlobalBreakpoints}), true, kResultFailed,
         false},
        {"a taken condition", entityWith(kOperatorWordNone, {kActionKindEnableGlobalBreakpoints}, true), false,
         kResultNotServed, false},
        {"no global breakpoint", entityWith(kOperatorWordNone, {kActionKindHaltCPU}), false, kResultFailed, false},
        {"a comparison", entityWith(kOperatorWordEqual, {kActionKindEnableGlobalBreakpoints}), false, kResultFailed,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisSystemState state;
        CTriggerControl control(cpu, state);
        if (c.busy) {
            auto first = GlobalBreakpoint(8);
            ASSERT_EQ(control.Allocate(*first), kResultNotServed);
        }
        auto entity = c.entity();
        const bool wasTaken = entity->condition != nullptr && entity->condition->taken;
        const auto tail = Tail();
        EXPECT_EQ(control.Allocate(*entity), c.answer);
        EXPECT_THAT(tail.Lines(), IsEmpty());

        const bool took = c.takes;
        EXPECT_EQ(state.triggerImage, took || c.busy ? kGlobalBreakpoint : 0u);
        EXPECT_EQ(control.GetState(), took || c.busy ? kStateAllocated : kStateFree);
        EXPECT_EQ(control.GetJobNumber(), took ? 3 : (c.busy ? 8 : -1));
        if (entity->condition != nullptr) {
            EXPECT_EQ(entity->condition->taken, took || wasTaken);
            EXPECT_THAT(entity->condition->resources, IsEmpty());
        }
        for (const CEntityAction& action : entity->actions) {
            const bool served = took && action.kind == kActionKindEnableGlobalBreakpoints;
            EXPECT_EQ(action.taken, served);
            EXPECT_EQ(action.resource, served ? &control : nullptr);
        }
    }
}

TEST_F(TriggerControlTest, ProgrammingAddsTheGroupToTheRegisterAndKeepsTheControlAllocated)
{
    CTriggerControl control(cpu, system);
    const auto idle = Tail();
    EXPECT_EQ(control.ProgramLumenTools(), kResultNotServed);
    EXPECT_THAT(idle.Lines(), IsEmpty()) << "a free control";

    auto entity = GlobalBreakpoint();
    ASSERT_EQ(control.Allocate(*entity), kResultNotServed);
    SetRegister(kTriggerControl, 0x1C0);
    const auto tail = Tail();
    EXPECT_EQ(control.ProgramLumenTools(), kResultNotServed);
    EXPECT_EQ(control.GetState(), kStateAllocated);
    EXPECT_THAT(tail.Lines(), ElementsAre("ReadRegister name=REG_TRIGGER_CONTROL id=0 value=0x1c0 result=0",
                                          "WriteRegister name=REG_TRIGGER_CONTROL id=0 value=0x1c3 result=0"));

    InjectFault(kEmuTgtLinkFaultNthCall, nullptr, -1, 1);
    EXPECT_EQ(control.ProgramLumenTools(), kResultFailed) << "a failed read";
    InjectFault(kEmuTgtLinkFaultNthCall, nullptr, -1, 2);
    EXPECT_EQ(control.ProgramLumenTools(), kResultFailed) << "a failed write";
    EXPECT_EQ(RegisterValue(kTriggerControl), 0x1C3u);
}

TEST_F(TriggerControlTest, ReleaseClearsOnlyTheControlsOwnGroup)
{
    CTriggerControl control(cpu, system);
    auto entity = GlobalBreakpoint();
    ASSERT_EQ(control.Allocate(*entity), kResultNotServed);
    SetRegister(kTriggerControl, 0x1C7);

    const auto other = Tail();
    EXPECT_FALSE(control.ReleaseLumenTool(4));
    EXPECT_THAT(other.Lines(), IsEmpty());

    EXPECT_TRUE(control.ReleaseLumenTool(3));
    EXPECT_EQ(RegisterValue(kTriggerControl), 0x1C0u);
    EXPECT_TRUE(control.IsFree());
    EXPECT_EQ(control.GetJobNumber(), -1);
    EXPECT_EQ(system.triggerImage, 0u);

    // A release whose read fails writes nothing.
    entity = GlobalBreakpoint();
    ASSERT_EQ(control.Allocate(*entity), kResultNotServed);
    SetRegister(kTriggerControl, 0x1C7);
    InjectFault(kEmuTgtLinkFaultRegister, kTriggerControl);
    EXPECT_TRUE(control.ReleaseLumenTool(3));
    EXPECT_EQ(RegisterValue(kTriggerControl), 0x1C7u);
    EXPECT_EQ(system.triggerImage, 0u);
}

TEST_F(TriggerControlTest, TwoAnalysisSystemsKeepTheirImagesApart)
{
    constexpr const char* kSecondCpu = "TriggerControl/Arm11_1";
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kSecondCpu, true, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kSecondCpu));
    AnalysisSystemState secondSystem;
    secondSystem.triggerRegisterId = 5;
    CTriggerControl first(cpu, system);
    CTriggerControl second(EmuTgtLinkTesting::Adapter(kSecondCpu), secondSystem);
    EXPECT_EQ(secondSystem.triggerRegisterId, 0u) << "the register is id 0";

    auto firstJob = GlobalBreakpoint(3);
    auto secondJob = GlobalBreakpoint(4);
    ASSERT_EQ(first.Allocate(*firstJob), kResultNotServed);
    ASSERT_EQ(second.Allocate(*secondJob), kResultNotServed);
    EXPECT_TRUE(second.ReleaseLumenTool(4));
    second.Reset();
    EXPECT_EQ(system.triggerImage, kGlobalBreakpoint) << "the other system's group stays";
    EXPECT_EQ(first.ProgramLumenTools(), kResultNotServed);
    EXPECT_EQ(RegisterValue(kTriggerControl), kGlobalBreakpoint);
    uint64_t secondRegister = 1;
    ASSERT_TRUE(EmuTgtLinkTesting::GetRegister(kSecondCpu, kTriggerControl, &secondRegister));
    EXPECT_EQ(secondRegister, 0u);

    first.CancelAllocation();
    EXPECT_TRUE(first.IsFree());
    EXPECT_EQ(system.triggerImage, 0u);
}

}  // namespace
