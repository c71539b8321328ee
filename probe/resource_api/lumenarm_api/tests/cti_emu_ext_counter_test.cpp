// The emulator's external run counter on a simulated processor: its
// allocation by an InitializeTimer while the counter is reported and the
// second emulation pin is free, "ANAENBL" at programming and release, and
// its value read by the system after a halt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "HostProcessorNumbers.h"
#include "cti_emu_ext_counter.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::Comparison;
using LumenArmTesting::Entity;
using LumenArmTesting::InitialisingEntity;
using namespace LumenArm;

// A timer entity is offered to the counter, which takes it when the availability word, the
// entity's option and event code and the shared pin manager allow it. Programming then sets bits
// in "ANAENBL" and release clears one of them and gives the pin back. The last test goes through
// the system module, where a halt refresh has to come before the count can be read.
constexpr uint32_t kRunCounterReported = 1u << 20;

// "IF (none) THEN InitializeTimer" of the counter id with the option byte.
std::unique_ptr<CARMEntity> TimerEntity(int target, uint8_t option = 1, uint32_t eventCode = 0)
{
    // The defaults describe an entity that is accepted, so a test names the option byte or event
    // code only when it wants a refusal.
    auto entity = InitialisingEntity(target, 3, kActionKindInitializeTimer);
    entity->actions.front().option = option;
    entity->actions.front().eventCode = eventCode;
    return entity;
}

class RunCounterTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    RunCounterTest() : SimulatedCpuTest("RunCounter/Arm") {}

    // Outlives the counters that the tests create and is shared by them, which is how one counter
    // can find the pin held by another.
    CEmuPinMgr pins;
};

// Tries the conditions of allocation one at a time, then lets two counters compete for the pin.
TEST_F(RunCounterTest, AnInitializeTimerTakesTheCounterWhileItIsReportedAndPinOneIsFree)
{
    // The row that isn't reported sets the other 31 bits, which shows that bit 20 alone decides.
    const struct {
        const char* what;
        uint32_t available;
        uint8_t option;
        uint32_t eventCode;
        int answer;
    } cases[] = {
        {"reported", kRunCounterReported, 1, 0, kResultDone},
        {"not reported", ~kRunCounterReported, 1, 0, kResultFailed},
        {"no option byte", kRunCounterReported, 0, 0, kResultFailed},
        {"an event code", kRunCounterReported, 1, 5, kResultFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRegister("REG_ANALYSIS_RESOURCE_AVAIL", c.available);
        CTIEmuExtCounter counter(cpu, &pins);
        auto entity = TimerEntity(4, c.option, c.eventCode);
        EXPECT_EQ(counter.Allocate(*entity), c.answer);
        EXPECT_EQ(entity->condition->taken, c.answer == kResultDone);
        // The owner is the address of the counter itself, and a refused allocation must not leave
        // the pin claimed.
        EXPECT_EQ(pins.Pin1Owner(), c.answer == kResultDone ? &counter : nullptr);
        // The counter ends with this pass of the loop while the pin manager lives on, so the pin
        // is given back before its owner is gone.
        counter.Reset();
        EXPECT_EQ(pins.Pin1Owner(), nullptr) << "the pin given back";
    }

    SetRegister("REG_ANALYSIS_RESOURCE_AVAIL", kRunCounterReported);
    CTIEmuExtCounter first(cpu, &pins);
    CTIEmuExtCounter second(cpu, &pins);
    auto firstTimer = TimerEntity(4);
    ASSERT_EQ(first.Allocate(*firstTimer), kResultDone);
    EXPECT_EQ(first.GetCounterId(), 4);
    auto secondTimer = TimerEntity(5);
    // The counter is reported and the entity is sound, so the held pin is the sole reason for the
    // refusal. The action must stay untaken.
    EXPECT_EQ(second.Allocate(*secondTimer), kResultFailed) << "pin 1 held";
    EXPECT_FALSE(secondTimer->actions.front().taken);
}

// Follows "ANAENBL" through programming and release from a value with a foreign bit set, to show
// that other bits are kept.
TEST_F(RunCounterTest, ProgrammingSetsTheEnablesAndReleaseClearsBitThreeAndFreesThePin)
{
    SetRegister("ANAENBL", 0x40);
    SetRegister("REG_ANALYSIS_RESOURCE_AVAIL", kRunCounterReported);
    CTIEmuExtCounter counter(cpu, &pins);
    // Programming a free counter counts as done and leaves the register alone, so a caller may
    // program it without asking first.
    EXPECT_EQ(counter.ProgramLumenTools(), kResultDone) << "free: nothing";
    EXPECT_EQ(RegisterValue("ANAENBL"), 0x40u);
    auto entity = TimerEntity(4);
    ASSERT_EQ(counter.Allocate(*entity), kResultDone);
    ASSERT_EQ(counter.ProgramLumenTools(), kResultDone);
    // Bits 3 and 0 are added to the preset value: 0x40 | 0x8 | 0x1 = 0x49.
    EXPECT_EQ(RegisterValue("ANAENBL"), 0x49u);
    EXPECT_TRUE(counter.ReleaseLumenTool(3));
    // Release takes away bit 3 alone: 0x49 - 0x8 = 0x41. Bit 0 stays set although this counter set
    // it.
    EXPECT_EQ(RegisterValue("ANAENBL"), 0x41u);
    EXPECT_EQ(pins.Pin1Owner(), nullptr);
    EXPECT_TRUE(counter.IsFree());

    auto again = TimerEntity(4);
    ASSERT_EQ(counter.Allocate(*again), kResultDone);
    // The fault is injected after the allocation, so the failure belongs to the programming step.
    InjectFault(kEmuTgtLinkFaultRegister, "ANAENBL");
    EXPECT_EQ(counter.ProgramLumenTools(), kResultFailed);
}

// Checks the whole path from a job to a value: the system finds the counter, programs it,
// refreshes it at a halt and returns its count by job and timer id.
TEST_F(RunCounterTest, TheSystemReadsTheRunCountAfterAHaltRefresh)
{
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureClosedRegisterSet, true));
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(cpuName, 0, TargetOperations::ArmCoreProcessorNumber(1, 0),
                                                    nullptr));
    // Set before the module is constructed, since the module is expected to hold its one counter
    // right afterwards.
    SetRegister("REG_ANALYSIS_RESOURCE_AVAIL", kRunCounterReported);
    SetRegister("ANAENBL", 0);
    SetRegister("REG_RUN_COUNT", 0x12345678);
    CCombinedAnalysisModule system(cpu, nullptr);
    ASSERT_EQ(system.counters.size(), 1u);
    // The same job number is used by the entity and by the read below; the value is looked up by
    // both job and timer id.
    system.jobNumber = 3;
    EntityList entities;
    entities.push_back(TimerEntity(4));
    std::vector<int> blocking;
    ASSERT_TRUE(system.ProgramJob(entities, blocking));
    EXPECT_EQ(RegisterValue("ANAENBL"), 0x9u);

    // The refresh stands between the run and the read: the value returned below is the one the
    // processor shows at this halt.
    EXPECT_EQ(system.HaltRefresh(), 0);
    uint64_t value = 0;
    // The opposite of the expected result, so an untouched flag would be noticed.
    bool overflow = true;
    ASSERT_EQ(system.ReadTimerValue(3, 4, value, overflow), kResultDone);
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_FALSE(overflow);
    // The system answers failed when no counter holds the timer id.
    EXPECT_EQ(system.ReadTimerValue(3, 5, value, overflow), kResultFailed) << "another timer id";
}

}  // namespace
