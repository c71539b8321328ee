// The Cortex-M DWT comparators and FPB code comparators on a simulated
// processor with the Arm face and 16-bit code at 0x1000..0x1FFF: the words
// they write (field values of the ARMv7-M architecture: DWT_FUNCTION's
// FUNCTION, EMITRANGE, DATAVMATCH, DATAVSIZE and DATAVADDR0; FP_COMP's
// ENABLE, COMP and REPLACE; FP_CTRL's ENABLE and KEY), their conditions and
// their counts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cortex_m_comparators.h"
#include "job_error.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::Comparison;
using LumenArmTesting::Described;
using LumenArmTesting::Entity;
using LumenArmTesting::Operator;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace LumenArm;

using Writes = std::vector<std::pair<std::string, uint32_t>>;

// Entities, each a condition with actions, are offered to a comparator through Allocate, and the
// result code, the taken flags and then the register writes of ProgramLumenTools are checked.
// Writes are read from a log tail, which is made just before the call under test so that set-up
// accesses stay out of the comparison. Programming and release act on what Allocate stored, so a
// successful Allocate comes before them. The last test instead sets the control registers and
// checks how many comparators are created from them.
constexpr uint32_t kDataValueMatch = 1u << 8;
// Shifts a size code to bit 10 of the function word. The tests pair 8-bit accesses with 0, 16-bit
// with 1 and 32-bit with 2, so a word access adds 2 << 10 = 0x800 and a byte access adds nothing.
constexpr uint32_t DataSize(uint32_t field)
{
    return field << 10;
}

// Builds the equality condition of one data access. The data size is set after construction
// because Comparison takes no size; a caller that leaves it out gets a word access and thus
// DataSize(2) in the expected function.
std::unique_ptr<CIfCondition> Access(uint32_t inputCode, uint64_t value, uint32_t dataSize = 32)
{
    auto node = Comparison(kOperatorWordEqual, inputCode, value);
    node->dataSize = dataSize;
    return node;
}

// Gives the tests a simulated processor with one known range of 16-bit code. The breakpoint tests
// depend on it: 0x1002 lies inside and selects one halfword, while 0x3002 lies outside and selects
// both.
class CortexMComparatorTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    CortexMComparatorTest() : SimulatedCpuTest("CortexM/Comparators") {}

    void SetUp() override
    {
        SimulatedCpuTest::SetUp();
        ASSERT_TRUE(EmuTgtLinkTesting::AddThumbRange(cpuName, 0x1000, 0x1FFF));
    }

    // The writes of the registers named with the stem.
    static Writes WritesOf(const LumenArmTesting::LogTail& tail, const std::string& stem)
    {
        Writes writes;
        for (const auto& write : tail.RegisterWrites()) {
            // A match at position 0 makes this a prefix test, so "DWT_FUNCTION" finds
            // "DWT_FUNCTION0" and "DWT_" leaves out the trace enable in "REG_VECTOR_CATCH".
            if (write.first.rfind(stem, 0) == 0) {
                writes.push_back(write);
            }
        }
        return writes;
    }
};

// Follows one watchpoint through its whole life on comparator 2: allocation, programming, a
// refused second programming, a release for the wrong job and the release for its own.
TEST_F(CortexMComparatorTest, AWatchpointWritesItsAddressFunctionAndMaskAfterTheTraceEnable)
{
    M3DWT_DebugComparator comparator(cpu, 2);
    // A write address whose inputCode carries the address mask 4 in bits
    // 24..20.
    auto entity = Entity(Access(6 | 4u << 20, 0x20001000), {kActionKindHaltCPU});
    // The comparator takes the condition but leaves the halt action untaken, so a done result
    // doesn't mean that the actions are marked.
    ASSERT_EQ(comparator.Allocate(*entity), kResultDone);
    EXPECT_TRUE(entity->condition->taken);
    EXPECT_EQ(entity->condition->ownerUnit, 2);
    EXPECT_FALSE(entity->actions.front().taken) << "the halt is the host's";
    // Starting from zero makes the expected trace enable exactly bit 24. It is set before the tail
    // is made so that it doesn't count as a write of the comparator.
    SetRegister("REG_VECTOR_CATCH", 0);
    const auto tail = Tail();
    ASSERT_EQ(comparator.ProgramLumenTools(), kResultDone);
    // ElementsAre checks the order as well as the values. The input code 6 | 4 << 20 is split
    // here: the low part gives function 6, the upper part gives mask 4, and the default 32-bit
    // size adds 0x800, so the function word is 0x806.
    EXPECT_THAT(tail.RegisterWrites(),
                ElementsAre(std::make_pair(std::string("REG_VECTOR_CATCH"), 1u << 24),
                            std::make_pair(std::string("DWT_COMP2"), 0x20001000u),
                            std::make_pair(std::string("DWT_FUNCTION2"), 6 | DataSize(2)),
                            std::make_pair(std::string("DWT_MASK2"), 4u)));
    EXPECT_EQ(comparator.ProgramLumenTools(), kResultNotServed) << "programmed already";

    const auto release = Tail();
    // The entity was built without a job number and so belongs to job 3. A release for job 4 must
    // return false and write nothing, which the single write in the tail below confirms for both
    // calls together.
    EXPECT_FALSE(comparator.ReleaseLumenTool(4));
    EXPECT_TRUE(comparator.ReleaseLumenTool(3));
    // Release writes zero to the function register and leaves the address and the mask as they
    // are.
    EXPECT_THAT(release.RegisterWrites(), ElementsAre(std::make_pair(std::string("DWT_FUNCTION2"), 0u)));
    EXPECT_TRUE(comparator.IsFree());
}

