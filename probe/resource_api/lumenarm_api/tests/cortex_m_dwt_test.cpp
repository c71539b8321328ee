// The Cortex-M DWT counters and event trace on a simulated processor: what
// they write to "DWT_CTRL" (field values of the ARMv7-M architecture:
// CYCCNTENA bit 0, POSTPRESET bits 4..1, CYCTAP 9, PCSAMPLENA 12, EXCTRCENA
// 16, CPIEVTENA to FOLDEVTENA 17 to 21, CYCEVTENA 22), the trace enable
// (TRCENA, bit 24 of the debug exception and monitor control register) they
// set first, and the Cortex-M phase of a system's allocation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "HostProcessorNumbers.h"
#include "cortex_m_dwt.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::Comparison;
using LumenArmTesting::Entity;
using LumenArmTesting::InitialisingEntity;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using namespace LumenArm;

// Counters and the event trace are allocated from entities, programmed and released, and the order
// and values of their register accesses are compared with a log tail. Both kinds build the
// "DWT_CTRL" word in an image held by AnalysisSystemState, so tests that share one state see bits
// add up, and tests with a fresh state see them apart. A counter's bits join the image when it is
// programmed, those of the event trace already at allocation. Counts are latched at a halt and
// read afterwards. The last test runs the same steps through a whole system module.
constexpr uint32_t kTrcena = 1u << 24;
// The trace enable shows up in the log both as a write of "REG_VECTOR_CATCH" and as a memory word
// at this address, so the tests can check the two against each other.
constexpr uint64_t kDemcrAddress = 0xE000EDFC;

// "IF counter id target == <input> THEN IncrementCounter": a DWT counting
// condition of the input (inputCode % 1000).
std::unique_ptr<CARMEntity> DwtCountingEntity(int target, uint32_t inputCode, int job = 3)
{
    auto condition = Comparison(kOperatorWordEqual, inputCode, 0, job);
    // The counter id goes into the condition here and into the action below. The condition's copy
    // has to be set before the move, after which the local pointer is empty.
    condition->counterTarget = static_cast<uint32_t>(target);
    auto entity = Entity(std::move(condition), {kActionKindIncrementCounter}, job);
    entity->actions.front().targetId = target;
    return entity;
}

// "IF (none) THEN StartTrace <target>" with the parameter in the upper half.
std::unique_ptr<CARMEntity> TraceEntity(std::vector<uint32_t> targets, int job = 3)
{
    // Starts with no actions and adds one per target, so a test can mix served and refused targets
    // in one entity. The target code is stored whole: 20 << 16 | 10120 carries parameter 20 for
    // target 10120.
    auto entity = Entity(Comparison(kOperatorWordNone, 0, 0, job), {}, job);
    for (const uint32_t target : targets) {
        CEntityAction action;
        action.kind = kActionKindStartTrace;
        action.targetCode = target;
        action.jobNumber = job;
        entity->actions.push_back(action);
    }
    return entity;
}

// Supplies a processor, a shared control image and the two-step allocation of a counter. The image
// belongs to the fixture and so starts anew with each test.
class DwtTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    DwtTest() : SimulatedCpuTest("CortexM/Dwt") {}

    void SetUp() override
    {
        SimulatedCpuTest::SetUp();
        // The bit set beforehand shows that the trace enable is a read, modify and write: the
        // result must be 0x1 | 1 << 24 = 0x1000001, not 0x1000000.
        SetRegister("REG_VECTOR_CATCH", 0x1);
    }

    // The counter allocated for the job: bound by InitializeCounter (or, for
    // the cycle counter, InitializeTimer) of the target, then matched by its
    // counting condition.
    void AllocateCounter(M3DWT_Counter& counter, int target, int job = 3)
    {
        // Counter 0 is allocated by the InitializeTimer alone. The others are first bound to an id
        // and stay free until a counting condition with that id arrives.
        if (counter.GetCounterIndex() == 0) {
            auto timer = InitialisingEntity(target, job, kActionKindInitializeTimer);
            ASSERT_EQ(counter.AllocateUnconditional(*timer), kResultDone);
        } else {
            auto init = InitialisingEntity(target, job);
            ASSERT_EQ(counter.AllocateUnconditional(*init), kResultDone);
            EXPECT_TRUE(init->actions.front().taken);
            EXPECT_TRUE(counter.IsFree()) << "bound, not allocated";
            // The input code picks the counter: 110 plus the index, so 111 for counter 1. Another
            // code would make the counter give up its binding instead of being allocated.
            auto counting = DwtCountingEntity(target, 110 + counter.GetCounterIndex(), job);
            ASSERT_EQ(counter.Allocate(*counting), kResultDone);
            EXPECT_TRUE(counting->condition->taken);
            EXPECT_TRUE(counting->actions.front().taken);
        }
        EXPECT_TRUE(counter.IsAllocated());
    }

    // The "DWT_CTRL" words written since the tail was made.
    static std::vector<uint32_t> ControlWrites(const LumenArmTesting::LogTail& tail)
    {
        std::vector<uint32_t> words;
        for (const auto& [name, value] : tail.RegisterWrites()) {
            // The trace enable and the counter registers are dropped here, which leaves the
            // successive states of the control image.
            if (name == "DWT_CTRL") {
                words.push_back(value);
            }
        }
        return words;
    }

    // Passed to the counters and traces of a test so that they combine their bits. It stands for
    // the one "DWT_CTRL" of a processor.
    AnalysisSystemState system;
};

