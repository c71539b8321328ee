// The embedded watchpoint units on simulated processors: one with the Arm
// face and a Thumb range at 0x1000..0x1FFF, one without it. Each unit's six
// registers ("WP<n>_ADDR", "_AMASK", "_DATA", "_DMASK", "_CTRL", "_CMASK")
// and "ANAENBL" are read back from the simulation after programming.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "embedded_watchpoints.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::Comparison;
using LumenArmTesting::Entity;
using LumenArmTesting::Operator;
using LumenArmTesting::Pair;
using ::testing::IsEmpty;
using namespace LumenArm;

// Control bits: write, size (bits 2..1), data access, chain, enable.
constexpr uint32_t kWrite = 1u << 0;
// A byte access has no constant here, since its size code in these two bits is 0.
constexpr uint32_t kHalfword = 0b01u << 1;
constexpr uint32_t kWord = 0b10u << 1;
constexpr uint32_t kData = 1u << 3;
constexpr uint32_t kChain = 1u << 6;
// Bit 8 lies above the eight bits of the control mask, so halting is a setting of the unit and
// takes no part in the comparison. The chain bit, 6, lies inside the mask.
constexpr uint32_t kHalt = 1u << 8;
// The control mask compares the bits it clears.
constexpr uint32_t kComparedInstruction = 0xFF & ~kData;
// This comes to 0xF0: a data access is matched on direction, size and the data bit. The
// instruction mask is 0xF7, which leaves the data bit as the one thing compared.
constexpr uint32_t kComparedData = 0xFF & ~(kData | kWrite | 0b110u);

// "ANAENBL": the enable, then unit n's pin, data and instruction routes.
constexpr uint32_t kEnable = 1;
// Unit 0 gives 0x1000 and unit 1 gives 0x2000. The pin, data and instruction groups start at bits
// 12, 16 and 20, so the routes of both units can be ORed into one value without overlap.
constexpr uint32_t Pin(int unit)
{
    return 0x1000u << unit;
}
constexpr uint32_t DataRoute(int unit)
{
    return 0x10000u << unit;
}
constexpr uint32_t InstructionRoute(int unit)
{
    return 0x100000u << unit;
}

// Used by the rows whose armFace is false. No Thumb range is added to it, so the fetch width has
// to come from the condition's qualifier.
constexpr const char* kOtherCpu = "Watchpoints/Other";

using Registers = std::array<uint32_t, 6>;
// In the order address, address mask, data, data mask, control, control mask. A set mask bit means
// "ignore", so this state ignores all data and control bits, and a zero control value leaves the
// unit without a halt.
constexpr Registers kCleared = {0, 0, 0, 0xFFFFFFFF, 0, 0xFF};

// The pairs of inputParam and inputCode used in these tests are 1/1 for a fetch, 2/6 and 2/7 for
// the address and data of a write, and 2/8 and 2/9 for those of a read. The comparison is always
// for equality; a test that needs another operator changes the node afterwards.
std::unique_ptr<CIfCondition> Node(uint32_t inputParam, uint32_t inputCode, uint64_t value, uint32_t dataSize = 0)
{
    auto node = Comparison(kOperatorWordEqual, inputCode, value);
    node->inputParam = inputParam;
    node->dataSize = dataSize;
    return node;
}

// The qualifier counts only where the rows use the processor without the Arm face: 16 gives the
// address mask 1, while 32 and 0 give 3.
std::unique_ptr<CIfCondition> Fetch(uint64_t address, uint32_t qualifier = 0)
{
    auto node = Node(1, 1, address);
    node->qualifier = qualifier;
    return node;
}

// Here a set bit means "compare", the reverse of the unit's mask registers: a mask of 0xFF on a
// fetch ends up as 0xFFFFFF00 in the address mask.
std::unique_ptr<CIfCondition> Masked(std::unique_ptr<CIfCondition> node, uint64_t mask)
{
    node->hasMask = true;
    node->mask = mask;
    return node;
}

