// The breakpoint and watchpoint comparators on a simulated Arm processor:
// what they take of a job's condition, the control words they write (bit
// positions typed from the ARMv6 and ARMv7 debug architecture), programming
// and release against the access log, the stop job and the discovery of the
// Cortex-A comparators.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debug_comparators.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::Comparison;
using LumenArmTesting::Described;
using LumenArmTesting::Entity;
using LumenArmTesting::LoggedRecords;
using LumenArmTesting::Operator;
using LumenArmTesting::Pair;
using Qx::Kel::Lumen::TargetAdapter;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace LumenArm;

using Writes = std::vector<std::pair<std::string, uint32_t>>;

// The breakpoint control register: ARMv6 BCR and ARMv7 DBGBCR.
constexpr uint32_t kBcrEnable = 1u << 0;                              // B
// None of the helpers that build these words masks its argument, so a value wider than its field
// spills into the next one: BcrPrivilege(0b100) would set bit 3. Keep arguments within the bits
// named beside each helper.
constexpr uint32_t BcrPrivilege(uint32_t s) { return s << 1; }        // bits 2..1: ARMv6 S, ARMv7 PMC
// One bit per byte of the addressed word. A whole word is 0b1111, which lands as 0x1E0; the upper
// halfword, 0b1100, lands as 0x180.
constexpr uint32_t BcrByteSelect(uint32_t bas) { return bas << 5; }   // bits 8..5: BAS
constexpr uint32_t BcrSecurity(uint32_t ssc) { return ssc << 14; }    // bits 15..14: SSC
// Linking to comparator 0 adds no bits here, so the number alone cannot tell a link to 0 from no
// link. That is why linking has a bit or a type of its own, which the expected words set as well.
constexpr uint32_t BcrLinked(uint32_t brp) { return brp << 16; }      // bits 19..16: linked BRP number
// This is the same position as the lowest bit of the ARMv7 type field, and the context id meaning
// is the same position as its middle bit. A linked context id therefore has equal bits on both
// architectures: 1 << 20 | 1 << 21 equals BcrV7Type(0b011).
constexpr uint32_t kBcrV6EnableLinking = 1u << 20;                    // ARMv6 bit 20
constexpr uint32_t kBcrV6ContextIdMeaning = 1u << 21;                 // ARMv6 bits 22..21 (M): 0b01
constexpr uint32_t BcrV7Type(uint32_t bt) { return bt << 20; }        // ARMv7 bits 22..20: BT
// Zero, so naming it in an expected word adds no bits; it records that the type field must stay
// clear.
constexpr uint32_t kBtUnlinkedAddress = 0b000;
constexpr uint32_t kBtLinkedAddress = 0b001;
constexpr uint32_t kBtUnlinkedContextId = 0b010;
constexpr uint32_t kBtLinkedContextId = 0b011;
constexpr uint32_t BcrMask(uint32_t mask) { return mask << 24; }      // bits 28..24: MASK

// The watchpoint control register: ARMv6 WCR and ARMv7 DBGWCR.
constexpr uint32_t kWcrEnable = 1u << 0;                              // W
constexpr uint32_t WcrPrivilege(uint32_t pac) { return pac << 1; }    // bits 2..1: PAC
constexpr uint32_t WcrLoadStore(uint32_t lsc) { return lsc << 3; }    // bits 4..3: LSC
// Loads and stores have a bit each, and either is both together, so a store alone gives 0b10 << 3
// = 0x10.
constexpr uint32_t kLscLoad = 0b01;
constexpr uint32_t kLscStore = 0b10;
constexpr uint32_t kLscEither = 0b11;
constexpr uint32_t WcrByteSelect(uint32_t bas) { return bas << 5; }   // BAS from bit 5
constexpr uint32_t WcrSecurity(uint32_t ssc) { return ssc << 14; }    // bits 15..14: SSC
constexpr uint32_t WcrLinked(uint32_t brp) { return brp << 16; }      // bits 19..16: linked BRP number
constexpr uint32_t kWcrEnableLinking = 1u << 20;                      // ARMv6 enable linking, ARMv7 WT
// Has no ARMv6 counterpart among these helpers: the ARMv6 watchpoint is expected to drop an
// address mask given in the input code, the ARMv7 one to write it here.
constexpr uint32_t WcrV7Mask(uint32_t mask) { return mask << 24; }    // ARMv7 bits 28..24: MASK

constexpr uint32_t kThumbFirst = 0x8000;
constexpr uint32_t kThumbLast = 0x8FFF;
// Lies outside the Thumb range that the fixture registers and is word aligned, so a breakpoint
// here selects all four bytes.
constexpr uint32_t kArmCode = 0x4000;
constexpr uint64_t kContextId = 0x42;

// The inputCode of a comparison: the kind and the fields above it.
constexpr uint32_t InputCode(uint32_t kind, uint32_t privilege = 0, uint32_t security = 0, uint32_t mask = 0)
{
    // The kind must stay below bit 16. Privilege and security have two bits each, so
    // InputCode(kind, 1, 3, 4) is kind | 0x10000 | 0xC0000 | 0x400000 = kind | 0x4D0000. The
    // comparators have to split these fields off again before they look at the kind.
    return kind | privilege << 16 | security << 18 | mask << 20;
}

// Picks both the class under test, in Make, and the register stem expected in the log, through
// IsBreakpoint. A new kind needs an entry in both.
enum class Kind { kArmv6Breakpoint, kArmv7Breakpoint, kArmv6Watchpoint, kArmv7Watchpoint };

bool IsBreakpoint(Kind kind)
{
    return kind == Kind::kArmv6Breakpoint || kind == Kind::kArmv7Breakpoint;
}