// Programs two counters on one image, releases them and allocates one again, to show when bits
// enter the image, when they leave it and when the register is written.
TEST_F(DwtTest, CountersEnableTraceThenWriteTheirBitsAndClearThemWithoutWritingOnRelease)
{
    M3DWT_Counter cycles(cpu, 0, system);
    M3DWT_Counter cpi(cpu, 1, system);
    AllocateCounter(cpi, 5);
    AllocateCounter(cycles, 7);

    const auto tail = Tail();
    ASSERT_EQ(cpi.ProgramLumenTools(), kResultDone);
    // The order matters: the trace enable comes first because the unit needs it, then the control
    // word, then the count is zeroed. The word is 0x20000, bit 17 alone, although the cycle
    // counter is already allocated: a counter's bits join the image only when it is programmed.
    EXPECT_THAT(tail.RegisterAccesses(),
                ElementsAre("read REG_VECTOR_CATCH", "write REG_VECTOR_CATCH 0x1000001", "write DWT_CTRL 0x20000",
                            "write DWT_CPICNT 0x0"));
    EXPECT_THAT(EmuTgtLinkTesting::WrittenWords(tail.Lines()), ElementsAre(Pair(kDemcrAddress, 0x1000001u)));
    ASSERT_EQ(cycles.ProgramLumenTools(), kResultDone);
    // The second word is the whole image: bits 22 and 0 for the cycle counter with bit 17 kept for
    // CPI, 0x400000 + 0x20000 + 1 = 0x420001.
    EXPECT_THAT(ControlWrites(tail), ElementsAre(0x20000u, 0x420001u));
    EXPECT_EQ(cycles.GetState(), kStateProgrammed);

    const auto release = Tail();
    EXPECT_TRUE(cycles.ReleaseLumenTool(3));
    // The cycle counter's bits leave the image but not yet the register. They disappear from the
    // register with the next control write by another user of the image.
    EXPECT_THAT(release.RegisterAccesses(), ElementsAre("write DWT_CYCCNT 0x0")) << "no DWT_CTRL write";
    EXPECT_TRUE(cycles.IsFree());
    EXPECT_EQ(cycles.GetCounterTargetId(), -1);

    // CPI again, for another job, with the cycle counter's bits gone.
    EXPECT_TRUE(cpi.ReleaseLumenTool(3));
    AllocateCounter(cpi, 6, 4);
    const auto again = Tail();
    ASSERT_EQ(cpi.ProgramLumenTools(), kResultDone);
    // Had the release left its bits in the image, this word would be 0x420001 again.
    EXPECT_THAT(ControlWrites(again), ElementsAre(0x20000u));

    // A failed trace enable stops the programming.
    EXPECT_TRUE(cpi.ReleaseLumenTool(4));
    AllocateCounter(cpi, 6, 4);
    InjectFault(kEmuTgtLinkFaultRegister, "REG_VECTOR_CATCH");
    const auto failed = Tail();
    EXPECT_EQ(cpi.ProgramLumenTools(), kResultFailed);
    // Without the trace enable the control word isn't written, so a failure there leaves the
    // register as it was.
    EXPECT_THAT(ControlWrites(failed), IsEmpty());
}

