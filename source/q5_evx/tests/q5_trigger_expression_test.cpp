// Events placed on the DSP core's trigger-builder inputs and moved between
// inputs A and B.
#include <gtest/gtest.h>

#include <cstdint>

#include "evx_testing/expression_text.h"
#include "trigger_expression.h"

namespace q5_evx {
namespace {

using evx_testing::describe;

TEST(Q5TriggerExpression, EachEventLandsOnItsInput)
{
    struct Case {
        std::int32_t kind;
        std::int32_t event;
        const char* expected;
    };
    const Case cases[] = {
        {1, 0, "kind=1 event=0 table=0xaaaa state=0x0 A=0x1 B=- C=- D=- op=0"},
        {1, 3, "kind=1 event=3 table=0xaaaa state=0x0 A=0x8 B=- C=- D=- op=0"},
        {2, 4, "kind=2 event=4 table=0xaaaa state=0x0 A=0x4000 B=- C=- D=- op=0"},
        {3, 0, "kind=3 event=0 table=0xf0f0 state=0x0 A=- B=- C=0x0 D=- op=0"},
        {3, 1, "kind=3 event=1 table=0xf0f0 state=0x0 A=- B=- C=0x1 D=- op=0"},
        {3, 2, "kind=3 event=2 table=0x0000 state=0x0 A=- B=- C=- D=- op=0"},  // no input
        {5, 0, "kind=5 event=0 table=0xf0f0 state=0x0 A=- B=- C=0x3 D=- op=0"},
        {4, 2, "kind=4 event=2 table=0xff00 state=0x0 A=- B=- C=- D=0x2 op=0"},
    };
    for (const Case& each : cases) {
        trigger_expression expression;
        evx_common::set_event(expression, each.kind, each.event, tb_inputs);
        EXPECT_EQ(describe(expression), each.expected);
    }
}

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