// Two comparators share one AND condition: comparator 0 takes the address side and comparator 1
// the value side. The list is offered in index order, and the AND is complete once both sides have
// been taken.
TEST_F(CortexMComparatorTest, ADataValueLinkedToItsAddressFillsTheByteLanesOnComparatorOne)
{
    ResourceList comparators;
    comparators.push_back(std::make_unique<M3DWT_DebugComparator>(cpu, 0));
    comparators.push_back(std::make_unique<M3DWT_DebugComparator>(cpu, 1));
    // The left side is a byte write at 0x20000040 and the right side the value 0x5A. The value
    // keeps the default size of 32, yet the words expected below use the byte size of the address
    // side.
    auto entity = Entity(Operator(kOperatorWordAnd, LumenArmTesting::Pair(Access(6, 0x20000040, 8), Access(7, 0x5A))),
                         {kActionKindHaltCPU});
    EXPECT_EQ(comparators[0]->Allocate(*entity), kResultNotServed) << "the value is comparator 1's";
    EXPECT_FALSE(entity->condition->taken);
    // The result is not served even though this call completes the AND. A caller has to look at
    // the condition's taken flag to learn that the pair is allocated.
    EXPECT_EQ(comparators[1]->Allocate(*entity), kResultNotServed) << "the AND told by its taken flag";
    EXPECT_TRUE(entity->condition->taken);
    EXPECT_EQ(entity->condition->ownerUnit, 1);

    const auto tail = Tail();
    for (auto& comparator : comparators) {
        ASSERT_EQ(comparator->ProgramLumenTools(), kResultDone);
    }
    // The byte 0x5A is repeated in the four lanes, giving 0x5A5A5A5A, so that it can match at
    // whichever lane the address selects. The size and link fields of function 1 stay zero, which
    // means a byte compare linked to comparator 0.
    EXPECT_THAT(WritesOf(tail, "DWT_"),
                ElementsAre(std::make_pair(std::string("DWT_COMP0"), 0x20000040u),
                            std::make_pair(std::string("DWT_FUNCTION0"), 6u),
                            std::make_pair(std::string("DWT_MASK0"), 0u),
                            std::make_pair(std::string("DWT_COMP1"), 0x5A5A5A5Au),
                            std::make_pair(std::string("DWT_FUNCTION1"), 6 | kDataValueMatch),
                            std::make_pair(std::string("DWT_MASK1"), 0u)));

    // A data value on another comparator than 1 is not served.
    M3DWT_DebugComparator third(cpu, 2);
    auto value = Entity(Access(7, 0x5A), {kActionKindHaltCPU});
    EXPECT_EQ(third.Allocate(*value), kResultNotServed);
    EXPECT_FALSE(value->condition->taken);
}