// Offers six inputs to counters 1 and up, each bound to the same id beforehand. A counter whose
// input doesn't match drops the binding, as the id has turned out to belong to another counter.
TEST_F(DwtTest, ACountingConditionTakesTheCounterOfItsInputAndTheOthersGiveUpTheirBinding)
{
    // Input 110 belongs to index 0, which the inner loop leaves out, so for it the counters tried
    // here refuse and lose their binding.
    for (int input = 110; input <= 115; ++input) {
        SCOPED_TRACE(input);
        for (int index = 1; index < kDwtCounterCount; ++index) {
            // A new counter for each pair keeps an allocation or a lost binding from reaching the
            // next one.
            M3DWT_Counter counter(cpu, index, system);
            auto init = InitialisingEntity(9);
            ASSERT_EQ(counter.AllocateUnconditional(*init), kResultDone);
            // The remainder by 1000 names the input; the thousands do not.
            auto counting = DwtCountingEntity(9, 2000 + static_cast<uint32_t>(input));
            const bool mine = input == 110 + index;
            EXPECT_EQ(counter.Allocate(*counting), mine ? kResultDone : kResultNotServed) << "counter " << index;
            EXPECT_EQ(counting->condition->taken, mine);
            // A target id of -1 means unbound. The matching counter keeps id 9, the others go back
            // to -1 although they were bound just before.
            EXPECT_EQ(counter.GetCounterTargetId(), mine ? 9 : -1);
            if (mine) {
                EXPECT_EQ(counting->condition->ownerUnit, index);
                EXPECT_EQ(counter.GetJobNumber(), 3);
            }
        }
    }
    // A counting condition of another counter id is not this counter's.
    M3DWT_Counter counter(cpu, 1, system);
    auto init = InitialisingEntity(9);
    counter.AllocateUnconditional(*init);
    auto other = DwtCountingEntity(8, 111);
    EXPECT_EQ(counter.Allocate(*other), kResultNotServed);
    // With a different id the condition isn't about this counter at all, so the binding stays.
    // Only a condition with its own id and a foreign input ends it.
    EXPECT_EQ(counter.GetCounterTargetId(), 9);
}

// The count is copied at the first halt after programming or PreRun and kept until the counter is
// armed again. Reads return the copy, not the register.
TEST_F(DwtTest, AHaltLatchesTheCountOnlyWhenArmed)
{
    M3DWT_Counter cycles(cpu, 0, system);
    EXPECT_EQ(cycles.GetStopCpuJobNumber(0), -1);
    AllocateCounter(cycles, 7);
    ASSERT_EQ(cycles.ProgramLumenTools(), kResultDone);
    SetRegister("DWT_CYCCNT", 1234);
    // The -1 says that a counter doesn't account for the stop. The call still matters for its side
    // effect: it latches 1234 and disarms the counter.
    EXPECT_EQ(cycles.GetStopCpuJobNumber(0), -1);
    EXPECT_FALSE(cycles.IsArmed());
    // A changed register and a second halt query show that the copy isn't overwritten while the
    // counter is disarmed.
    SetRegister("DWT_CYCCNT", 999);
    cycles.GetStopCpuJobNumber(0);

    uint64_t value = 0;
    // Starts as true so that the false expected below must have been written by the read.
    bool overflow = true;
    ASSERT_EQ(cycles.ReadCounterValue(3, 7, &value, &overflow), kResultDone);
    EXPECT_EQ(value, 1234u) << "not latched again until the next run";
    EXPECT_FALSE(overflow);
    EXPECT_EQ(cycles.ReadCounterValue(4, 7, &value, &overflow), kResultNotServed) << "another job";
    EXPECT_EQ(cycles.ReadCounterValue(3, 8, &value, &overflow), kResultNotServed) << "another counter id";

    // PreRun arms the counter, so the next halt query takes the 999 that has been in the register
    // since before.
    cycles.PreRun();
    cycles.GetStopCpuJobNumber(0);
    ASSERT_EQ(cycles.ReadCounterValue(3, 7, &value, &overflow), kResultDone);
    EXPECT_EQ(value, 999u);
}