// The number n becomes the suffix of the register names, so comparator 1 writes BPWP_BP_ADDR1 and
// BPWP_BP_CNTL1. The contextCapable argument reaches breakpoints only; for a watchpoint it is
// dropped without notice, which lets the table tests pass it for either kind.
std::unique_ptr<CDebugComparator> Make(Kind kind, TargetAdapter* adapter, int n, bool contextCapable = false)
{
    switch (kind) {
    case Kind::kArmv6Breakpoint:
        return std::make_unique<CDebugBreakPoint>(adapter, n, contextCapable);
    case Kind::kArmv7Breakpoint:
        return std::make_unique<A9Breakpoint>(adapter, n, contextCapable);
    case Kind::kArmv6Watchpoint:
        return std::make_unique<CDebugWatchPoint>(adapter, n);
    case Kind::kArmv7Watchpoint:
        return std::make_unique<A9Watchpoint>(adapter, n);
    }
    // The switch covers each enumerator, so this is reached only by a value outside the
    // enumeration. Callers use the result without a null check.
    return nullptr;
}

// An equality of the address, the size in the qualifier, as watchpoints
// take it.
std::unique_ptr<CIfCondition> Equality(uint32_t inputCode, uint64_t value, uint32_t qualifier = 0)
{
    auto condition = Comparison(kOperatorWordEqual, inputCode, value);
    // The size is in bits: 8, 16 or 32. Breakpoints take theirs from the code at the address, so
    // their rows can leave it at 0.
    condition->qualifier = qualifier;
    return condition;
}

// Gives each test a simulated processor with one Thumb region, and a shortcut to a comparator that
// already holds a job. Tests which need Allocate to refuse, or which offer one entity to two
// comparators, build the entity themselves instead of using the shortcut.
class DebugComparatorTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    DebugComparatorTest() : SimulatedCpuTest("Comparators/Arm") {}

    void SetUp() override
    {
        SimulatedCpuTest::SetUp();
        // Runs after the base set-up, whose processor it extends. Without this range 0x8000 and
        // 0x8002 would count as ARM code and the halfword rows would see a byte select of 0b1111.
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(EmuTgtLinkTesting::AddThumbRange(cpuName, kThumbFirst, kThumbLast));
    }

    // The comparator allocated for a halting job of the condition.
    std::unique_ptr<CDebugComparator> Allocated(Kind kind, std::unique_ptr<CIfCondition> condition, int n = 0,
                                                bool contextCapable = false)
    {
        // EXPECT rather than ASSERT below, because a fatal assertion cannot be used in a function
        // that returns a value. A refused allocation is thus reported, but the test goes on with a
        // comparator that holds no job.
        auto comparator = Make(kind, cpu, n, contextCapable);
        entity_ = Entity(std::move(condition), {kActionKindHaltCPU});
        EXPECT_EQ(comparator->Allocate(*entity_), kResultDone);
        return comparator;
    }

private:
    // Keeps the latest entity alive after Allocated returns. A second call destroys the entity
    // before it, while some tests still program or query the first comparator, so a comparator
    // that went on reading its entity after Allocate would read freed memory there.
    std::unique_ptr<CARMEntity> entity_;
};

