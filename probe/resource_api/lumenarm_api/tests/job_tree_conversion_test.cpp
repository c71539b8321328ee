// Job trees, as the host builds them (HostTesting::JobTreeBuilder),
// converted into entities.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "combined_analysis_module.h"
#include "host_testing/job_tree_builder.h"
#include "resource_test_support.h"

namespace {

using HostTesting::JobTreeBuilder;
using LumenArm::CARMEntity;
using LumenArm::CCombinedAnalysisModule;
using LumenArm::CEntityAction;
using LumenArm::CIfCondition;
using LumenArm::EntityList;
using ::testing::ElementsAreArray;

// The job number handed to each conversion. It shows as "j7" in the expected texts, while a
// placeholder entity keeps "j-1".
constexpr int kJob = 7;

std::string Hex(uint64_t value)
{
    // The longest text is "0x", 16 digits and the terminating zero, 19 characters, so 24 are
    // enough for any 64-bit value.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// A condition tree in one line: an operator with its operands in brackets
// ("~" after the name of a RANGE's pair), a comparison as input code,
// operator and value with what else it carries; "?" for no operator known.
std::string Describe(const CIfCondition* condition)
{
    if (condition == nullptr) {
        return "none";
    }
    // This is what an action chain without an IF gets. A placeholder's condition does not fall in
    // here: its operator is another one without a name, so it prints as "0?0xffffffffffffffff".
    if (condition->op == LumenArm::kOperatorWordNone && condition->children.empty()) {
        return "always";
    }
    const char* name = LumenArm::OperatorWordName(condition->op);
    const std::string op = name != nullptr ? name : "?";
    if (!condition->children.empty()) {
        // The bit marks an AND that was made out of one RANGE, so "AND~(1>=0x100, 1<=0x1ff mask
        // 0x0)" can be told from an AND that the tree itself held.
        std::string text = op + ((condition->rangePair & LumenArm::kRangePairBit) != 0 ? "~(" : "(");
        for (std::size_t index = 0; index < condition->children.size(); ++index) {
            text += (index == 0 ? "" : ", ") + Describe(condition->children[index].get());
        }
        return text + ")";
    }
    // For an address comparison with 0x8000 this gives "1==0x8000": input code 1, the operator's
    // name, then the value in hex.
    std::string text = std::to_string(condition->inputCode) + op + Hex(condition->value);
    if (condition->op == LumenArm::kOperatorWordRange) {
        text += ".." + Hex(condition->upperValue);
    }
    // A data byte of zero is left out, so the text cannot tell it from a comparison that carries
    // none.
    if (condition->dataByte != 0) {
        text += " byte " + Hex(condition->dataByte);
    }
    // The flag decides, not the mask's value: the upper half of a RANGE pair has a mask of zero
    // and prints "mask 0x0".
    if (condition->hasMask) {
        text += " mask " + Hex(condition->mask);
    }
    // A reference of -1 means that the node names no counter.
    if (condition->counterRef != -1) {
        text += " of counter " + std::to_string(condition->counterRef);
    }
    // The flag is needed because the input number alone cannot say whether an input was set.
    if (condition->inputSet) {
        text += " input " + std::to_string(condition->input);
    }
    return text;
}

std::string Describe(const CEntityAction& action)
{
    std::string text = Hex(action.kind) + "@" + std::to_string(action.targetCode);
    // The next and target state are printed for this kind alone. A jump to the first state is
    // converted to another kind, 0x10038, and so shows just its code.
    if (action.kind == LumenArm::kActionKindGoToState) {
        text += " next " + std::to_string(action.nextState) + " to " + std::to_string(action.targetState);
    }
    return text;
}

// "s<state> j<job> [<actions>] <condition>", a run of equal actions as
// "<action>*<count>".
std::string Describe(const CARMEntity& entity)
{
    // Only neighbours are joined, so the order of the actions stays visible: A, A, B, A becomes
    // "A*2, B, A". Actions are compared by their text, so two that differ in a field the text
    // omits count as equal.
    std::vector<std::pair<std::string, int>> runs;
    for (const CEntityAction& action : entity.actions) {
        const std::string text = Describe(action);
        if (!runs.empty() && runs.back().first == text) {
            ++runs.back().second;
        } else {
            runs.emplace_back(text, 1);
        }
    }
    std::string actions;
    for (const auto& [text, count] : runs) {
        // The count is written from two upwards; 66 equal actions with code 9 read "0x10015@9*66".
        actions += (actions.empty() ? "" : ", ") + text + (count > 1 ? "*" + std::to_string(count) : "");
    }
    return "s" + std::to_string(entity.stateNumber) + " j" + std::to_string(entity.jobNumber) + " [" + actions +
           "] " + Describe(entity.condition.get());
}

// Every node of a converted condition carries the job and knows its parent.
void ExpectLinkedToTheJob(const CIfCondition& condition)
{
    EXPECT_EQ(condition.jobNumber, kJob);
    for (const auto& child : condition.children) {
        // The address of the node itself is compared, so a child that was moved under another node
        // without its parent being updated fails here.
        EXPECT_EQ(child->parent, &condition);
        ExpectLinkedToTheJob(*child);
    }
}

// An InitializeCounter whose counter counts the input 5.
JobTreeNode& CountingInitialize(JobTreeBuilder& tree, int32_t countingState, uint32_t eventCode = 5)
{
    // The counter is number 2 and the action's own target code is 4. The width chooses the action
    // kind in the rows below: 32 gives 0x1001a and 64 gives 0x10035.
    JobTreeNode& node = tree.Action(eActionInitializeCounter, {4});
    node.eventCode = eventCode;
    // The counting state is given counted from one; the entity that counts carries it counted from
    // zero, so 2 appears as "s1".
    node.number = countingState;
    node.targetId = 2;
    node.counterWidth = 32;
    return node;
}

JobTreeNode& Address(JobTreeBuilder& tree, uint32_t op = eOperatorEqual, uint64_t value = 0x8000)
{
    // With the defaults this is the comparison that the expected texts show as "1==0x8000".
    return tree.Comparison(op, eInputProgramAddressBus, value, eInputParamAddress);
}

// One tree and what its conversion must give. The tree comes from a function because its nodes
// belong to the builder of the running test, which has to outlive the conversion; a null result
// stands for no tree at all. The entities are the texts of Describe in list order, and the result
// is what ConvertJobTree returns, which can be nonzero with entities already in the list.
struct ConversionCase {
    const char* what;
    std::function<JobTreeNode*(JobTreeBuilder&)> tree;
    int result;
    std::vector<std::string> entities;
};

// Trees number their states from one and entities from zero, so State(1) is expected as "s0". An
// entity outside any state has "s-1".
const ConversionCase kConversionCases[] = {
    {"no tree", [](JobTreeBuilder&) { return nullptr; }, 0, {}},
    {"a root with only an action chain, in the state of its first node",
     [](JobTreeBuilder& tree) {
         JobTreeNode& root = tree.Root();
         root.right = &tree.Action(eActionHaltCPU, {5});
         // The chain hangs on the root without a state node, so the number of its first action
         // gives the state: 2 becomes "s1". Chains whose first node has no number are expected in
         // "s-1".
         root.right->number = 2;
         return &root;
     },
     0,
     {"s1 j7 [0x10015@5] always"}},
    {"an IF without a condition gives no entity, its actions and counting included",
     [](JobTreeBuilder& tree) {
         JobTreeNode& root = tree.Root();
         // Both actions would show if they were converted: the halt as an action, the
         // InitializeCounter also as a second entity that counts.
         root.left = &tree.If(nullptr, &tree.Actions({&tree.Action(eActionHaltCPU, {5}), &CountingInitialize(tree, 1)}));
         // This IF does have a condition, yet hanging behind the one without a condition it gives
         // no entity either.
         root.left->sub = &tree.StateIf(&Address(tree));
         return &root;
     },
     0,
     {}},
    {"a state without an IF is a placeholder",
     [](JobTreeBuilder& tree) {
         JobTreeNode& root = tree.Root();
         // The placeholder keeps the state's position in the list. It has no job and no actions,
         // and its condition holds an operator without a name and a value of all ones.
         root.sub = &tree.State(1);
         return &root;
     },
     0,
     {"s0 j-1 [] 0?0xffffffffffffffff"}},
    {"a state's condition is ANDed, the IF after it is in no state",
     [](JobTreeBuilder& tree) {
         JobTreeNode& first = tree.StateIf(&Address(tree), &tree.Action(eActionHaltCPU, {3}));
         // The second IF follows the first through sub and is not the state's own first node. It
         // therefore gets "s-1", and its comparison stays bare instead of being wrapped in an AND.
         first.sub = &tree.StateIf(&tree.Comparison(eOperatorGreater, eInputWriteAddressBus, 0x100),
                                   &tree.Action(eActionStartTrace, {2}));
         JobTreeNode& root = tree.Root();
         root.sub = &tree.State(1, &first);
         return &root;
     },
     0,
     {"s0 j7 [0x10015@3] AND(1==0x8000)", "s-1 j7 [0x10002@2] 6>0x100"}},
    {"the root's IF, then an IF, then the states in order",
     [](JobTreeBuilder& tree) {
         JobTreeNode& root = tree.Root();
         // The IF at the root's left comes out first, then the chain at its sub in the order of
         // the links: the IF with 0x20, then states 1 and 2.
         root.left = &tree.If(&Address(tree, eOperatorEqual, 0x10));
         root.sub = &tree.If(&Address(tree, eOperatorEqual, 0x20));
         root.sub->sub = &tree.States({&tree.State(1), &tree.State(2, &tree.StateIf(&Address(tree)))});
         return &root;
     },
     0,
     {"s-1 j7 [] 1==0x10", "s-1 j7 [] 1==0x20", "s0 j-1 [] 0?0xffffffffffffffff", "s1 j7 [] AND(1==0x8000)"}},
    {"a state whose first node is no IF of a state stops the conversion, the entities before kept",
     [](JobTreeBuilder& tree) {
         JobTreeNode& root = tree.Root();
         // State 2 starts with a plain If where a StateIf is needed. State 3 would have given a
         // placeholder in "s2"; that it is missing shows that the conversion ended at state 2.
         root.sub = &tree.States({&tree.State(1, &tree.StateIf(&Address(tree))), &tree.State(2, &tree.If(&Address(tree))),
                                  &tree.State(3)});
         return &root;
     },
     7,
     {"s0 j7 [] AND(1==0x8000)"}},
    {"one GoToState to the first state per entity; one to another state has its next and target state",
     [](JobTreeBuilder& tree) {
         JobTreeNode& toFirst = tree.Action(eActionGoToState, {1});
         JobTreeNode& toFirstAgain = tree.Action(eActionGoToState, {1});
         JobTreeNode& toThird = tree.Action(eActionGoToState, {1});
         // Two jumps go to state 1 and collapse into the single 0x10038. The jump to state 3 stays
         // an ordinary GoToState with next 2 and target 3.
         toFirst.number = 1;
         toFirstAgain.number = 1;
         toThird.number = 3;
         JobTreeNode& root = tree.Root();
         root.sub =
             &tree.State(2, &tree.StateIf(&Address(tree), &tree.Actions({&toFirst, &toFirstAgain, &toThird})));
         return &root;
     },
     0,
     {"s1 j7 [0x10038@1, 0x10001@1 next 2 to 3] AND(1==0x8000)"}},
    {"of the codes 64, 66 and 69 a node keeps the first, and none of its actions after the second",
     [](JobTreeBuilder& tree) {
         JobTreeNode& root = tree.Root();
         root.right = &tree.Actions(
             {&tree.Action(eActionStartTrace, {64, 5, 69, 7}), &tree.Action(eActionEndTrace, {66, 8})});
         return &root;
     },
     0,
     {"s-1 j7 [0x10002@64, 0x10002@5, 0x10003@66, 0x10003@8] always"}},
    {"a node without codes makes one action; a count past the record reads its 66 codes",
     [](JobTreeBuilder& tree) {
         JobTreeNode& many = tree.Action(eActionHaltCPU, {});
         // All the codes are made equal so that those read form one run, whose length shows how
         // many were taken: 66, although the count says 70. The node without codes still gives one
         // action, with code 0.
         std::fill(std::begin(many.targetCodes), std::end(many.targetCodes), 9);
         many.targetCodeCount = 70;
         JobTreeNode& root = tree.Root();
         root.right = &tree.Actions({&tree.Action(eActionStartTrace, {}), &many});
         return &root;
     },
     0,
     {"s-1 j7 [0x10002@0, 0x10015@9*66] always"}},
    {"an InitializeCounter driven by an input splits off the entity that counts it",
     [](JobTreeBuilder& tree) {
         JobTreeNode& root = tree.Root();
         // One node gives two entities. The first has the action and no condition; the second
         // holds an IncrementCounter, 0x10017, on the condition that input 5 equals 1. Both are in
         // "s1", since the node's number 2 serves the chain and the counting alike.
         root.right = &CountingInitialize(tree, 2);
         return &root;
     },
     0,
     {"s1 j7 [0x1001a@4] always", "s1 j7 [0x10017@0] 5==0x1 input 5"}},
    {"in an IF the InitializeCounter keeps the IF's condition, the later actions count",
     [](JobTreeBuilder& tree) {
         JobTreeNode& initialize = CountingInitialize(tree, 2);
         initialize.counterWidth = 64;
         JobTreeNode& root = tree.Root();
         root.sub = &tree.State(
             1, &tree.StateIf(&Address(tree), &tree.Actions({&initialize, &tree.Action(eActionHaltCPU, {3})})));
         // The initialising entity stays in the state of the IF, "s0", while the counting one goes
         // to the state named by the node's number, "s1". The halt comes after the
         // InitializeCounter in the chain and so moves to the counting entity.
         return &root;
     },
     0,
     {"s0 j7 [0x10035@4] AND(1==0x8000)", "s1 j7 [0x10017@0, 0x10015@3] 5==0x1 input 5"}},
    {"an InitializeCounter of no input counts without one; of input 0 it does not count",
     [](JobTreeBuilder& tree) {
         JobTreeNode& none = CountingInitialize(tree, 1, 0xFFFFFFFF);
         JobTreeNode& root = tree.Root();
         // The node of input 0 comes first and splits nothing off, so both InitializeCounter
         // actions gather in one entity, shown as "*2". The node with 0xFFFFFFFF then splits off a
         // counting entity whose condition has that input code but no input set.
         root.right = &tree.Actions({&CountingInitialize(tree, 1, 0), &none});
         return &root;
     },
     0,
     {"s0 j7 [0x1001a@4*2] always", "s0 j7 [0x10017@0] 4294967295==0x1"}},
    {"a RANGE as the IF's condition stays one node, also ANDed in a state",
     [](JobTreeBuilder& tree) {
         JobTreeNode& root = tree.Root();
         root.left = &tree.If(&tree.Range(eInputProgramAddressBus, 0x100, 0x1FF, eInputParamAddress));
         root.sub = &tree.State(
             1, &tree.StateIf(&tree.Range(eInputProgramAddressBus, 0x100, 0x1FF, eInputParamAddress)));
         // The AND here is the one the state adds around its condition. It does not break the
         // RANGE up, unlike an AND that comes from the tree.
         return &root;
     },
     0,
     {"s-1 j7 [] 1RANGE0x100..0x1ff", "s0 j7 [] AND(1RANGE0x100..0x1ff)"}},
    {"a RANGE under an AND is the pair of >= and <=; the AND in a state is not ANDed again",
     [](JobTreeBuilder& tree) {
         // Each call builds new nodes, so the plain IF and the state's IF do not share a subtree.
         const auto condition = [&tree] {
             return &tree.And(&tree.Range(eInputProgramAddressBus, 0x100, 0x1FF, eInputParamAddress),
                              &tree.Comparison(eOperatorEqual, eInputBranches, 1));
         };
         JobTreeNode& root = tree.Root();
         root.left = &tree.If(condition());
         root.sub = &tree.State(1, &tree.StateIf(condition()));
         // Both entities are expected with the same condition: the top node is already an AND, so
         // the state adds none around it.
         return &root;
     },
     0,
     {"s-1 j7 [] AND(AND~(1>=0x100, 1<=0x1ff mask 0x0), 12==0x1)",
      "s0 j7 [] AND(AND~(1>=0x100, 1<=0x1ff mask 0x0), 12==0x1)"}},
    {"in a data pair a RANGE merges and the comparisons carry the data byte; an address and its data are no pair",
     [](JobTreeBuilder& tree) {
         JobTreeNode& root = tree.Root();
         root.left = &tree.If(&tree.And(&tree.Range(eInputWriteDataBus, 0x10, 0x20, eInputParamData),
                                        &tree.Comparison(eOperatorEqual, eInputDataDataBus, 0x2041)));
         root.left->sub = &tree.If(&tree.And(&Address(tree, eOperatorEqual, 0x2000),
                                             &tree.Comparison(eOperatorEqual, eInputWriteDataBus, 0x41, eInputParamData)));
         return &root;
     },
     0,
     {"s-1 j7 [] AND(7>=0x10 byte 0x41, 7<=0x20 byte 0x41 mask 0x0, 11==0x2041 byte 0x41)",
      "s-1 j7 [] AND(1==0x2000, 7==0x41)"}},
    {"NOT negates its operand; a state ANDs a negated comparison and an OR, not a negated AND",
     [](JobTreeBuilder& tree) {
         JobTreeNode& root = tree.Root();
         // Negating a comparison changes its operator and adds no node: "<" becomes "!<".
         root.left = &tree.If(&tree.Not(&Address(tree, eOperatorLess, 0x10)));
         root.sub = &tree.States(
             {&tree.State(1, &tree.StateIf(&tree.Not(&Address(tree, eOperatorRange, 0x10)))),
              &tree.State(2, &tree.StateIf(&tree.Or(&Address(tree), &Address(tree, eOperatorGreaterOrEqual)))),
              &tree.State(3, &tree.StateIf(&tree.Not(&tree.And(&Address(tree), &Address(tree, eOperatorLessOrEqual)))))});
         return &root;
     },
     0,
     {"s-1 j7 [] 1!<0x10", "s0 j7 [] AND(!AND~(1>=0x10, 1<=0x0 mask 0x0))", "s1 j7 [] AND(OR(1==0x8000, 1>=0x8000))",
      "s2 j7 [] !AND(1==0x8000, 1<=0x8000)"}},
    {"an AND of an AND and a comparison is one AND of three",
     [](JobTreeBuilder& tree) {
         JobTreeNode& root = tree.Root();
         // The inner AND is dissolved into the outer one, and the operands keep their order from
         // left to right.
         root.left = &tree.If(&tree.And(&tree.And(&Address(tree, eOperatorEqual, 1), &Address(tree, eOperatorEqual, 2)),
                                        &Address(tree, eOperatorEqual, 3)));
         return &root;
     },
     0,
     {"s-1 j7 [] AND(1==0x1, 1==0x2, 1==0x3)"}},
    {"a counter or timer value names its counter, but not as a RANGE of its own",
     [](JobTreeBuilder& tree) {
         JobTreeNode& counter = tree.Comparison(eOperatorEqual, eInputProgramAddressBus, 100, eInputParamCounterValue);
         // The comparison prints "of counter 2" from this id. The timer RANGE below also has an
         // id, 3, but as an undivided RANGE it is expected without a counter.
         counter.targetId = 2;
         JobTreeNode& timer = tree.Range(eInputProgramAddressBus, 0, 0x10, eInputParamTimerValue);
         timer.targetId = 3;
         JobTreeNode& root = tree.Root();
         root.left = &tree.If(&counter);
         root.left->sub = &tree.If(&timer);
         return &root;
     },
     0,
     {"s-1 j7 [] 1==0x64 of counter 2", "s-1 j7 [] 1RANGE0x0..0x10"}},
};

TEST(JobTreeConversion, TreesBecomeEntities)
{
    for (const ConversionCase& c : kConversionCases) {
        SCOPED_TRACE(c.what);
        // Every case gets its own builder and system, so no nodes, entities or settings carry over
        // from the case before. The builder owns the nodes and must live until the conversion is
        // done.
        JobTreeBuilder tree;
        const JobTreeNode* root = c.tree(tree);
        LumenArmTesting::SystemWithoutCpu bare;
    CCombinedAnalysisModule& system = bare.system;
        EntityList entities;
        EXPECT_EQ(system.ConvertJobTree(root, entities, kJob), c.result);
        EXPECT_EQ(system.jobNumber, kJob);
        std::vector<std::string> described;
        for (const auto& entity : entities) {
            // The text is taken before the checks below, and Describe prints "none" for a missing
            // condition, so this order needs no null check first.
            described.push_back(Describe(*entity));
            // The next lines follow the pointer. A failure here leaves the whole test, so the
            // remaining cases do not run.
            ASSERT_NE(entity->condition, nullptr);
            EXPECT_EQ(entity->condition->parent, nullptr);
            ExpectLinkedToTheJob(*entity->condition);
        }
        // The order is part of the expectation, as is the number of entities.
        EXPECT_THAT(described, ElementsAreArray(c.entities));
    }
}

// This covers the fields that Describe leaves out of its text, each with a different value where a
// mix-up would otherwise go unseen.
TEST(JobTreeConversion, ActionsCarryTheirNodesFieldsAndTheSystemsTestMode)
{
    JobTreeBuilder tree;
    JobTreeNode& initialize = CountingInitialize(tree, 3);
    // The node's input code arrives in the action as pinIndex.
    initialize.inputCode = 2;
    // The action keeps the low 32 bits only: 0x1122334455667788 becomes 0x55667788.
    initialize.value = 0x1122334455667788ull;
    initialize.option = 9;
    // One more than 32 bits can hold, so a reload value that was narrowed on the way would arrive
    // as 0.
    initialize.reloadValue = 0x100000000ull;
    initialize.initialValue = 1000;
    initialize.param = 6;
    initialize.counterWidth = 16;
    JobTreeNode& root = tree.Root();
    root.right = &initialize;

    LumenArmTesting::SystemWithoutCpu bare;
    CCombinedAnalysisModule& system = bare.system;
    // This has to be set before the conversion, because the actions take the mode over while they
    // are made.
    system.testMode = true;
    EntityList entities;
    ASSERT_EQ(system.ConvertJobTree(&root, entities, kJob), 0);
    // The checks below index both entities, so a wrong count must end the test here.
    ASSERT_EQ(entities.size(), 2u);

    const CEntityAction& action = entities[0]->actions.front();
    EXPECT_EQ(action.eventCode, 5u);
    EXPECT_EQ(action.pinIndex, 2u);
    EXPECT_EQ(action.value32, 0x55667788u);
    EXPECT_EQ(action.option, 9u);
    EXPECT_EQ(action.reloadValue, 0x100000000ull);
    EXPECT_EQ(action.initialValue, 1000u);
    EXPECT_EQ(action.targetId, 2);
    EXPECT_EQ(action.param, 6u);
    EXPECT_EQ(action.counterWidth, 16u);
    EXPECT_EQ(action.jobNumber, kJob);
    EXPECT_TRUE(action.testMode);
    // Converting does not allocate anything; the mark is for the resources to set later.
    EXPECT_FALSE(action.taken);

    // The counting entity increments the initialised counter on its input.
    const CARMEntity& counting = *entities[1];
    // The node's number 3, counted from zero.
    EXPECT_EQ(counting.stateNumber, 2);
    const CEntityAction& increment = counting.actions.front();
    EXPECT_EQ(increment.kind, LumenArm::kActionKindIncrementCounter);
    EXPECT_EQ(increment.targetId, 2);
    EXPECT_EQ(increment.counterWidth, 16u);
    EXPECT_EQ(increment.jobNumber, kJob);
    EXPECT_TRUE(increment.testMode);
    const CIfCondition& condition = *counting.condition;
    // Marks a condition that the conversion made up itself. The initialising entity's condition is
    // made without the mark, as the last check shows.
    EXPECT_TRUE(condition.synthesised);
    EXPECT_EQ(condition.counterWidth, 16u);
    EXPECT_EQ(condition.counterTarget, 2u);
    EXPECT_FALSE(entities[0]->condition->synthesised);
}

}  // namespace
