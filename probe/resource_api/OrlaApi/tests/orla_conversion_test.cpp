// The accelerator's job model: host job trees of HostTesting::JobTreeBuilder
// converted into trees, each written in one line (actions, condition
// shape), and the satisfaction rules; no object outlives its trees.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host_testing/job_tree_builder.h"
#include "orla_system.h"
#include "orla_test_support.h"
#include "orla_trees.h"

namespace {

using HostTesting::JobTreeBuilder;
using Orla::Held;
using Orla::node;
using Orla::OrlaSystem;
using Orla::TreeList;
using OrlaTesting::Describe;
using ::testing::ElementsAreArray;

constexpr int kJob = 7;

JobTreeNode& Masked(JobTreeNode& comparison, uint64_t mask)
{
    comparison.hasMask = 1;
    comparison.mask = mask;
    return comparison;
}

JobTreeNode& Sized(JobTreeNode& comparison, uint32_t dataSize)
{
    comparison.dataSize = dataSize;
    return comparison;
}

JobTreeNode& DrivenBy(JobTreeNode& initializeCounter, uint32_t eventCode)
{
    initializeCounter.eventCode = eventCode;
    return initializeCounter;
}

TEST(OrlaConversion, HostJobTreesBecomeTreesOfActionsAndConditions)
{
    struct Case {
        const char* name;
        std::function<JobTreeNode&(JobTreeBuilder&)> build;
        std::vector<std::string> trees;
    };
    const auto programAddress = [](JobTreeBuilder& b, uint64_t address) -> JobTreeNode& {
        return b.Comparison(eOperatorEqual, eInputProgramAddressBus, address, eInputParamAddress);
    };
    const auto halt = [](JobTreeBuilder& b) -> JobTreeNode& { return b.Action(eActionHaltCPU, {}); };
    const Case cases[] = {
        {"a masked program address with HaltCPU",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             JobTreeNode& root = b.Root();
             root.sub = &b.If(&Masked(programAddress(b, 0x1000), 0xFFFFFFFC), &halt(b));
             return root;
         },
         {"[21] 1==0x1000&0xfffffffc"}},
        {"IF, ELSE-IF, ELSE-IF from the root's own IF",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             JobTreeNode& root = b.Root();
             JobTreeNode& second = b.StateIf(&programAddress(b, 0x20), &b.Action(eActionDrivePin0, {}));
             second.sub = &b.StateIf(&programAddress(b, 0x30), &halt(b));
             root.left = &b.If(&programAddress(b, 0x10), &halt(b));
             root.left->sub = &second;
             return root;
         },
         {"[21] 1==0x10", "[22] 1==0x20", "[21] 1==0x30"}},
        {"an IF without condition, and its ELSE-IF",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             JobTreeNode& root = b.Root();
             root.sub = &b.If(nullptr, &halt(b));
             root.sub->sub = &b.StateIf(&programAddress(b, 0x40), &halt(b));
             return root;
         },
         {"[21] 1==0x40"}},
        {"A AND (B AND C): one AND of three",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             JobTreeNode& root = b.Root();
             root.sub = &b.If(&b.And(&programAddress(b, 0x10),
                                     &b.And(&programAddress(b, 0x20),
                                            &b.Comparison(eOperatorEqual, eInputReadAddressBus, 0x30))),
                              &halt(b));
             return root;
         },
         {"[21] AND(1==0x10,1==0x20,8==0x30)"}},
        {"A AND (B OR C)",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             JobTreeNode& root = b.Root();
             root.sub = &b.If(&b.And(&programAddress(b, 0x10),
                                     &b.Or(&b.Comparison(eOperatorEqual, eInputReadAddressBus, 0x20),
                                           &Sized(b.Comparison(eOperatorEqual, eInputWriteAddressBus, 0x30), 32))),
                              &halt(b));
             return root;
         },
         {"[21] AND(1==0x10,OR(8==0x20,6==0x30:32))"}},
        {"RANGE, < and NOT convert to nodes without leaves",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             JobTreeNode& root = b.Root();
             root.left = &b.If(&b.Range(eInputProgramAddressBus, 0x100, 0x200), &halt(b));
             root.left->sub = &b.StateIf(&b.Comparison(eOperatorLess, eInputProgramAddressBus, 0x300), &halt(b));
             root.left->sub->sub = &b.StateIf(&b.Not(&programAddress(b, 0x400)), &halt(b));
             return root;
         },
         {"[21] RANGE()", "[21] <()", "[21] NOT()"}},
        {"an InitializeCounter driven by an event, then another action",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             JobTreeNode& root = b.Root();
             root.sub = &b.If(&programAddress(b, 0x1000),
                              &b.Actions({&DrivenBy(b.Action(eActionInitializeCounter, {}), eInputET0), &halt(b)}));
             return root;
         },
         {"[26] -", "[23] 57==0x1", "[21] 1==0x1000"}},
        {"the last action an InitializeCounter: the IF's condition replaces the event's",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             JobTreeNode& root = b.Root();
             root.sub = &b.If(&programAddress(b, 0x1000),
                              &b.Actions({&halt(b), &DrivenBy(b.Action(eActionInitializeCounter, {}), eInputET1)}));
             return root;
         },
         {"[21,26] -", "[23] 1==0x1000"}},
        {"the root's action chain",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             JobTreeNode& root = b.Root();
             root.right = &b.Actions({&halt(b), &b.Action(eActionDrivePin0, {})});
             return root;
         },
         {"[21,22] -"}},
        {"a comparison with a counter's value",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             JobTreeNode& root = b.Root();
             root.sub = &b.If(&b.Comparison(eOperatorEqual, eInputProgramAddressBus, 5, eInputParamCounterValue),
                              &halt(b));
             return root;
         },
         {"[21] 152==0x5"}},
        {"the states' IF chains, in order",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             JobTreeNode& root = b.Root();
             JobTreeNode& first = b.StateIf(&programAddress(b, 0x10), &halt(b));
             first.sub = &b.StateIf(&programAddress(b, 0x20), &halt(b));
             root.sub = &b.States({&b.State(1, &first), &b.State(2),
                                   &b.State(3, &b.StateIf(&programAddress(b, 0x30), &halt(b)))});
             return root;
         },
         {"[21] 1==0x10", "[21] 1==0x20", "[21] 1==0x30"}},
        {"an IF, then the states after it",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             JobTreeNode& root = b.Root();
             root.sub = &b.If(&programAddress(b, 0x10), &halt(b));
             root.sub->sub = &b.State(1, &b.StateIf(&programAddress(b, 0x20), &halt(b)));
             return root;
         },
         {"[21] 1==0x10", "[21] 1==0x20"}},
        {"a node of an unknown kind is skipped",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             JobTreeNode& root = b.Root();
             root.sub = &b.If(&programAddress(b, 0x10), &halt(b));
             root.sub->kind = 5;
             return root;
         },
         {}},
    };
    OrlaSystem system(1, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobTreeBuilder builder;
        TreeList trees;
        ASSERT_FALSE(system.ConvertJobTree(kJob, &c.build(builder), trees));
        EXPECT_THAT(Describe(trees), ElementsAreArray(c.trees));
        for (const auto& converted : trees) {
            EXPECT_EQ(converted->job, kJob);
        }
        system.DeleteTrees(trees);
        EXPECT_EQ(Orla::LiveObjects(), 0);
    }
}

