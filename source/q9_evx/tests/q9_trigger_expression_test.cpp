// Events moved between the vector-DSP core's trigger-builder inputs A and B,
// whose event generators differ (where events land:
// evx_testing/input_map_cases.h).
#include <gtest/gtest.h>

#include <string>

#include "evx_testing/expression_text.h"
#include "trigger_expression.h"

namespace q9_evx {
namespace {

using evx_testing::describe;

TEST(Q9TriggerExpression, OnlyEventsOnBothInputsMove)
{
    // Comparator 0 and event generator 0 reach A and B alike.
    trigger_expression expression;
    evx_common::set_event(expression, 1, 0, tb_inputs);
    expression.select_a = 0x1001;
    ASSERT_TRUE(evx_common::move_a_to_b(expression, tb_inputs));
    EXPECT_EQ(describe(expression), "kind=1 event=0 table=0xcccc state=0x0 A=- B=0x1001 C=- D=- op=0");
    ASSERT_TRUE(evx_common::move_b_to_a(expression, tb_inputs));
    EXPECT_EQ(describe(expression), "kind=1 event=0 table=0xaaaa state=0x0 A=0x1001 B=- C=- D=- op=0");

    // Event generator 1 has no place on B.
    expression.select_a = 0x2001;
    const std::string before = describe(expression);
    EXPECT_FALSE(evx_common::move_a_to_b(expression, tb_inputs));
    EXPECT_EQ(describe(expression), before);
}

}  // namespace
}  // namespace q9_evx