// Each row offers one entity to one fresh comparator. The refusals are of two sorts: kResultFailed
// for an entity that cannot be used at all (no HaltCPU among its actions, no condition, an AND
// without exactly two children) and kResultNotServed for a condition this comparator does not
// take. A refusal must leave both the comparator and the entity as they were.
TEST_F(DebugComparatorTest, AComparatorTakesOnlyAnEqualityOfItsInputsForAHaltingJob)
{
    struct Case {
        const char* what;
        Kind kind;
        bool contextCapable;
        // A factory and not a condition, since the table is const and a unique_ptr stored in it
        // could not be moved into the entity.
        std::function<std::unique_ptr<CIfCondition>()> condition;
        std::vector<uint32_t> actions;
        int answer;
    };
    const auto address = [] { return Equality(eInputProgramAddressBus, kArmCode); };
    const auto write = [] { return Equality(eInputWriteAddressBus, 0x2000, 32); };
    // HaltCPU stands second on purpose: a comparator that looked only at the first action would
    // refuse these rows.
    const auto halting = std::vector<uint32_t>{kActionKindInitializeTimer, kActionKindHaltCPU};
    const Case cases[] = {
        {"a breakpoint for actions without HaltCPU", Kind::kArmv6Breakpoint, false, address,
         {kActionKindInitializeTimer}, kResultFailed},
        {"a breakpoint without actions", Kind::kArmv6Breakpoint, false, address, {}, kResultDone},
        {"a breakpoint with HaltCPU among the actions", Kind::kArmv7Breakpoint, false, address, halting, kResultDone},
        {"a watchpoint for actions without HaltCPU", Kind::kArmv6Watchpoint, false, write,
         {kActionKindInitializeTimer}, kResultFailed},
        {"a watchpoint without actions", Kind::kArmv7Watchpoint, false, write, {}, kResultFailed},
        {"a watchpoint of writes", Kind::kArmv6Watchpoint, false, write, halting, kResultDone},
        {"a watchpoint of reads", Kind::kArmv7Watchpoint, false,
         [] { return Equality(eInputReadAddressBus, 0x2000, 8); }, halting, kResultDone},
        {"a watchpoint of either", Kind::kArmv6Watchpoint, false,
         [] { return Equality(eInputDataAddressBus, 0x2000, 16); }, halting, kResultDone},
        {"a context id on a context-capable breakpoint", Kind::kArmv6Breakpoint, true,
         [] { return Equality(kInputContextId, kContextId); }, halting, kResultDone},
        {"a context id on another breakpoint", Kind::kArmv7Breakpoint, false,
         [] { return Equality(kInputContextId, kContextId); }, halting, kResultNotServed},
        {"a data address on a breakpoint", Kind::kArmv6Breakpoint, false, write, halting, kResultNotServed},
        {"a program address on a watchpoint", Kind::kArmv6Watchpoint, false, address, halting, kResultNotServed},
        {"a negated equality", Kind::kArmv6Breakpoint, false,
         [] { return Comparison(kOperatorWordEqual | kOperatorWordNot, eInputProgramAddressBus, kArmCode); },
         halting, kResultNotServed},
        {"another comparison", Kind::kArmv6Breakpoint, false,
         [] { return Comparison(kOperatorWordLess, eInputProgramAddressBus, kArmCode); }, halting,
         kResultNotServed},
        {"a breakpoint for an AND of one child", Kind::kArmv6Breakpoint, false,
         [&] {
             // Filled with push_back because a braced list would have to copy its elements, and
             // unique_ptr cannot be copied.
             std::vector<std::unique_ptr<CIfCondition>> one;
             one.push_back(address());
             return Operator(kOperatorWordAnd, std::move(one));
         },
         halting, kResultFailed},
        {"a watchpoint for an AND of three children", Kind::kArmv7Watchpoint, false,
         [&] {
             // Starts from a valid pair and adds a third child, so the count is the one thing
             // wrong with this AND; each child alone is an equality a watchpoint takes.
             auto children = Pair(write(), write());
             children.push_back(write());
             return Operator(kOperatorWordAnd, std::move(children));
         },
         halting, kResultFailed},
        {"a taken condition", Kind::kArmv6Breakpoint, false,
         [&] {
             auto taken = address();
             taken->taken = true;
             return taken;
         },
         halting, kResultNotServed},
        {"no condition", Kind::kArmv6Breakpoint, false, [] { return nullptr; }, halting, kResultFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto comparator = Make(c.kind, cpu, 0, c.contextCapable);
        auto entity = Entity(c.condition(), {});
        // The actions are appended by hand so that a row can also have none at all. An empty list
        // is where the kinds differ: a breakpoint accepts it, a watchpoint answers kResultFailed.
        for (const uint32_t kind : c.actions) {
            entity->actions.emplace_back();
            entity->actions.back().kind = kind;
        }
        // Read before Allocate, which may set the flag itself. The row whose condition is taken
        // beforehand is refused, yet its flag must still be set afterwards, hence took || wasTaken
        // below.
        const bool wasTaken = entity->condition != nullptr && entity->condition->taken;
        EXPECT_EQ(comparator->Allocate(*entity), c.answer);
        const bool took = c.answer == kResultDone;
        EXPECT_EQ(comparator->GetState(), took ? kStateAllocated : kStateFree);
        // The entities built by the test support carry job number 3, which is why 3 stands for the
        // own job throughout these tests; -1 means no job.
        EXPECT_EQ(comparator->GetJobNumber(), took ? 3 : -1);
        // Guards the row without a condition, where there is nothing to mark.
        if (entity->condition != nullptr) {
            EXPECT_EQ(entity->condition->taken, took || wasTaken);
            EXPECT_EQ(entity->condition->ownerUnit, took ? 0 : -1);
        }
        for (const CEntityAction& action : entity->actions) {
            EXPECT_FALSE(action.taken) << "the HaltCPU action is left to the system";
        }
        if (took) {
            // The condition is marked as taken by now, which alone would give kResultNotServed as
            // in the row for a taken condition. The answer kResultFailed shows that the
            // comparator's own state is checked first.
            EXPECT_EQ(comparator->Allocate(*entity), kResultFailed) << "no longer free";
        }
    }
}

// The two comparators serving an AND, each offered the entity in turn: the
// first takes one child, the second the other and the AND, and each is
// linked to the other.
TEST_F(DebugComparatorTest, TwoComparatorsServeTheAndOfAnAddressAndAContextIdLinkedToEachOther)
{
    struct Case {
        const char* what;
        Kind firstKind;
        int firstNumber;
        // Matters when the first child is a context id, which a plain breakpoint would refuse. The
        // second comparator is always made context-capable; a watchpoint ignores that.
        bool firstContextCapable;
        Kind secondKind;
        int secondNumber;
        std::function<std::unique_ptr<CIfCondition>()> conjunction;
        uint32_t firstWord;
        uint32_t secondWord;
    };
    const auto address = [] { return Equality(eInputProgramAddressBus, kArmCode); };
    const auto context = [] { return Equality(kInputContextId, kContextId); };
    const auto data = [] { return Equality(eInputWriteAddressBus, 0x2000, 32); };
    // Works out to 0x1 | 0x6 | 0x1E0 | 0x100000 | 0x200000 = 0x3001E7. It has no linked number:
    // the number goes into the address side only, while the context side just has linking enabled.
    const uint32_t contextWordV6 = kBcrEnable | BcrPrivilege(0b11) | BcrByteSelect(0b1111) | kBcrV6EnableLinking |
                                   kBcrV6ContextIdMeaning;
    // The rows vary the order of the children, the comparator numbers and the architecture. In the
    // first row comparator 0 takes the address and links to 1, giving 0x1 | 0x1E0 | 0x10000 |
    // 0x100000 = 0x1101E1. In the second the address falls to comparator 4, which must name 5, so
    // the link follows the partner's number and not the order of allocation.
    const Case cases[] = {
        {"an address, then a context id", Kind::kArmv6Breakpoint, 0, false, Kind::kArmv6Breakpoint, 1,
         [&] { return Operator(kOperatorWordAnd, Pair(address(), context())); },
         kBcrEnable | BcrByteSelect(0b1111) | BcrLinked(1) | kBcrV6EnableLinking, contextWordV6},
        {"a context id, then an address, both on context-capable comparators", Kind::kArmv6Breakpoint, 5, true,
         Kind::kArmv6Breakpoint, 4, [&] { return Operator(kOperatorWordAnd, Pair(context(), address())); },
         contextWordV6, kBcrEnable | BcrByteSelect(0b1111) | BcrLinked(5) | kBcrV6EnableLinking},
        {"a data address, then a context id", Kind::kArmv7Watchpoint, 0, false, Kind::kArmv7Breakpoint, 3,
         [&] { return Operator(kOperatorWordAnd, Pair(data(), context())); },
         kWcrEnable | WcrLoadStore(kLscStore) | WcrByteSelect(0b1111) | WcrLinked(3) | kWcrEnableLinking,
         kBcrEnable | BcrPrivilege(0b11) | BcrByteSelect(0b1111) | BcrV7Type(kBtLinkedContextId)},
        {"a context id, then a data address", Kind::kArmv7Breakpoint, 3, true, Kind::kArmv7Watchpoint, 0,
         [&] { return Operator(kOperatorWordAnd, Pair(context(), data())); },
         kBcrEnable | BcrPrivilege(0b11) | BcrByteSelect(0b1111) | BcrV7Type(kBtLinkedContextId),
         kWcrEnable | WcrLoadStore(kLscStore) | WcrByteSelect(0b1111) | WcrLinked(3) | kWcrEnableLinking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto first = Make(c.firstKind, cpu, c.firstNumber, c.firstContextCapable);
        auto second = Make(c.secondKind, cpu, c.secondNumber, true);
        auto entity = Entity(c.conjunction(), {kActionKindHaltCPU});
        // A reference into the entity, which must stay alive for the rest of the loop body.
        CIfCondition& conjunction = *entity->condition;

        // Taking one child does not serve the entity, so the answer is kResultNotServed although
        // the comparator is now Allocated. Callers must read the state, not the answer, to know
        // whether it holds a part of the job.
        EXPECT_EQ(first->Allocate(*entity), kResultNotServed);
        EXPECT_FALSE(conjunction.taken);
        EXPECT_EQ(first->GetState(), kStateAllocated);
        // Still kResultNotServed even though this call completes the AND. Success shows in the
        // conjunction's taken flag, and only the comparator that completed it is entered in its
        // resources.
        EXPECT_EQ(second->Allocate(*entity), kResultNotServed);
        EXPECT_TRUE(conjunction.taken);
        EXPECT_EQ(conjunction.resources, std::vector<CARMAnalysisResource*>{second.get()});
        EXPECT_EQ(second->GetState(), kStateAllocated);

        const auto tail = Tail();
        // Both are programmed only after the second allocation. The first comparator has no
        // partner before that, so a word written earlier would lack the link.
        EXPECT_EQ(first->ProgramLumenTools(), kResultDone);
        EXPECT_EQ(second->ProgramLumenTools(), kResultDone);
        const Writes writes = tail.RegisterWrites();
        // Each comparator writes its address and then its control word, so the control words are
        // at 1 and 3. Fatal, because the indexing below needs all four writes.
        ASSERT_EQ(writes.size(), 4u);
        EXPECT_EQ(writes[1].second, c.firstWord);
        EXPECT_EQ(writes[3].second, c.secondWord);
    }
}

// Allocates comparator 0 for each row and compares the two registers it writes. Byte selects
// follow from the address and size: 16 bits at 0x2002 give 0b11 << 2 = 0b1100, 8 bits there 0b0001
// << 2 = 0b0100, while 32 bits or an unknown size select all four bytes wherever the address
// points. Context id rows are expected with privilege 0b11 and without an address mask, whatever
// their input code says.
TEST_F(DebugComparatorTest, TheControlWordFollowsTheDebugArchitecture)
{
    struct Case {
        const char* what;
        Kind kind;
        uint32_t inputCode;
        // For a context id row this is the id to compare, written to the address register just as
        // an address is.
        uint32_t address;
        uint32_t size;  // a watchpoint's qualifier
        // Comparator 0 is a valid partner, so 0 cannot stand for no link.
        int link;       // -1: not linked
        uint32_t word;
    };
    const Case cases[] = {
        // ARMv6 breakpoints, the size from the code at the address.
        {"ARM code", Kind::kArmv6Breakpoint, InputCode(eInputProgramAddressBus, 2, 1), kArmCode, 0, -1,
         kBcrEnable | BcrPrivilege(2) | BcrByteSelect(0b1111) | BcrSecurity(1)},
        {"Thumb code at a word's upper halfword", Kind::kArmv6Breakpoint, InputCode(eInputProgramAddressBus),
         kThumbFirst + 2, 0, -1, kBcrEnable | BcrByteSelect(0b1100)},
        {"Thumb code at a word's lower halfword", Kind::kArmv6Breakpoint, InputCode(eInputProgramAddressBus, 1),
         kThumbFirst, 0, -1, kBcrEnable | BcrPrivilege(1) | BcrByteSelect(0b0011)},
        {"linked, with an address mask", Kind::kArmv6Breakpoint, InputCode(eInputProgramAddressBus, 0, 2, 5),
         kArmCode, 0, 3,
         kBcrEnable | BcrByteSelect(0b1111) | BcrSecurity(2) | BcrLinked(3) | kBcrV6EnableLinking | BcrMask(5)},
        {"a context id", Kind::kArmv6Breakpoint, InputCode(kInputContextId, 1, 2, 7), 0x42, 0, -1,
         kBcrEnable | BcrPrivilege(0b11) | BcrByteSelect(0b1111) | BcrSecurity(2) | kBcrV6ContextIdMeaning},
        // ARMv7 breakpoints: bits 22..20 read as the breakpoint type.
        {"an unlinked address", Kind::kArmv7Breakpoint, InputCode(eInputProgramAddressBus, 3), kArmCode, 0, -1,
         kBcrEnable | BcrPrivilege(3) | BcrByteSelect(0b1111) | BcrV7Type(kBtUnlinkedAddress)},
        {"a linked address", Kind::kArmv7Breakpoint, InputCode(eInputProgramAddressBus, 0, 0, 3), kArmCode, 1, 2,
         kBcrEnable | BcrByteSelect(0b1111) | BcrLinked(2) | BcrV7Type(kBtLinkedAddress) | BcrMask(3)},
        {"an unlinked context id", Kind::kArmv7Breakpoint, InputCode(kInputContextId), 0x42, 0, -1,
         kBcrEnable | BcrPrivilege(0b11) | BcrByteSelect(0b1111) | BcrV7Type(kBtUnlinkedContextId)},
        {"a linked context id", Kind::kArmv7Breakpoint, InputCode(kInputContextId, 0, 1), 0x42, 0, 4,
         kBcrEnable | BcrPrivilege(0b11) | BcrByteSelect(0b1111) | BcrSecurity(1) | BcrV7Type(kBtLinkedContextId)},
        // Watchpoints at an address ending in 2.
        {"8 bits read", Kind::kArmv6Watchpoint, InputCode(eInputReadAddressBus), 0x2002, 8, -1,
         kWcrEnable | WcrLoadStore(kLscLoad) | WcrByteSelect(0b0100)},
        {"16 bits written", Kind::kArmv6Watchpoint, InputCode(eInputWriteAddressBus), 0x2002, 16, -1,
         kWcrEnable | WcrLoadStore(kLscStore) | WcrByteSelect(0b1100)},
        {"32 bits either", Kind::kArmv7Watchpoint, InputCode(eInputDataAddressBus), 0x2002, 32, -1,
         kWcrEnable | WcrLoadStore(kLscEither) | WcrByteSelect(0b1111)},
        {"16 bits at a word's lower halfword", Kind::kArmv7Watchpoint, InputCode(eInputWriteAddressBus), 0x2000, 16,
         -1, kWcrEnable | WcrLoadStore(kLscStore) | WcrByteSelect(0b0011)},
        {"another size", Kind::kArmv6Watchpoint, InputCode(eInputReadAddressBus), 0x2001, 0, -1,
         kWcrEnable | WcrLoadStore(kLscLoad) | WcrByteSelect(0b1111)},
        {"ARMv6: linked, no address mask", Kind::kArmv6Watchpoint, InputCode(eInputWriteAddressBus, 1, 3, 4),
         0x2000, 32, 2,
         kWcrEnable | WcrPrivilege(1) | WcrLoadStore(kLscStore) | WcrByteSelect(0b1111) | WcrSecurity(3) |
             WcrLinked(2) | kWcrEnableLinking},
        {"ARMv7: the address mask", Kind::kArmv7Watchpoint, InputCode(eInputWriteAddressBus, 1, 3, 4), 0x2000, 32, -1,
         kWcrEnable | WcrPrivilege(1) | WcrLoadStore(kLscStore) | WcrByteSelect(0b1111) | WcrSecurity(3) |
             WcrV7Mask(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A plain breakpoint refuses a context id, so those rows need a capable one. InputKindOf
        // is used because the code may also carry privilege, security and mask above the kind.
        const bool contextCapable = InputKindOf(c.inputCode) == kInputContextId;
        auto comparator = Allocated(c.kind, Equality(c.inputCode, c.address, c.size), 0, contextCapable);
        if (c.link >= 0) {
            // Sets the link directly, without a second comparator, so the linked words can be
            // checked in isolation from the allocation of an AND.
            comparator->SetLink(c.link);
        }
        const auto tail = Tail();
        ASSERT_EQ(comparator->ProgramLumenTools(), kResultDone);
        const char* stem = IsBreakpoint(c.kind) ? "BPWP_BP_" : "BPWP_WP_";
        // Exactly two writes, address first. The address is expected unchanged, low bits included:
        // 0x2002 is written as 0x2002, and the position within the word is expressed by the byte
        // select alone.
        EXPECT_THAT(tail.RegisterWrites(), ElementsAre(std::make_pair(std::string(stem) + "ADDR0", c.address),
                                                       std::make_pair(std::string(stem) + "CNTL0", c.word)));
    }
}

TEST_F(DebugComparatorTest, ABreakpointComparesWordsWhenTheThumbQuestionThrows)
{
    // Injected before the allocation, so the question meets it whether it is asked while
    // allocating or while programming. The address is a Thumb one that would otherwise give
    // 0b1100, which makes the fallback to 0b1111 visible.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(cpuName, kEmuTgtLinkFaultThrowOnCall, 1, nullptr, 0));
    auto breakpoint = Allocated(Kind::kArmv7Breakpoint, Equality(eInputProgramAddressBus, kThumbFirst + 2));
    const auto tail = Tail();
    ASSERT_EQ(breakpoint->ProgramLumenTools(), kResultDone);
    EXPECT_EQ(tail.RegisterWrites().at(1).second, kBcrEnable | BcrByteSelect(0b1111));

    // Without an Arm face nothing is asked: a word too.
    constexpr const char* kOther = "Comparators/Other";
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kOther, false, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kOther));
    CDebugBreakPoint other(EmuTgtLinkTesting::Adapter(kOther), 0, false);
    // No actions are needed, since a breakpoint accepts an entity without any.
    auto entity = Entity(Equality(eInputProgramAddressBus, kThumbFirst + 2), {});
    // Follows the log of the second processor; the fixture's Tail() follows the fixture's own.
    const LumenArmTesting::LogTail otherTail(kOther);
    ASSERT_EQ(other.Allocate(*entity), kResultDone);
    ASSERT_EQ(other.ProgramLumenTools(), kResultDone);
    EXPECT_EQ(otherTail.RegisterWrites().at(1).second, kBcrEnable | BcrByteSelect(0b1111));
}

TEST_F(DebugComparatorTest, ProgrammingWritesTheAddressThenTheEnabledControlWordOnce)
{
    auto breakpoint = Allocated(Kind::kArmv6Breakpoint, Equality(eInputProgramAddressBus, kArmCode));
    // Taken after the allocation, so the lines below hold the accesses of programming alone: for
    // each register a lookup of its id and then the write. The control value 0x1e1 is enable 0x1
    // plus all four bytes, 0x1E0. Four lines for two calls also show that the second call touched
    // nothing.
    const auto tail = Tail();
    EXPECT_EQ(breakpoint->ProgramLumenTools(), kResultDone);
    EXPECT_EQ(breakpoint->GetState(), kStateProgrammed);
    EXPECT_EQ(breakpoint->ProgramLumenTools(), kResultNotServed) << "a Programmed breakpoint";
    EXPECT_THAT(tail.Lines(), ElementsAre("GetRegisterId name=BPWP_BP_ADDR0 id=1 result=0",
                                          "WriteRegister name=BPWP_BP_ADDR0 id=1 value=0x4000 result=0",
                                          "GetRegisterId name=BPWP_BP_CNTL0 id=2 result=0",
                                          "WriteRegister name=BPWP_BP_CNTL0 id=2 value=0x1e1 result=0"));

    auto watchpoint = Allocated(Kind::kArmv6Watchpoint, Equality(eInputWriteAddressBus, 0x2000, 32), 1);
    const auto again = Tail();
    EXPECT_EQ(watchpoint->ProgramLumenTools(), kResultDone);
    EXPECT_EQ(watchpoint->ProgramLumenTools(), kResultDone) << "a Programmed watchpoint is written again";
    // The control word is 0x1 | 0x10 for stores | 0x1E0 for four bytes = 0x1F1. Number 1 shows in
    // both names.
    const Writes once = {{"BPWP_WP_ADDR1", 0x2000}, {"BPWP_WP_CNTL1", 0x1F1}};
    Writes twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(again.RegisterWrites(), twice);

    // Never allocated, so they hold no condition to write; programming must refuse before even
    // looking up a register.
    CDebugBreakPoint freeBreakpoint(cpu, 2, false);
    CDebugWatchPoint freeWatchpoint(cpu, 2);
    const auto none = Tail();
    EXPECT_EQ(freeBreakpoint.ProgramLumenTools(), kResultNotServed);
    EXPECT_EQ(freeWatchpoint.ProgramLumenTools(), kResultNotServed);
    EXPECT_THAT(none.Lines(), IsEmpty());
}

// ARMv6 comparators stop at the first failed write, report kResultFailed and stay Allocated. ARMv7
// ones try both writes, log both and become Programmed whatever the outcome, so their kResultDone
// does not prove that the registers were written.
TEST_F(DebugComparatorTest, AFailedWriteFailsTheArmv6ComparatorsOnlyAndTheArmv7OnesLogEachWrite)
{
    struct Case {
        const char* what;
        Kind kind;
        std::vector<const char*> failing;
        int answer;
        // Holds successful writes only. A failing ARMv6 address leaves it empty because the
        // control register is then not tried; a failing ARMv7 address still leaves the control
        // write.
        Writes writes;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {"ARMv6 address", Kind::kArmv6Breakpoint, {"BPWP_BP_ADDR0"}, kResultFailed, {}, {}},
        {"ARMv6 control", Kind::kArmv6Breakpoint, {"BPWP_BP_CNTL0"}, kResultFailed, {{"BPWP_BP_ADDR0", 0x4000}}, {}},
        {"ARMv6 watchpoint control", Kind::kArmv6Watchpoint, {"BPWP_WP_CNTL0"}, kResultFailed,
         {{"BPWP_WP_ADDR0", 0x4000}}, {}},
        {"ARMv7 breakpoint", Kind::kArmv7Breakpoint, {"BPWP_BP_ADDR0", "BPWP_BP_CNTL0"}, kResultDone, {},
         {"M ARM A9 HWBP 0 Address Reg: 0x4000", "M ARM A9 HWBP 0 Control Reg: 0x1e1"}},
        {"ARMv7 watchpoint", Kind::kArmv7Watchpoint, {"BPWP_WP_ADDR0"}, kResultDone, {{"BPWP_WP_CNTL0", 0x1F1}},
         {"M ARM A9 HWWP 0 Address Reg: 0x4000", "M ARM A9 HWWP 0 Control Reg: 0x1f1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs registers that the row before made fail, such as BPWP_BP_ADDR0 in the
        // first two, so the processor is reset between them.
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        const uint32_t input = IsBreakpoint(c.kind) ? eInputProgramAddressBus : eInputWriteAddressBus;
        // One address and size serve both kinds: the breakpoint disregards the 32 and the
        // watchpoint takes 0x4000 as a data address.
        auto comparator = Allocated(c.kind, Equality(input, kArmCode, 32));
        // Injected after the allocation, so that programming is what meets the failures.
        for (const char* name : c.failing) {
            InjectFault(kEmuTgtLinkFaultRegister, name);
        }
        const auto tail = Tail();
        const QxTesting::TraceLogCapture log;
        EXPECT_EQ(comparator->ProgramLumenTools(), c.answer);
        EXPECT_EQ(comparator->GetState(), c.answer == kResultDone ? kStateProgrammed : kStateAllocated);
        EXPECT_EQ(tail.RegisterWrites(), c.writes);
        EXPECT_EQ(LoggedRecords(log), c.records);
    }
}

// A register the host cannot look up is passed over and the answer stays kResultDone, unlike a
// failed write, which fails the ARMv6 kind. The other register of the pair is still written.
TEST_F(DebugComparatorTest, ARegisterNameTheHostDoesNotKnowIsSkipped)
{
    for (const Kind kind : {Kind::kArmv6Breakpoint, Kind::kArmv7Breakpoint}) {
        SCOPED_TRACE(kind == Kind::kArmv6Breakpoint ? "ARMv6" : "ARMv7");
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        // With the closed set a name is known only once the test has set it. Setting BPWP_BP_CNTL0
        // and not BPWP_BP_ADDR0 therefore makes the first comparator's address register the
        // unknown one.
        ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureClosedRegisterSet, true));
        SetRegister("BPWP_BP_CNTL0", 0);
        auto first = Allocated(kind, Equality(eInputProgramAddressBus, kArmCode));
        SetRegister("BPWP_BP_ADDR1", 0);
        SetRegister("BPWP_BP_CNTL1", 0);
        // The second way to be unknown: the register exists but its lookup fails. Here it is the
        // control register, so both halves of the pair are covered between the two comparators.
        InjectFault(kEmuTgtLinkFaultRegisterLookup, "BPWP_BP_CNTL1", -1);
        auto second = Allocated(kind, Equality(eInputProgramAddressBus, kArmCode), 1);
        const auto tail = Tail();
        const QxTesting::TraceLogCapture log;
        EXPECT_EQ(first->ProgramLumenTools(), kResultDone);
        EXPECT_EQ(second->ProgramLumenTools(), kResultDone);
        EXPECT_EQ(tail.RegisterWrites(), (Writes{{"BPWP_BP_CNTL0", 0x1E1}, {"BPWP_BP_ADDR1", 0x4000}}));
        // ARMv7 comparators log a register when a write is attempted, even one that fails, but not
        // when the name is skipped. Hence one record for each comparator.
        if (kind == Kind::kArmv7Breakpoint) {
            EXPECT_THAT(LoggedRecords(log), ElementsAre("M ARM A9 HWBP 0 Control Reg: 0x1e1",
                                                        "M ARM A9 HWBP 1 Address Reg: 0x4000"));
        }
    }
}

TEST_F(DebugComparatorTest, ReleaseClearsTheControlRegisterOfItsOwnJobOnly)
{
    for (const Kind kind : {Kind::kArmv6Breakpoint, Kind::kArmv7Watchpoint}) {
        SCOPED_TRACE(IsBreakpoint(kind) ? "breakpoint" : "watchpoint");
        const uint32_t input = IsBreakpoint(kind) ? eInputProgramAddressBus : eInputWriteAddressBus;
        auto comparator = Allocated(kind, Equality(input, kArmCode, 32));
        ASSERT_EQ(comparator->ProgramLumenTools(), kResultDone);
        const std::string stem = IsBreakpoint(kind) ? "BPWP_BP_" : "BPWP_WP_";

        const auto other = Tail();
        // The job held is 3, so releasing 4 must answer false, keep the comparator programmed and
        // touch no register.
        EXPECT_FALSE(comparator->ReleaseLumenTool(4));
        EXPECT_THAT(other.Lines(), IsEmpty());
        EXPECT_EQ(comparator->GetState(), kStateProgrammed);

        const auto own = Tail();
        EXPECT_TRUE(comparator->ReleaseLumenTool(3));
        // One write of 0 clears the enable bit along with all other control fields, which is
        // enough to stop the comparison; the address register needs no write.
        EXPECT_EQ(own.RegisterWrites(), (Writes{{stem + "CNTL0", 0}}));
        EXPECT_EQ(RegisterValue((stem + "ADDR0").c_str()), kArmCode) << "the address is kept";
        EXPECT_TRUE(comparator->IsFree());
        EXPECT_EQ(comparator->GetJobNumber(), -1);
        // Release forgets the job but not the comparator's number, which it needs to name its
        // registers for the next job.
        EXPECT_EQ(comparator->GetIndex(), 0);
        EXPECT_EQ(comparator->ProgramLumenTools(), kResultNotServed);
    }

    // A failed release write still releases.
    auto breakpoint = Allocated(Kind::kArmv6Breakpoint, Equality(eInputProgramAddressBus, kArmCode), 2);
    InjectFault(kEmuTgtLinkFaultRegister, "BPWP_BP_CNTL2");
    EXPECT_TRUE(breakpoint->ReleaseLumenTool(3));
    EXPECT_TRUE(breakpoint->IsFree());
}

TEST_F(DebugComparatorTest, ABreakpointTellsItsJobWhenTheProgramCounterStandsAtItsAddress)
{
    auto breakpoint = Allocated(Kind::kArmv7Breakpoint, Equality(eInputProgramAddressBus, kArmCode));
    // Given the same address as the breakpoint, so that its -1 comes from its being a watchpoint
    // and not from a mismatch.
    auto watchpoint = Allocated(Kind::kArmv7Watchpoint, Equality(eInputWriteAddressBus, kArmCode, 32));
    SetRegister("PC", kArmCode);
    // The breakpoint has only been allocated, not programmed: the answer comes from comparing the
    // program counter with its address.
    EXPECT_EQ(breakpoint->GetStopCpuJobNumber(0), 3);
    EXPECT_EQ(watchpoint->GetStopCpuJobNumber(0), -1);
    SetRegister("PC", kArmCode + 4);
    EXPECT_EQ(breakpoint->GetStopCpuJobNumber(0), -1);
    // Put back to the matching address before the read is made to fail, so the -1 below can only
    // come from the failed read.
    SetRegister("PC", kArmCode);
    InjectFault(kEmuTgtLinkFaultRegister, "PC");
    EXPECT_EQ(breakpoint->GetStopCpuJobNumber(0), -1) << "the program counter cannot be read";

    A9Breakpoint freeBreakpoint(cpu, 1, false);
    // A free breakpoint must answer without even reading the program counter.
    const auto tail = Tail();
    EXPECT_EQ(freeBreakpoint.GetStopCpuJobNumber(0), -1);
    EXPECT_THAT(tail.Lines(), IsEmpty());

    EXPECT_TRUE(breakpoint->IsPreciseHWBP(3));
    EXPECT_FALSE(breakpoint->IsPreciseHWBP(4));
    EXPECT_TRUE(breakpoint->HasPreciseHWBP(false));
    EXPECT_FALSE(breakpoint->HasPreciseHWBP(true));
    EXPECT_FALSE(watchpoint->IsPreciseHWBP(3));
    EXPECT_FALSE(watchpoint->HasPreciseHWBP(false));
}

// Core kinds 9, 13 and 21 take the counts from REG_DIDR, kind 12 from separate count registers,
// and neither falls back to the other: kind 21 finds nothing although a count register is set. A
// missing count register counts as 0, but one that cannot be read discards the whole discovery,
// readable counts included.
TEST_F(DebugComparatorTest, TheCortexADiscoveryReadsTheCountsOfTheCoreKind)
{
    struct Case {
        const char* what;
        int coreKind;
        std::vector<std::pair<const char*, uint64_t>> registers;
        int faultKind;  // 0: none
        const char* faulted;
        // The list as Described prints it: W for a watchpoint, B for a breakpoint, then the
        // number, with c for context-capable. The context-capable breakpoints are the
        // highest-numbered ones, and at most 16 breakpoints are made, even for a count of
        // 0xFFFFFFFF.
        const char* found;
    };
    // Each field holds its count less one: 1 in bits 31..28 means two watchpoints, 5 in bits
    // 27..24 six breakpoints, and 1 in bits 23..20 two of those context-capable, so B4 and B5. A
    // register of 0 thus still means one of each.
    constexpr uint64_t kDidr = 1ull << 28 | 5ull << 24 | 1ull << 20;
    const Case cases[] = {
        {"REG_DIDR", 13, {{"REG_DIDR", kDidr}}, 0, nullptr, "W0 W1 B0 B1 B2 B3 B4c B5c"},
        {"REG_DIDR of one of each", 9, {{"REG_DIDR", 0}}, 0, nullptr, "W0 B0c"},
        {"the count registers", 12,
         {{"BPWP_NUM_BP_AVAILABLE", 3}, {"BPWP_NUM_BP_WITH_CONTEXT", 1}, {"BPWP_NUM_WP_AVAILABLE", 1}}, 0, nullptr,
         "W0 B0 B1 B2c"},
        {"a count register missing", 12, {{"BPWP_NUM_BP_AVAILABLE", 2}, {"BPWP_NUM_WP_AVAILABLE", 1}}, 0, nullptr,
         "W0 B0 B1"},
        {"more than the architecture has", 12,
         {{"BPWP_NUM_BP_AVAILABLE", 0xFFFFFFFF}, {"BPWP_NUM_BP_WITH_CONTEXT", 0}, {"BPWP_NUM_WP_AVAILABLE", 0}}, 0,
         nullptr, "B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 B10 B11 B12 B13 B14 B15"},
        {"REG_DIDR missing", 21, {{"BPWP_NUM_BP_AVAILABLE", 2}}, 0, nullptr, ""},
        {"REG_DIDR unreadable", 13, {{"REG_DIDR", kDidr}}, kEmuTgtLinkFaultRegister, "REG_DIDR", ""},
        {"REG_DIDR throwing", 13, {{"REG_DIDR", kDidr}}, kEmuTgtLinkFaultThrowOnRegister, "REG_DIDR", ""},
        {"a count register unreadable", 12,
         {{"BPWP_NUM_BP_AVAILABLE", 2}, {"BPWP_NUM_BP_WITH_CONTEXT", 1}, {"BPWP_NUM_WP_AVAILABLE", 1}},
         kEmuTgtLinkFaultRegister, "BPWP_NUM_WP_AVAILABLE", ""},
        {"a count register throwing", 12,
         {{"BPWP_NUM_BP_AVAILABLE", 2}, {"BPWP_NUM_BP_WITH_CONTEXT", 1}, {"BPWP_NUM_WP_AVAILABLE", 1}},
         kEmuTgtLinkFaultThrowOnRegister, "BPWP_NUM_BP_WITH_CONTEXT", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        // Without the closed set, a register the row leaves out would not count as missing.
        ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureClosedRegisterSet, true));
        for (const auto& [name, value] : c.registers) {
            SetRegister(name, value);
        }
        if (c.faultKind != 0) {
            InjectFault(c.faultKind, c.faulted);
        }
        ResourceList resources;
        // Stands for resources found earlier. Discovery must append behind it and leave it in
        // place, also when it finds nothing.
        resources.push_back(std::make_unique<CDebugBreakPoint>(cpu, 9, false));
        AnalysisSystemState state;
        DiscoverCortexAComparators(cpu, c.coreKind, resources, state);
        // The separating space is added only when something was found, since an empty discovery
        // leaves the first entry alone.
        EXPECT_EQ(Described(resources), std::string("v6B9") + (*c.found != 0 ? " " : "") + c.found)
            << "appended after what the list held";
    }
    ResourceList none;
    AnalysisSystemState state;
    // Without an adapter there is nothing to read, and the list must stay empty.
    DiscoverCortexAComparators(nullptr, 13, none, state);
    EXPECT_TRUE(none.empty());
}

}  // namespace
