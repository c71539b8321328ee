// Descriptors, their chains and the pool that owns them, over a stand-in
// resource type.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "evx_common/config_descriptor.h"
#include "evx_common/descriptor_pool.h"

namespace evx_common {
namespace {

struct resource {};
using descriptor = internal_config_descriptor<resource>;
using pool = descriptor_pool<descriptor>;

TEST(ConfigDescriptor, StartsUnnumberedWithAnEmptyExpression)
{
    const descriptor fresh;
    EXPECT_EQ(fresh.id, 0);
    EXPECT_EQ(fresh.job, -1);
    EXPECT_EQ(fresh.state, descriptor_new);
    EXPECT_EQ(fresh.expression.kind, expression_empty);
    EXPECT_EQ(fresh.resource, nullptr);
    EXPECT_EQ(fresh.next, nullptr);
}

TEST(ConfigDescriptor, ACopyHasItsOwnExpressionAndKeepsTheChain)
{
    resource owner;
    descriptor tail;
    descriptor original;
    original.resource = &owner;
    original.func_cntl = 0x2800;
    original.expression.truth_table = 0xAAAA;
    original.next = &tail;

    descriptor copy = original;
    copy.expression.truth_table = 0x5555;

    EXPECT_EQ(original.expression.truth_table, 0xAAAAu);
    EXPECT_EQ(copy.resource, &owner);
    EXPECT_EQ(copy.func_cntl, 0x2800u);
    EXPECT_EQ(copy.next, &tail);
}

TEST(ConfigDescriptor, ChainOperationsReachEveryMember)
{
    resource first, second, absent;
    descriptor head, middle, last;
    head.resource = &first;
    last.resource = &second;
    ASSERT_TRUE(head.append(&middle));
    ASSERT_TRUE(head.append(&last));
    EXPECT_EQ(head.next, &middle);
    EXPECT_EQ(middle.next, &last);

    head.set_job(5);
    EXPECT_EQ(head.job, 5);
    EXPECT_EQ(middle.job, 5);
    EXPECT_EQ(last.job, 5);

    EXPECT_EQ(head.member_of(&second), &last);
    EXPECT_TRUE(head.holds_resource(&first));
    EXPECT_FALSE(middle.holds_resource(&first)) << "only members from middle on";
    EXPECT_FALSE(head.holds_resource(&absent));
}

// A descriptor already in the chain, or a chain that shares a member with
// it, would close the chain into a loop.
TEST(ConfigDescriptor, AppendRefusesWhatWouldLoop)
{
    descriptor head, member, other;
    ASSERT_TRUE(head.append(&member));
    other.next = &member;

    EXPECT_FALSE(head.append(&head));
    EXPECT_FALSE(head.append(&member));
    EXPECT_FALSE(head.append(&other));
    EXPECT_FALSE(head.append(nullptr));
    EXPECT_EQ(member.next, nullptr);
}

TEST(DescriptorPool, FreesWhatNoListedChainReaches)
{
    pool descriptors;
    descriptor* listed = descriptors.make();
    descriptor* joined = descriptors.make();  // another head's chain links it itself
    descriptor* shared = descriptors.copy(*listed);
    descriptor* unreached = descriptors.copy(*listed);
    descriptor* dropped = descriptors.make();  // left the list
    ASSERT_TRUE(listed->append(joined));
    ASSERT_TRUE(joined->append(shared));
    dropped->next = shared;  // a chain that shares the tail
    unreached->expression.truth_table = 0x1;
    ASSERT_EQ(descriptors.size(), 5u);

    const std::vector<descriptor*> heads{listed, nullptr};
    EXPECT_EQ(descriptors.collect(heads), 2u);
    EXPECT_EQ(descriptors.size(), 3u);
    EXPECT_EQ(listed->next, joined);
    EXPECT_EQ(joined->next, shared);

    EXPECT_EQ(descriptors.collect(std::vector<descriptor*>{}), 3u);
    EXPECT_EQ(descriptors.size(), 0u);
}

}  // namespace
}  // namespace evx_common
