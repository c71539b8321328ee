/*
 * Flattens a trigger expression into one line of text, passing each of the four inputs through one
 * helper.
 */
#include "evx_testing/expression_text.h"

#include <cstdio>

namespace evx_testing {

namespace {

std::string input(std::uint8_t uses, std::uint32_t select)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", select);
    // An undriven input reads "-" whatever its select holds, so a leftover select never shows.
    return uses != 0 ? text : "-";
}

}  // namespace

std::string describe(const evx_common::trigger_expression& expression)
{
    // The longest values, two 11-character integers and two 8-digit words, still fit.
    char head[80];
    std::snprintf(head, sizeof head, "kind=%d event=%d table=0x%04x state=0x%x ", expression.kind, expression.event,
                  expression.truth_table, expression.state_qualifier);
    return head + ("A=" + input(expression.uses_a, expression.select_a)) +
           " B=" + input(expression.uses_b, expression.select_b) +
           " C=" + input(expression.uses_c, expression.select_c) +
           " D=" + input(expression.uses_d, expression.select_d) + " op=" + std::to_string(expression.operation);
}

}  // namespace evx_testing
