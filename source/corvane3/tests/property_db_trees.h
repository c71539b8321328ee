// Job trees of the cell target tests (soc_testing/property_db_trees.h) and
// the test property databases of tests/data that hold them.
#pragma once

#include "soc_testing/property_db_trees.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

using SocTesting::PropertyDbTrees;

// The Arm core jobs' trees.
inline constexpr const char* kArmCoreJobTrees = "EVXT_arm_core_jobs_test.xml";
// The system-trace masters' trees.
inline constexpr const char* kSystemTraceMasterTrees = "EVXT_system_trace_masters_test.xml";

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