// Each row allocates, programs and releases a trace of its own and compares the control word with
// the bits of that one target.
TEST_F(DwtTest, TheEventTraceSetsTheBitsOfEachTarget)
{
    // For 20 << 16 | 10120 the word is built from 4 << 1 = 8, bit 9 because 20 is above 15, bit 12
    // and bit 0: 0x8 + 0x200 + 0x1000 + 1 = 0x1209. For parameter 3 with target 10121 it is
    // 0x400000 + 6 + 1 = 0x400007.
    const struct {
        uint32_t targetCode;
        uint32_t bits;
    } cases[] = {
        {10111, 1u << 16},
        {10112, 1u << 17},
        {10113, 1u << 18},
        {10114, 1u << 19},
        {10115, 1u << 20},
        {10116, 1u << 21},
        // POSTPRESET 4 (20 & 0xF) in bits 4..1, CYCTAP for a parameter above 15.
        {20u << 16 | 10120, 0x1209},
        {3u << 16 | 10121, 1u << 22 | 3u << 1 | 1},
        {10123, 1u << 10},
        {10124, 1u << 11},
        {10125, 1u << 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.targetCode);
        // A state for each row keeps the image at zero to begin with, so the word can be compared
        // with the row's bits alone.
        AnalysisSystemState fresh;
        M3DWT_Evt_Trace trace(cpu, fresh);
        auto entity = TraceEntity({c.targetCode});
        ASSERT_EQ(trace.Allocate(*entity), kResultDone);
        EXPECT_TRUE(entity->condition->taken);
        EXPECT_TRUE(entity->actions.front().taken);
        const auto tail = Tail();
        ASSERT_EQ(trace.ProgramLumenTools(), kResultDone);
        // The sequence is that of a counter, and it ends with the cycle count being zeroed even
        // for targets that don't set its enable bit.
        EXPECT_THAT(tail.RegisterAccesses(),
                    ElementsAre("read REG_VECTOR_CATCH", "write REG_VECTOR_CATCH 0x1000001",
                                "write DWT_CTRL 0x" + (std::stringstream() << std::hex << c.bits).str(),
                                "write DWT_CYCCNT 0x0"));
        EXPECT_THAT(EmuTgtLinkTesting::WrittenWords(tail.Lines()), ElementsAre(Pair(kDemcrAddress, 0x1000001u)));
        // Released, the job's bits are cleared.
        const auto release = Tail();
        EXPECT_TRUE(trace.ReleaseLumenTool(3));
        // Unlike a counter, the event trace writes the control word on release. Here the image is
        // empty, so the word is zero.
        EXPECT_THAT(ControlWrites(release), ElementsAre(0u));
    }
}

// Covers the refusals, which may leave parts of an entity marked, and then two jobs on one trace,
// where a release must take away one job's bits and keep the other's.
TEST_F(DwtTest, TheEventTraceRefusesAnEntityWithAnotherActionAndReleasesOnlyTheJobsBits)
{
    M3DWT_Evt_Trace trace(cpu, system);
    // 10122 lies between served targets, so the served codes aren't one unbroken range.
    for (const uint32_t other : {10232u, 10200u, 10122u}) {
        SCOPED_TRACE(other);
        auto mixed = TraceEntity({10111, other});
        // Actions are marked as they are met, so the refusal comes after the first one is taken.
        // The caller has to undo that mark; the condition stays untaken.
        EXPECT_EQ(trace.Allocate(*mixed), kResultNotServed);
        EXPECT_TRUE(mixed->actions.front().taken) << "the served action stays taken";
        EXPECT_FALSE(mixed->actions.back().taken);
        EXPECT_FALSE(mixed->condition->taken);
    }
    auto halting = TraceEntity({10111});
    halting->actions.push_back(CEntityAction{});
    halting->actions.back().kind = kActionKindHaltCPU;
    EXPECT_EQ(trace.Allocate(*halting), kResultNotServed);
    auto compared = TraceEntity({10111});
    compared->condition->op = kOperatorWordEqual;
    EXPECT_EQ(trace.Allocate(*compared), kResultNotServed);
    EXPECT_FALSE(compared->actions.front().taken) << "a comparison is not looked at";
    // The refused entities above were offered to this same trace, so it is reset before its bits
    // are compared.
    trace.Reset();

    auto first = TraceEntity({10111}, 3);
    auto second = TraceEntity({10123}, 4);
    ASSERT_EQ(trace.Allocate(*first), kResultDone);
    ASSERT_EQ(trace.Allocate(*second), kResultDone);
    // One trace serves both jobs at once and its image now holds bits 16 and 10, that is 0x10400.
    ASSERT_EQ(trace.ProgramLumenTools(), kResultDone);
    const auto release = Tail();
    EXPECT_TRUE(trace.ReleaseLumenTool(3));
    EXPECT_FALSE(trace.ReleaseLumenTool(3)) << "nothing left of the job";
    // Bit 16 of job 3 is gone and bit 10 of job 4 remains. A single write for two release calls
    // shows that the second one, finding nothing, doesn't touch the register.
    EXPECT_THAT(ControlWrites(release), ElementsAre(1u << 10));
}