// A data access of that size at the address; with a value, the AND of the
// address and the data comparisons.
std::unique_ptr<CIfCondition> Access(bool write, uint64_t address, uint32_t size)
{
    return Node(2, write ? 6 : 8, address, size);
}
std::unique_ptr<CIfCondition> AccessOf(bool write, uint64_t address, uint32_t size, uint64_t data,
                                       std::unique_ptr<CIfCondition> (*shape)(std::unique_ptr<CIfCondition>) = nullptr)
{
    // The data code is one above the address code of the same direction. The unit refuses a mixed
    // pair such as 8 with 7.
    auto value = Node(2, write ? 7 : 9, data);
    if (shape != nullptr) {
        // Only the data node passes through the shape, so a mask given this way limits the
        // compared data bits and leaves the address mask to the access size.
        value = shape(std::move(value));
    }
    // The size sits on the address node alone; the value node keeps a dataSize of 0.
    return Operator(kOperatorWordAnd, Pair(Access(write, address, size), std::move(value)));
}

// An AND with a single child is how these tests ask for a chained unit. Two children would be read
// as an address with its value.
std::unique_ptr<CIfCondition> Chained(std::unique_ptr<CIfCondition> node)
{
    // The vector is filled by push_back because an initializer list would have to copy the
    // unique_ptr.
    std::vector<std::unique_ptr<CIfCondition>> child;
    child.push_back(std::move(node));
    return Operator(kOperatorWordAnd, std::move(child));
}

enum class Act { kHalt, kPin, kOtherPin, kSequence };

// Builds an entity whose condition, actions and own number all carry the same job. The actions
// keep the order of `acts`, which matters because a unit moves on to the next action when it
// cannot serve the first.
std::unique_ptr<CARMEntity> Job(std::unique_ptr<CIfCondition> condition, std::vector<Act> acts, int unit,
                                int job = 3)
{
    // Must come before the move in the next statement, which leaves `condition` null.
    condition->jobNumber = job;
    auto entity = Entity(std::move(condition), {}, job);
    for (const Act act : acts) {
        CEntityAction action;
        action.jobNumber = job;
        switch (act) {
        case Act::kHalt:
            action.kind = kActionKindHaltCPU;
            break;
        case Act::kPin:
        case Act::kOtherPin:
            action.kind = kActionKindDrivePin0;
            // The kind is the same for both units and the index picks the pin: 57 for unit 0, 58
            // for unit 1. With unit 0, kOtherPin gives 57 + (1 - 0) = 58, which unit 0 has to
            // refuse.
            action.pinIndex = 57 + static_cast<uint32_t>(act == Act::kPin ? unit : 1 - unit);
            break;
        case Act::kSequence:
            action.kind = kActionKindGoToState;
            action.nextState = 1;
            action.targetState = 2;
            break;
        }
        entity->actions.push_back(action);
    }
    return entity;
}

class WatchpointsTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    WatchpointsTest() : SimulatedCpuTest("Watchpoints/Arm7") {}

    void SetUp() override
    {
        SimulatedCpuTest::SetUp();
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kOtherCpu, false, true));
        for (const char* processor : {cpuName, kOtherCpu}) {
            ASSERT_TRUE(EmuTgtLinkTesting::Reset(processor));
            // Bit n reports unit n, so 3 offers both units. A later test writes 2 to take unit 0
            // away.
            ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(processor, "REG_ANALYSIS_RESOURCE_AVAIL", 3));
        }
        // On this processor the address decides the fetch width: 0x1000 is a Thumb fetch with
        // address mask 1, and 0x4000, outside the range, is an Arm fetch with mask 3.
        ASSERT_TRUE(EmuTgtLinkTesting::AddThumbRange(cpuName, 0x1000, 0x1FFF));
    }

    // Each call makes a fresh unit on the same simulated registers, so two units of the same
    // number would write over each other. The unit may hold a pointer to the fixture's `pins`, and
    // it must not outlive the fixture.
    std::unique_ptr<CARMWatchPoint> Unit(int unit, bool armFace = true, bool withPins = true)
    {
        Qx::Kel::Lumen::TargetAdapter* const adapter = armFace ? cpu : EmuTgtLinkTesting::Adapter(kOtherCpu);
        CEmuPinMgr* const manager = withPins ? &pins : nullptr;
        if (unit == 0) {
            return std::make_unique<CARMWatchpoint0>(adapter, manager);
        }
        return std::make_unique<CARMWatchpoint1>(adapter, manager);
    }

    static Registers Programmed(int unit, const char* processor)
    {
        // The order has to match that of the Registers values in the rows and in kCleared, since
        // the arrays are compared element by element.
        static const char* const kSuffixes[] = {"ADDR", "AMASK", "DATA", "DMASK", "CTRL", "CMASK"};
        Registers values{};
        for (std::size_t reg = 0; reg < values.size(); ++reg) {
            const std::string name = "WP" + std::to_string(unit) + "_" + kSuffixes[reg];
            uint64_t value = 0;
            // A register that cannot be read fails the test but leaves 0 in its place, so the
            // other registers are still read and shown.
            EXPECT_TRUE(EmuTgtLinkTesting::GetRegister(processor, name.c_str(), &value));
            values[reg] = static_cast<uint32_t>(value);
        }
        return values;
    }
    Registers Programmed(int unit) const { return Programmed(unit, cpuName); }

    CEmuPinMgr pins;
};