// Runs one comparator per row and compares the function word alone. Reads give 5, writes 6 and any
// access 7, before the action changes the code and the size is added.
TEST_F(CortexMComparatorTest, TheActionAndTheInputChooseTheFunction)
{
    // Two worked rows: a 16-bit read with a halt gives 5 | 0x400 = 0x405, and a 32-bit read with
    // the ETM signal gives (5 & 3) + 8 = 9, then 9 | 0x800 = 0x809. The data trace row replaces
    // the access code by 0x22.
    const struct {
        const char* what;
        uint32_t action;  // 0: none
        uint32_t input;
        uint32_t dataSize;
        uint32_t function;
    } cases[] = {
        {"halt on a read", kActionKindHaltCPU, 8, 16, 5 | DataSize(1)},
        {"halt on any access", kActionKindHaltCPU, 10, 8, 7},
        {"no action", 0, 6, 32, 6 | DataSize(2)},
        {"data trace (code 32)", kActionKindDwtDataTrace, 6, 32, 0x22 | DataSize(2)},
        {"ETM signal (code 60) on a read", kActionKindDwtEtmSignal, 8, 32, ((5 & 3) + 8) | DataSize(2)},
        {"ETM signal on a write", kActionKindDwtEtmSignal, 6, 8, (6 & 3) + 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        M3DWT_DebugComparator comparator(cpu, 0);
        // Action 0 stands for an empty action list, not for an action of kind 0. The comparator
        // then reports kind 0 and is programmed like a halting one.
        auto entity = c.action == 0 ? Entity(Access(c.input, 0x2000, c.dataSize), {})
                                    : Entity(Access(c.input, 0x2000, c.dataSize), {c.action});
        ASSERT_EQ(comparator.Allocate(*entity), kResultDone);
        EXPECT_EQ(comparator.GetActionKind(), c.action);
        const auto tail = Tail();
        ASSERT_EQ(comparator.ProgramLumenTools(), kResultDone);
        EXPECT_THAT(WritesOf(tail, "DWT_FUNCTION"),
                    ElementsAre(std::make_pair(std::string("DWT_FUNCTION0"), c.function)));
    }

    // An entity whose actions the comparator cannot perform, a failed write.
    M3DWT_DebugComparator comparator(cpu, 0);
    // An action it can't perform gives failed rather than not served. The same comparator still
    // accepts the halting entity that follows, so the refusal leaves it free.
    auto resuming = Entity(Access(6, 0x2000), {kActionKindStartCounter});
    EXPECT_EQ(comparator.Allocate(*resuming), kResultFailed);
    auto halting = Entity(Access(6, 0x2000), {kActionKindHaltCPU});
    ASSERT_EQ(comparator.Allocate(*halting), kResultDone);
    InjectFault(kEmuTgtLinkFaultRegister, "DWT_FUNCTION0");
    const auto failed = Tail();
    EXPECT_EQ(comparator.ProgramLumenTools(), kResultFailed);
    // The mask is written after the function, so its absence shows that programming stops at the
    // first failed write.
    EXPECT_THAT(WritesOf(failed, "DWT_MASK"), IsEmpty());
}

// Checks the comparator word for addresses inside and outside the 16-bit range. Bits 31..30 choose
// the halfword, the middle holds the address without its two low bits, and bit 0 enables.
TEST_F(CortexMComparatorTest, ABreakpointReplacesTheHalfwordOfItsAddressInSixteenBitCodeAndBothElse)
{
    // For 0x1002 the word address is 0x1000 and bit 1 is set, so the upper halfword is chosen with
    // 2 << 30. For 0x1004 bit 1 is clear and the code is 1 << 30. Outside the 16-bit range the
    // code is 3 whatever bit 1 holds.
    const struct {
        const char* what;
        uint32_t address;
        uint32_t word;
    } cases[] = {
        {"16-bit code, upper halfword", 0x1002, 2u << 30 | 0x1000 | 1},
        {"16-bit code, lower halfword", 0x1004, 1u << 30 | 0x1004 | 1},
        {"32-bit code", 0x3002, 3u << 30 | 0x3000 | 1},
        {"the highest address", 0x1FFFFFFF, 3u << 30 | 0x1FFFFFFC | 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The arguments after the processor are the index and the number of code comparators, so
        // this is the second of two.
        M3FP_DebugComparator comparator(cpu, 1, 2);
        auto entity = Entity(Comparison(kOperatorWordEqual, 1, c.address), {kActionKindHaltCPU});
        ASSERT_EQ(comparator.Allocate(*entity), kResultDone);
        EXPECT_TRUE(entity->condition->taken);
        const auto tail = Tail();
        ASSERT_EQ(comparator.ProgramLumenTools(), kResultDone);
        // The control word 3 is ENABLE with KEY; the unit ignores a control write without the key.
        // The exact list also shows that, unlike a watchpoint, a breakpoint sets no trace enable.
        EXPECT_THAT(tail.RegisterWrites(), ElementsAre(std::make_pair(std::string("FP_COMP1"), c.word),
                                                       std::make_pair(std::string("FP_CTRL"), 3u)));
    }
}

// Separates the two refusals: an action that doesn't halt gives failed, while an unsuitable
// condition or index gives not served. An empty action list is accepted.
TEST_F(CortexMComparatorTest, ABreakpointTakesOnlyAHaltingProgramAddressWithinItsRange)
{
    const struct {
        const char* what;
        std::unique_ptr<CARMEntity> entity;
        int index;
        int answer;
    } cases[] = {
        {"no halt", Entity(Comparison(kOperatorWordEqual, 1, 0x1000), {kActionKindStartCounter}), 0, kResultFailed},
        {"a data address", Entity(Comparison(kOperatorWordEqual, 6, 0x1000), {kActionKindHaltCPU}), 0,
         kResultNotServed},
        {"a range", Entity(Comparison(kOperatorWordGreater, 1, 0x1000), {kActionKindHaltCPU}), 0, kResultNotServed},
        {"not a code comparator", Entity(Comparison(kOperatorWordEqual, 1, 0x1000), {kActionKindHaltCPU}), 2,
         kResultNotServed},
        {"without actions", Entity(Comparison(kOperatorWordEqual, 1, 0x1000), {}), 0, kResultDone},
    };
    // The rows own their entities through unique_ptr and can't be copied, so the loop has to use a
    // reference.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        M3FP_DebugComparator comparator(cpu, c.index, 2);
        EXPECT_EQ(comparator.Allocate(*c.entity), c.answer);
        // A refusal of either kind must leave the condition untaken, so that it can still be
        // offered to another resource.
        EXPECT_EQ(c.entity->condition->taken, c.answer == kResultDone);
    }

    M3FP_DebugComparator comparator(cpu, 0, 2);
    auto beyond = Entity(Comparison(kOperatorWordEqual, 1, 0x20000000), {kActionKindHaltCPU});
    // 0x20000000 is one above the highest address accepted in the test before. It is reported by
    // an exception instead of a result code, so a caller of Allocate has to expect both.
    try {
        comparator.Allocate(*beyond);
        ADD_FAILURE() << "no exception";
    } catch (const JobError& error) {
        EXPECT_STREQ(error.what(), "Address exceeds the allowed range");
    }
    // The exception leaves the comparator recorded in the condition, so the caller can't treat the
    // entity as untouched.
    EXPECT_EQ(beyond->condition->resources.size(), 1u) << "taken, for the caller to undo";
}

// The stop is attributed by comparing the program counter with the stored address, and release
// must end that even when the counter stands at the same address again.
TEST_F(CortexMComparatorTest, TheProgramCounterAtTheAddressNamesTheJobUntilReleased)
{
    M3FP_DebugComparator comparator(cpu, 0, 1);
    auto entity = Entity(Comparison(kOperatorWordEqual, 1, 0x1010), {kActionKindHaltCPU});
    ASSERT_EQ(comparator.Allocate(*entity), kResultDone);
    ASSERT_EQ(comparator.ProgramLumenTools(), kResultDone);
    SetRegister("PC", 0x1010);
    EXPECT_EQ(comparator.GetStopCpuJobNumber(0), 3);
    EXPECT_TRUE(comparator.IsPreciseHWBP(3));
    // The next halfword is already a miss: the comparison is exact and doesn't cover the whole
    // word at 0x1010.
    SetRegister("PC", 0x1012);
    EXPECT_EQ(comparator.GetStopCpuJobNumber(0), -1);

    const auto release = Tail();
    EXPECT_TRUE(comparator.ReleaseLumenTool(3));
    // Release clears its own comparator and doesn't write "FP_CTRL", which the other code
    // comparators share.
    EXPECT_THAT(release.RegisterWrites(), ElementsAre(std::make_pair(std::string("FP_COMP0"), 0u)));
    SetRegister("PC", 0x1010);
    EXPECT_EQ(comparator.GetStopCpuJobNumber(0), -1) << "released";
    EXPECT_FALSE(comparator.IsPreciseHWBP(3));
}

// Derives the number of created comparators from the control registers, then checks that both
// creators append to one list and that a failed read creates none.
TEST_F(CortexMComparatorTest, TheCountsComeFromNumCodeAndNumComp)
{
    // The count has its low four bits in bits 7..4 and its upper three in bits 14..12. So 0x1020
    // gives 1 * 16 + 2 = 18, and 0x70F0 gives 7 * 16 + 15 = 127.
    const struct {
        uint32_t fpControl;
        int breakpoints;
    } cases[] = {{0x0, 0}, {0x60, 6}, {0x1020, 18}, {0x70F0, 127}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fpControl);
        SetRegister("FP_CTRL", c.fpControl);
        ResourceList resources;
        ASSERT_EQ(CreateFPComparators(cpu, resources), 0);
        EXPECT_EQ(resources.size(), static_cast<std::size_t>(c.breakpoints));
    }
    SetRegister("FP_CTRL", 0x20);
    // The count of 4 is in the top four bits. The ones in the low half show that the other fields
    // don't leak into it.
    SetRegister("DWT_CTRL", 0x4u << 28 | 0xFFFF);
    ResourceList resources;
    ASSERT_EQ(CreateFPComparators(cpu, resources), 0);
    ASSERT_EQ(CreateDWTComparators(cpu, resources), 0);
    EXPECT_EQ(Described(resources), "FP0 FP1 DW0 DW1 DW2 DW3");

    InjectFault(kEmuTgtLinkFaultRegister, "DWT_CTRL");
    ResourceList none;
    // The failure is told by -1 and the list stays empty, so a caller doesn't get resources for a
    // unit that couldn't be read.
    EXPECT_EQ(CreateDWTComparators(cpu, none), -1);
    EXPECT_THAT(none, IsEmpty());
}

}  // namespace