// Checks the shared image between two kinds of resource, then that a second state doesn't see the
// bits of the first.
TEST_F(DwtTest, ACounterAndTheEventTraceOfOneSystemKeepEachOthersBits)
{
    M3DWT_Counter cpi(cpu, 1, system);
    M3DWT_Evt_Trace trace(cpu, system);
    AllocateCounter(cpi, 5);
    auto entity = TraceEntity({10111});
    ASSERT_EQ(trace.Allocate(*entity), kResultDone);
    const auto tail = Tail();
    ASSERT_EQ(cpi.ProgramLumenTools(), kResultDone);
    ASSERT_EQ(trace.ProgramLumenTools(), kResultDone);
    // The counter has the same job number, yet its bit survives: a release works on the resource
    // it is called on, not on the job throughout the image.
    EXPECT_TRUE(trace.ReleaseLumenTool(3));
    // The first word has bit 16 besides the counter's bit 17 because the trace was allocated
    // before the counter was programmed. The trace then writes the same 0x30000, and its release
    // leaves 0x20000.
    EXPECT_THAT(ControlWrites(tail), ElementsAre(0x30000u, 0x30000u, 0x20000u))
        << "the event trace's bits with the counter's, then the counter's alone";

    // Another CPU's system has its own DWT_CTRL.
    AnalysisSystemState otherSystem;
    M3DWT_Counter otherCpi(cpu, 2, otherSystem);
    AllocateCounter(otherCpi, 5);
    const auto other = Tail();
    ASSERT_EQ(otherCpi.ProgramLumenTools(), kResultDone);
    // Bit 18 alone: with the first state it would have come with the CPI bit 17 that is still set
    // there.
    EXPECT_THAT(ControlWrites(other), ElementsAre(1u << 18));
}

// Passes a job through the system module to show that the order of the entities in the list
// doesn't decide the order in which they are served.
TEST_F(DwtTest, TheCortexMPhaseServesEntitiesWithoutAComparisonFirst)
{
    // The processor number has to be set before the module is constructed, as the check of its
    // cortexM flag follows straight after.
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(cpuName, 0, TargetOperations::ArmCoreProcessorNumber(14, 0),
                                                    nullptr));
    // With both control words zero no comparators are counted, so the job is left to the counters
    // and the event trace.
    SetRegister("DWT_CTRL", 0);
    SetRegister("FP_CTRL", 0);
    CCombinedAnalysisModule cortexM(cpu, nullptr);
    ASSERT_TRUE(cortexM.cortexM);
    // Must agree with the job of the entities, which is 3 by default in the helpers.
    cortexM.jobNumber = 3;

    // The counter's id bound by every counter before the counting condition
    // picks the CPI counter; the cycle counter by its InitializeTimer.
    EntityList entities;
    // The counting condition is put before the InitializeCounter that binds its id. Served in list
    // order it would find no bound counter.
    entities.push_back(DwtCountingEntity(5, 111));
    entities.push_back(InitialisingEntity(5));
    entities.push_back(InitialisingEntity(7, 3, kActionKindInitializeTimer));
    entities.push_back(TraceEntity({10111}));
    std::vector<int> blocking;
    const auto tail = Tail();
    ASSERT_TRUE(cortexM.ProgramJob(entities, blocking));
    for (const auto& entity : entities) {
        EXPECT_TRUE(entity->condition->taken);
        EXPECT_TRUE(AllActionsTaken(entity->actions));
    }
    // The event trace's bit 16 is in the system's image from its allocation
    // on: each write is the whole image.
    EXPECT_THAT(ControlWrites(tail), ElementsAre(0x410001u, 0x430001u, 0x430001u))
        << "cycle counter, CPI counter, then the event trace, each keeping the others'";
}

}  // namespace