// Runs each row through allocation and programming, then compares the whole register set, the
// route register and the pin owner. All six registers are checked so that a setting meant for one
// cannot leak into another unnoticed.
TEST_F(WatchpointsTest, TheConditionAndTheActionGiveTheSixRegistersAndTheRoute)
{
    struct Row {
        const char* what;
        int unit;
        // A maker instead of a node, because the rows are const and a unique_ptr could not be
        // moved out of them into the entity.
        std::function<std::unique_ptr<CIfCondition>()> condition;
        Act act;
        // Picks the data lane that a read compares. The value 0x5A is repeated to 0x5A5A5A5A, and
        // the data mask clears only the lane addressed: at remainder 1 that is lane 1 in
        // little-endian, giving 0xFFFF00FF, and lane 3 - 1 = 2 in big-endian, giving 0xFF00FFFF.
        // Halfwords work alike with two lanes: remainder 2 gives 0x0000FFFF in little-endian and
        // 0xFFFF0000 in big-endian.
        bool bigEndian;
        bool armFace;
        // For masked writes the compared bits are repeated in every lane, whatever the address: a
        // byte mask of 0x0F becomes 0x0F0F0F0F and is stored inverted as 0xF0F0F0F0. A masked read
        // stays in its lane, so 0xF0 at remainder 3 in little-endian gives 0x0FFFFFFF.
        Registers registers;
        // A halt sets the data or instruction route, a pin action sets the pin bit instead, and a
        // chained unit sets neither. Unit 1's sequence uses the instruction route like a halt, but
        // leaves the halt bit in the control value clear.
        uint32_t enable;
    };
    // Captures by value, since the returned maker runs long after these parameters are gone.
    const auto fetch = [](uint64_t address, uint32_t qualifier = 0) {
        return [=] { return Fetch(address, qualifier); };
    };
    // The chained rows differ by unit: unit 0 also sets the chain bit and compares it, so its
    // control mask drops from 0xF7 to 0xB7. Unit 1 keeps the control and mask values of an
    // unchained unit and only loses its route.
    const Row rows[] = {
        {"a Thumb fetch", 0, fetch(0x1000), Act::kHalt, false, true,
         {0x1000, 1, 0, 0xFFFFFFFF, kHalt, kComparedInstruction}, kEnable | InstructionRoute(0)},
        {"an Arm fetch", 1, fetch(0x4000), Act::kHalt, false, true,
         {0x4000, 3, 0, 0xFFFFFFFF, kHalt, kComparedInstruction}, kEnable | InstructionRoute(1)},
        {"no Arm face, qualifier 16", 0, fetch(0x4000, 16), Act::kHalt, false, false,
         {0x4000, 1, 0, 0xFFFFFFFF, kHalt, kComparedInstruction}, kEnable | InstructionRoute(0)},
        {"no Arm face, qualifier 32", 0, fetch(0x4000, 32), Act::kHalt, false, false,
         {0x4000, 3, 0, 0xFFFFFFFF, kHalt, kComparedInstruction}, kEnable | InstructionRoute(0)},
        {"no Arm face, qualifier 0", 0, fetch(0x1000, 0), Act::kHalt, false, false,
         {0x1000, 3, 0, 0xFFFFFFFF, kHalt, kComparedInstruction}, kEnable | InstructionRoute(0)},
        {"the node's mask replaces the fetch's", 0, [] { return Masked(Fetch(0x1000), 0xFF); }, Act::kHalt, false,
         true, {0x1000, 0xFFFFFF00, 0, 0xFFFFFFFF, kHalt, kComparedInstruction}, kEnable | InstructionRoute(0)},
        {"a byte write", 0, [] { return Access(true, 0x2001, 8); }, Act::kHalt, false, true,
         {0x2001, 0, 0, 0xFFFFFFFF, kHalt | kData | kWrite, kComparedData}, kEnable | DataRoute(0)},
        {"a halfword read", 1, [] { return Access(false, 0x2002, 16); }, Act::kHalt, false, true,
         {0x2002, 1, 0, 0xFFFFFFFF, kHalt | kData | kHalfword, kComparedData}, kEnable | DataRoute(1)},
        {"a word read of size 32", 0, [] { return Access(false, 0x2004, 32); }, Act::kHalt, false, true,
         {0x2004, 3, 0, 0xFFFFFFFF, kHalt | kData | kWord, kComparedData}, kEnable | DataRoute(0)},
        {"a word read of size 0", 0, [] { return Access(false, 0x2004, 0); }, Act::kHalt, false, true,
         {0x2004, 3, 0, 0xFFFFFFFF, kHalt | kData | kWord, kComparedData}, kEnable | DataRoute(0)},
        {"a byte read at remainder 1, little-endian", 0, [] { return AccessOf(false, 0x2001, 8, 0x5A); }, Act::kHalt,
         false, true, {0x2001, 0, 0x5A5A5A5A, 0xFFFF00FF, kHalt | kData, kComparedData}, kEnable | DataRoute(0)},
        {"a byte read at remainder 1, big-endian", 0, [] { return AccessOf(false, 0x2001, 8, 0x5A); }, Act::kHalt,
         true, true, {0x2001, 0, 0x5A5A5A5A, 0xFF00FFFF, kHalt | kData, kComparedData}, kEnable | DataRoute(0)},
        {"a byte read at remainder 0, big-endian", 0, [] { return AccessOf(false, 0x2000, 8, 0x5A); }, Act::kHalt,
         true, true, {0x2000, 0, 0x5A5A5A5A, 0x00FFFFFF, kHalt | kData, kComparedData}, kEnable | DataRoute(0)},
        {"a byte read at remainder 3, little-endian, masked", 0,
         [] { return AccessOf(false, 0x2003, 8, 0x5A, [](auto node) { return Masked(std::move(node), 0xF0); }); },
         Act::kHalt, false, true, {0x2003, 0, 0x5A5A5A5A, 0x0FFFFFFF, kHalt | kData, kComparedData},
         kEnable | DataRoute(0)},
        {"a byte write, masked", 0,
         [] { return AccessOf(true, 0x2003, 8, 0x5A, [](auto node) { return Masked(std::move(node), 0x0F); }); },
         Act::kHalt, false, true, {0x2003, 0, 0x5A5A5A5A, 0xF0F0F0F0, kHalt | kData | kWrite, kComparedData},
         kEnable | DataRoute(0)},
        {"a halfword read at remainder 2, little-endian", 0, [] { return AccessOf(false, 0x2002, 16, 0x1234); },
         Act::kHalt, false, true, {0x2002, 1, 0x12341234, 0x0000FFFF, kHalt | kData | kHalfword, kComparedData},
         kEnable | DataRoute(0)},
        {"a halfword read at remainder 0, little-endian", 0, [] { return AccessOf(false, 0x2000, 16, 0x1234); },
         Act::kHalt, false, true, {0x2000, 1, 0x12341234, 0xFFFF0000, kHalt | kData | kHalfword, kComparedData},
         kEnable | DataRoute(0)},
        {"a halfword read at remainder 0, big-endian", 0, [] { return AccessOf(false, 0x2000, 16, 0x1234); },
         Act::kHalt, true, true, {0x2000, 1, 0x12341234, 0x0000FFFF, kHalt | kData | kHalfword, kComparedData},
         kEnable | DataRoute(0)},
        {"a halfword read at remainder 2, big-endian", 0, [] { return AccessOf(false, 0x2002, 16, 0x1234); },
         Act::kHalt, true, true, {0x2002, 1, 0x12341234, 0xFFFF0000, kHalt | kData | kHalfword, kComparedData},
         kEnable | DataRoute(0)},
        {"a halfword write, masked", 0,
         [] { return AccessOf(true, 0x2002, 16, 0x1234, [](auto node) { return Masked(std::move(node), 0xFF00); }); },
         Act::kHalt, false, true,
         {0x2002, 1, 0x12341234, 0x00FF00FF, kHalt | kData | kWrite | kHalfword, kComparedData},
         kEnable | DataRoute(0)},
        {"a word write of a value", 1, [] { return AccessOf(true, 0x2004, 32, 0xCAFEF00D); }, Act::kHalt, false, true,
         {0x2004, 3, 0xCAFEF00D, 0, kHalt | kData | kWrite | kWord, kComparedData}, kEnable | DataRoute(1)},
        {"unit 0 drives its pin", 0, fetch(0x4000), Act::kPin, false, true,
         {0x4000, 3, 0, 0xFFFFFFFF, 0, kComparedInstruction}, kEnable | Pin(0)},
        {"unit 1 drives its pin", 1, fetch(0x4000), Act::kPin, false, true,
         {0x4000, 3, 0, 0xFFFFFFFF, 0, kComparedInstruction}, kEnable | Pin(1)},
        {"unit 1 goes from state 1 to 2", 1, fetch(0x4000), Act::kSequence, false, true,
         {0x4000, 3, 0, 0xFFFFFFFF, 0, kComparedInstruction}, kEnable | InstructionRoute(1)},
        {"unit 0 chained", 0, [] { return Chained(Fetch(0x4000)); }, Act::kHalt, false, true,
         {0x4000, 3, 0, 0xFFFFFFFF, kHalt | kChain, kComparedInstruction & ~kChain}, kEnable},
        {"unit 1 chained", 1, [] { return Chained(Access(true, 0x2000, 32)); }, Act::kHalt, false, true,
         {0x2000, 3, 0, 0xFFFFFFFF, kHalt | kData | kWrite | kWord, kComparedData}, kEnable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const char* const processor = row.armFace ? cpuName : kOtherCpu;
        ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(processor, "REG_ENDIAN", row.bigEndian ? 1 : 0));
        // The rows share two processors, so the routes are cleared first; the value read at the
        // end then belongs to this row alone.
        ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(processor, "ANAENBL", 0));
        // Gives the row a pin manager without owners, so that the owner check below sees only what
        // this row's unit claimed.
        pins = CEmuPinMgr{};
        auto unit = Unit(row.unit, row.armFace);
        auto entity = Job(row.condition(), {row.act}, row.unit);
        // Fatal on failure, because the checks that follow rely on an allocated unit.
        ASSERT_EQ(unit->Allocate(*entity), kResultDone);
        EXPECT_TRUE(entity->condition->taken);
        EXPECT_EQ(entity->actions.front().resource, unit.get());
        EXPECT_EQ(unit->GetState(), kStateAllocated);
        // Allocation and programming are separate steps, and the state shows which has been done.
        // The registers are read only after the second.
        ASSERT_EQ(unit->ProgramLumenTools(), kResultDone);
        EXPECT_EQ(unit->GetState(), kStateProgrammed);
        EXPECT_EQ(Programmed(row.unit, processor), row.registers);
        uint64_t enable = 0;
        ASSERT_TRUE(EmuTgtLinkTesting::GetRegister(processor, "ANAENBL", &enable));
        EXPECT_EQ(enable, row.enable);
        // Only a pin action may leave an owner. The sequence row expects none, although unit 1
        // refuses a sequence when it has no pin manager.
        const RegisterOwner pinOwner = row.unit == 0 ? pins.Pin0Owner() : pins.Pin1Owner();
        EXPECT_EQ(pinOwner, row.act == Act::kPin ? unit.get() : nullptr);
    }
}

