// The job model's own operations: copies and clones of condition trees, and
// the allocation marks the resources set and clear.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "job_model.h"

namespace {

using LumenArm::CARMEntity;
using LumenArm::CEntityAction;
using LumenArm::CIfCondition;

// An AND of two comparisons, every node marked as a resource took it.
std::unique_ptr<CIfCondition> TakenConjunction()
{
    auto conjunction = std::make_unique<CIfCondition>();
    conjunction->op = LumenArm::kOperatorWordAnd;
    // The blocking jobs sit on the root only. A copy keeps them and a clone starts without them,
    // which is how the first test tells the two operations apart.
    conjunction->blockingJobs = {4};
    for (const uint64_t value : {0x100u, 0x200u}) {
        auto comparison = std::make_unique<CIfCondition>();
        comparison->op = LumenArm::kOperatorWordEqual;
        comparison->value = value;
        // The mask is set but hasMask is left alone, so a copy still answers false for hasMask
        // while a clone turns it on and keeps 0xFF00.
        comparison->mask = 0xFF00;
        comparison->taken = true;
        comparison->ownerUnit = 3;
        // No object lies behind this address. The tests only compare the list and count its
        // entries, so the pointer must not be followed.
        comparison->resources.push_back(reinterpret_cast<LumenArm::CARMAnalysisResource*>(0x10));
        // The move hands the node to the conjunction and leaves the local pointer empty, so each
        // round makes its own node.
        conjunction->AddChild(std::move(comparison));
    }
    conjunction->taken = true;
    conjunction->ownerUnit = 2;
    return conjunction;
}

TEST(JobModel, CopiesAndClonesOwnTheirChildren)
{
    const std::unique_ptr<CIfCondition> original = TakenConjunction();

    const CIfCondition copy(*original);
    ASSERT_EQ(copy.children.size(), 2u);
    EXPECT_NE(copy.children[0].get(), original->children[0].get()) << "each child copied, not shared";
    // The parent has to be the new root. A member-wise copy of the pointer would still lead to the
    // source tree and dangle once that is gone.
    EXPECT_EQ(copy.children[1]->parent, &copy);
    EXPECT_EQ(copy.children[1]->value, 0x200u);
    EXPECT_FALSE(copy.children[1]->hasMask);
    EXPECT_EQ(copy.blockingJobs, original->blockingJobs);

    const std::unique_ptr<CIfCondition> clone = original->Clone();
    ASSERT_EQ(clone->children.size(), 2u);
    EXPECT_EQ(clone->parent, nullptr);
    EXPECT_EQ(clone->children[0]->parent, clone.get());
    EXPECT_TRUE(clone->children[0]->hasMask) << "a clone's mask always applies";
    EXPECT_EQ(clone->children[0]->mask, 0xFF00u);
    EXPECT_EQ(clone->children[0]->resources, original->children[0]->resources);
    EXPECT_TRUE(clone->children[0]->taken);
    EXPECT_TRUE(clone->blockingJobs.empty()) << "the blocking jobs are the resources' finding";

    CIfCondition merged;
    // The result is the number of children added by this call. Nothing is filtered as a duplicate:
    // two calls add 2 and 2, so merged holds 4 and children[3] comes from the second call.
    EXPECT_EQ(merged.MergeChildren(*original), 2);
    EXPECT_EQ(merged.MergeChildren(*original), 2);
    ASSERT_EQ(merged.children.size(), 4u);
    EXPECT_EQ(merged.children[3]->parent, &merged);
    EXPECT_EQ(original->children.size(), 2u) << "the source keeps its children";
}

TEST(JobModel, AllocationMarksAreClearedThroughTheWholeTree)
{
    CARMEntity entity(5, 0);
    EXPECT_TRUE(entity.IsFullyAllocated()) << "nothing to allocate";
    entity.actions.emplace_back();
    EXPECT_FALSE(entity.IsFullyAllocated());
    // The reference stays valid through the test because no further action is added to the list;
    // an emplace_back could move the elements.
    CEntityAction& action = entity.actions.front();
    action.taken = true;
    action.resource = reinterpret_cast<LumenArm::CARMAnalysisResource*>(0x20);
    action.resourceValue = 6;
    EXPECT_TRUE(entity.IsFullyAllocated()) << "no condition";

    entity.condition = TakenConjunction();
    EXPECT_TRUE(entity.IsFullyAllocated());
    entity.condition->taken = false;
    EXPECT_FALSE(entity.IsFullyAllocated()) << "the root decides, whatever its children";
    entity.condition->taken = true;

    entity.ResetAllocation();
    EXPECT_FALSE(entity.IsFullyAllocated());
    EXPECT_FALSE(action.taken);
    EXPECT_EQ(action.resource, nullptr);
    EXPECT_EQ(action.resourceValue, 0);
    // The children are checked as well as the root, since IsFullyAllocated looks at the root's
    // mark and would not show a child left taken.
    for (const CIfCondition* node :
         {entity.condition.get(), entity.condition->children[0].get(), entity.condition->children[1].get()}) {
        EXPECT_FALSE(node->taken);
        EXPECT_EQ(node->ownerUnit, -1);
    }
    EXPECT_EQ(entity.condition->children[0]->resources.size(), 1u) << "the resources list stays";
}

}  // namespace