// Builds a node of the operator over the children, taking their references.
Held<node> Node(int op, bool matched, std::vector<Held<node>> children = {})
{
    Held<node> made(new node);
    made->op = op;
    made->matched = matched ? 1 : 0;
    for (Held<node>& child : children) {
        made->AddChild(child.Take());
    }
    return made;
}

std::vector<Held<node>> Two(Held<node> first, Held<node> second)
{
    std::vector<Held<node>> children;
    children.push_back(std::move(first));
    children.push_back(std::move(second));
    return children;
}

TEST(OrlaConversion, ANodeIsSatisfiedByItsChildrenAndItsMatchedFlag)
{
    struct Case {
        const char* name;
        std::function<Held<node>()> build;
        bool satisfied;
    };
    const Case cases[] = {
        {"a matched leaf", [] { return Node(eOperatorEqual, true); }, true},
        {"a leaf not matched", [] { return Node(eOperatorEqual, false); }, false},
        {"AND of two matched leaves",
         [] { return Node(eOperatorAnd, false, Two(Node(eOperatorEqual, true), Node(eOperatorEqual, true))); }, true},
        {"OR with one matched leaf of two",
         [] { return Node(eOperatorOr, false, Two(Node(eOperatorEqual, true), Node(eOperatorEqual, false))); }, false},
        {"OR of two matched leaves",
         [] { return Node(eOperatorOr, false, Two(Node(eOperatorEqual, true), Node(eOperatorEqual, true))); }, true},
        {"AND without children", [] { return Node(eOperatorAnd, false); }, true},
        {"RANGE, which no unit matches", [] { return Node(eOperatorRange, false); }, false},
        {"NOT over a matched leaf",
         [] {
             std::vector<Held<node>> child;
             child.push_back(Node(eOperatorEqual, true));
             return Node(eOperatorNot, false, std::move(child));
         },
         false},
        {"a matched node whose child is not satisfied",
         [] {
             std::vector<Held<node>> child;
             child.push_back(Node(eOperatorEqual, false));
             return Node(eOperatorLess, true, std::move(child));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const Held<node> condition = c.build();
            EXPECT_EQ(condition->IsSatisfied(), c.satisfied);
        }
        EXPECT_EQ(Orla::LiveObjects(), 0);
    }
}

TEST(OrlaConversion, ATreeIsSatisfiedWhenItsConditionIsAndEveryActionConsumed)
{
    {
        Orla::tree empty(kJob);
        EXPECT_TRUE(empty.IsSatisfied()) << "without condition and actions";

        Orla::tree placed(kJob);
        placed.AddAction(new Orla::action(kJob, eActionHaltCPU, -1));
        placed.AddAction(new Orla::action(kJob, eActionDrivePin0, eInputET0));
        placed.SetCondition(Node(eOperatorEqual, true).Take());
        EXPECT_FALSE(placed.IsSatisfied()) << "no action consumed";
        for (const Held<Orla::action>& action : Orla::CopiedActions(placed)) {
            action->consumed = 1;
        }
        EXPECT_TRUE(placed.IsSatisfied());
        const Held<node> condition(placed.GetCondition());
        condition->matched = 0;
        EXPECT_FALSE(placed.IsSatisfied()) << "the condition not covered";
        EXPECT_EQ(condition->refCount, 2) << "the tree's and the copy's";
    }
    EXPECT_EQ(Orla::LiveObjects(), 0);
}

}  // namespace
