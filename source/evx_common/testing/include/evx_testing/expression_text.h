// A trigger expression in one line, for test expectations that show every
// field at a glance:
//     "kind=1 event=3 table=0xaaaa state=0x0 A=0x8 B=- C=- D=- op=0"
// An input that is not driven shows "-", a driven one its select value.
#pragma once

#include <string>

#include "evx_common/trigger_expression.h"

namespace evx_testing {

std::string describe(const evx_common::trigger_expression& expression);

}  // namespace evx_testing