// A refusal has to leave no trace: the unit free with its cleared image, condition and action open
// to another resource, both pins unowned and no register written.
TEST_F(WatchpointsTest, WhatAUnitCannotServeIsRefusedWithItsImageKept)
{
    struct Row {
        const char* what;
        int unit;
        std::function<std::unique_ptr<CIfCondition>()> condition;
        std::vector<Act> acts;
        bool withPins;
    };
    // Sizes 12 and 24 are refused because only 8, 16, 32 and 0, which is taken as a word, have a
    // size code. The AND rows fail because their two sides are not the address and the data of one
    // direction.
    const Row rows[] = {
        {"a data size of 12", 0, [] { return Access(false, 0x2000, 12); }, {Act::kHalt}, true},
        {"a data value alone", 0, [] { return Node(2, 7, 5); }, {Act::kHalt}, true},
        {"a read address with a write value",
         0,
         [] { return Operator(kOperatorWordAnd, Pair(Access(false, 0x2000, 32), Node(2, 7, 5))); },
         {Act::kHalt},
         true},
        {"an address AND a fetch",
         0,
         [] { return Operator(kOperatorWordAnd, Pair(Access(false, 0x2000, 32), Fetch(0x1000))); },
         {Act::kHalt},
         true},
        {"an address AND a value of size 24", 0, [] { return AccessOf(false, 0x2000, 24, 5); }, {Act::kHalt}, true},
        {"an OR", 0, [] { return Operator(kOperatorWordOr, Pair(Fetch(0x1000), Fetch(0x2000))); }, {Act::kHalt},
         true},
        {"a fetch compared with >", 0,
         [] {
             // The operator is changed after the node is built, since the helpers only make
             // equality comparisons.
             auto node = Fetch(0x1000);
             node->op = kOperatorWordGreater;
             return node;
         },
         {Act::kHalt}, true},
        {"a sequence on unit 0", 0, [] { return Fetch(0x1000); }, {Act::kSequence}, true},
        {"a sequence on unit 1 without pins", 1, [] { return Fetch(0x1000); }, {Act::kSequence}, false},
        {"the other unit's pin", 0, [] { return Fetch(0x1000); }, {Act::kOtherPin}, true},
        {"a pin without pin manager", 1, [] { return Fetch(0x1000); }, {Act::kPin}, false},
        {"a pin, then a condition the unit cannot compare", 0, [] { return Access(false, 0x2000, 12); }, {Act::kPin},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        pins = CEmuPinMgr{};
        auto unit = Unit(row.unit, true, row.withPins);
        auto entity = Job(row.condition(), row.acts, row.unit);
        // Taken after the unit and the entity are built, so the lines checked below come from the
        // allocation.
        const auto tail = Tail();
        EXPECT_EQ(unit->Allocate(*entity), kResultFailed);
        EXPECT_TRUE(unit->IsFree());
        EXPECT_FALSE(entity->condition->taken);
        EXPECT_FALSE(entity->actions.front().taken);
        EXPECT_EQ(unit->GetImage().values, kCleared);
        EXPECT_FALSE(unit->GetImage().drivesPin);
        // The last row is the one that needs this: its pin action is possible, but its 12-bit
        // access is not.
        EXPECT_EQ(pins.Pin0Owner(), nullptr) << "a pin the trial claimed is given back";
        EXPECT_EQ(pins.Pin1Owner(), nullptr);
        for (const std::string& line : tail.Lines()) {
            // Searching backwards from position 0 is a test for a prefix. Reads are allowed during
            // a refused allocation, writes are not.
            EXPECT_EQ(line.rfind("WriteRegister", 0), std::string::npos) << line;
        }
    }
}

// Follows one unit through the cases in which allocation depends on what the unit or the entity
// already is: reserved, taken, busy or not available.
TEST_F(WatchpointsTest, AnEntityWithoutActionsReservesTheUnitUntilProgramming)
{
    auto unit = Unit(0);
    auto reserve = Job(Fetch(0x1000), {}, 0, 5);
    EXPECT_EQ(unit->Allocate(*reserve), kResultDone);
    EXPECT_TRUE(reserve->condition->taken);
    EXPECT_EQ(unit->GetState(), kStateReserved);
    EXPECT_EQ(unit->GetJobNumber(), 5);
    const auto tail = Tail();
    // Programming ends a reservation: it reports success, touches no register and gives the unit
    // back, which lets the next steps use the same unit.
    EXPECT_EQ(unit->ProgramLumenTools(), kResultDone);
    EXPECT_THAT(tail.RegisterAccesses(), IsEmpty());
    EXPECT_TRUE(unit->IsFree());

    // A taken condition: done, the unit unchanged.
    auto taken = Job(Fetch(0x1000), {Act::kHalt}, 0);
    taken->condition->taken = true;
    // The result alone does not say that this unit serves the entity. Here it is kResultDone while
    // the action stays untaken, so callers have to look at the taken flags.
    EXPECT_EQ(unit->Allocate(*taken), kResultDone);
    EXPECT_TRUE(unit->IsFree());
    EXPECT_FALSE(taken->actions.front().taken);

    // A unit serving a job is not reserved by another one.
    auto job = Job(Fetch(0x4000), {Act::kHalt}, 0, 3);
    ASSERT_EQ(unit->Allocate(*job), kResultDone);
    ASSERT_EQ(unit->ProgramLumenTools(), kResultDone);
    auto another = Job(Fetch(0x1000), {}, 0, 6);
    EXPECT_EQ(unit->Allocate(*another), kResultFailed);
    // The refused condition learns which job is in the way: 3, the job being served, not its own
    // number 6.
    EXPECT_THAT(another->condition->blockingJobs, ::testing::ElementsAre(3));
    EXPECT_EQ(unit->GetState(), kStateProgrammed);
    EXPECT_EQ(unit->GetJobNumber(), 3);

    // A unit the processor does not report refuses everything.
    SetRegister("REG_ANALYSIS_RESOURCE_AVAIL", 2);
    auto missing = Unit(0);
    auto entity = Job(Fetch(0x1000), {Act::kHalt}, 0);
    EXPECT_EQ(missing->Allocate(*entity), kResultFailed);
    InjectFault(kEmuTgtLinkFaultRegister, "REG_ANALYSIS_RESOURCE_AVAIL");
    auto unreadable = Unit(1);
    // Uses the same entity again, which also shows that the first refusal left its condition
    // untaken: a taken one would have returned kResultDone. Unit 1's bit is still set, so the
    // refusal comes from the failed read.
    EXPECT_EQ(unreadable->Allocate(*entity), kResultFailed);
}

// A failed allocation for another job must not disturb what the unit already serves: its job
// number, its pin and the settings it writes.
TEST_F(WatchpointsTest, AProgrammedUnitKeepsItsJobThroughAnotherJobsFailedAllocation)
{
    auto unit = Unit(0);
    auto job = Job(Fetch(0x4000), {Act::kPin}, 0, 3);
    ASSERT_EQ(unit->Allocate(*job), kResultDone);
    ASSERT_EQ(unit->ProgramLumenTools(), kResultDone);
    const Registers programmed = Programmed(0);

    // A data write with a halt differs from job 3's fetch with a pin in address, control, control
    // mask and route, so any remains of it would show in the registers.
    auto other = Job(Access(true, 0x2000, 32), {Act::kHalt}, 0, 4);
    EXPECT_EQ(unit->Allocate(*other), kResultFailed);
    EXPECT_THAT(other->condition->blockingJobs, ::testing::ElementsAre(3));
    EXPECT_EQ(unit->GetJobNumber(), 3);
    EXPECT_EQ(pins.Pin0Owner(), unit.get()) << "the restored pin claimed again";
    // Spoils one register on purpose. Without this the comparison below would hold even if
    // programming wrote nothing.
    SetRegister("WP0_ADDR", 0);
    EXPECT_EQ(unit->ProgramLumenTools(), kResultDone);
    EXPECT_EQ(Programmed(0), programmed) << "the job's settings";

    // A pin another resource holds is skipped for the next action.
    auto second = Unit(1);
    // Any object can stand for an owner, since ownership is compared by address; this local only
    // lends its address.
    const int holder = 0;
    ASSERT_TRUE(pins.ClaimPin1(&holder));
    // The pin is tried first and is held by someone else, so the unit falls back to the halt. The
    // allocation succeeds as soon as one action can be served.
    auto pinThenHalt = Job(Fetch(0x1000), {Act::kPin, Act::kHalt}, 1, 5);
    EXPECT_EQ(second->Allocate(*pinThenHalt), kResultDone);
    EXPECT_FALSE(pinThenHalt->actions.front().taken);
    EXPECT_TRUE(pinThenHalt->actions.back().taken);
    EXPECT_FALSE(second->GetImage().drivesPin);
    // The failed attempt neither takes the pin over nor releases it for its holder.
    EXPECT_EQ(pins.Pin1Owner(), &holder);
}

// Takes unit 1 through its whole life for job 3: allocated, programmed, asked about a stop,
// released, and then used again for a job whose programming fails.
TEST_F(WatchpointsTest, AHaltAtTheUnitsAddressReprogramsItAndReleaseClearsIt)
{
    auto unit = Unit(1);
    auto job = Job(Fetch(0x4000), {Act::kPin}, 1, 3);
    ASSERT_EQ(unit->Allocate(*job), kResultDone);
    // Holds as soon as the unit is allocated, before any register is written, and only for the job
    // it serves.
    EXPECT_TRUE(unit->IsPreciseHWBP(3));
    EXPECT_FALSE(unit->IsPreciseHWBP(4));
    EXPECT_FALSE(unit->HasPreciseHWBP(false)) << "busy";
    ASSERT_EQ(unit->ProgramLumenTools(), kResultDone);
    // Adds a route of unit 0 next to unit 1's pin, so that the release can be seen to leave the
    // other unit's bits alone. It has to follow the programming, because it replaces the whole
    // register.
    SetRegister("ANAENBL", kEnable | Pin(1) | DataRoute(0));

    // With the address mask 3 the unit covers 0x4000 to 0x4003, so 0x4004 is the first address
    // outside. The answer is -1 and nothing is written.
    SetRegister("PC", 0x4004);
    const auto elsewhere = Tail();
    EXPECT_EQ(unit->GetStopCpuJobNumber(0), -1);
    for (const std::string& line : elsewhere.Lines()) {
        EXPECT_EQ(line.rfind("WriteRegister", 0), std::string::npos) << line;
    }
    SetRegister("PC", 0x4000);
    SetRegister("WP1_CTRL", 0);
    EXPECT_EQ(unit->GetStopCpuJobNumber(0), 3);
    EXPECT_EQ(RegisterValue("WP1_AMASK"), 3u) << "programmed again";

    const auto other = Tail();
    // A release for a job the unit does not serve still returns true, so the return value does not
    // tell whether anything was freed.
    EXPECT_TRUE(unit->ReleaseLumenTool(4));
    EXPECT_THAT(other.RegisterAccesses(), IsEmpty()) << "another job's release";
    EXPECT_EQ(unit->GetState(), kStateProgrammed);

    EXPECT_TRUE(unit->ReleaseLumenTool(3));
    EXPECT_TRUE(unit->IsFree());
    EXPECT_EQ(Programmed(1), kCleared);
    // The register goes from 0x12001 to 0x10001: bit 13, unit 1's pin, is dropped, while the
    // enable and unit 0's data route stay.
    EXPECT_EQ(RegisterValue("ANAENBL"), kEnable | DataRoute(0)) << "only unit 1's route and pin cleared";
    EXPECT_EQ(pins.Pin1Owner(), nullptr);
    EXPECT_FALSE(unit->IsPreciseHWBP(3)) << "a freed unit";
    EXPECT_TRUE(unit->HasPreciseHWBP(false));
    EXPECT_FALSE(unit->HasPreciseHWBP(true));

    // A failed write stops programming.
    auto again = Job(Fetch(0x4000), {Act::kHalt}, 1, 7);
    ASSERT_EQ(unit->Allocate(*again), kResultDone);
    // The data register is the third one written. The address and its mask therefore still go out,
    // nothing after them does, and the unit stays allocated instead of counting as programmed.
    InjectFault(kEmuTgtLinkFaultRegister, "WP1_DATA");
    const auto failed = Tail();
    EXPECT_EQ(unit->ProgramLumenTools(), kResultFailed);
    EXPECT_EQ(unit->GetState(), kStateAllocated);
    EXPECT_THAT(failed.RegisterAccesses(), ::testing::ElementsAre("write WP1_ADDR 0x4000", "write WP1_AMASK 0x3"));
}

}  // namespace
