// Events moved between the DSP core's trigger-builder inputs A and B (where
// events land: evx_testing/input_map_cases.h).
#include <gtest/gtest.h>

#include "evx_testing/expression_text.h"
#include "trigger_expression.h"

namespace q5_evx {
namespace {

using evx_testing::describe;

TEST(Q5TriggerExpression, EventsMoveBetweenAAndB)
{
    trigger_expression expression;
    evx_common::set_event(expression, 1, 3, tb_inputs);
    ASSERT_TRUE(evx_common::move_a_to_b(expression, tb_inputs));
    EXPECT_EQ(describe(expression), "kind=1 event=3 table=0xcccc state=0x0 A=- B=0x8 C=- D=- op=0");
    ASSERT_TRUE(evx_common::move_b_to_a(expression, tb_inputs));
    EXPECT_EQ(describe(expression), "kind=1 event=3 table=0xaaaa state=0x0 A=0x8 B=- C=- D=- op=0");

    // NOT A becomes NOT B, and back.
    expression.truth_table = 0x5555;
    ASSERT_TRUE(evx_common::move_a_to_b(expression, tb_inputs));
    EXPECT_EQ(expression.truth_table, 0x3333u);
    ASSERT_TRUE(evx_common::move_b_to_a(expression, tb_inputs));
    EXPECT_EQ(expression.truth_table, 0x5555u);
}

}  // namespace
}  // namespace q5_evx
