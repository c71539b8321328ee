// The cases written once for both builds, run on the vector-DSP core's unit.
#include "evx_testing/comparator_cases.h"
#include "evx_testing/counter_cases.h"
#include "evx_testing/generator_cases.h"
#include "evx_testing/input_map_cases.h"
#include "evx_testing/register_access_cases.h"
#include "evx_testing/state_machine_cases.h"
#include "evx_testing/system_cases.h"
#include "evx_testing/trigger_builder_cases.h"
#include "q9_unit.h"

namespace evx_testing {

// Instantiates the type-parameterized suites from the included headers with q9_unit, so that each
// shared case runs on this unit under the prefix Q9; the lines stand in evx_testing because the
// macro looks up a suite's generated names in the enclosing namespace, and a suite without a line
// here would not run for this unit.
INSTANTIATE_TYPED_TEST_SUITE_P(Q9, EvxRegisterAccess, q9_evx::q9_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q9, EvxCounter, q9_evx::q9_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q9, EvxComparator, q9_evx::q9_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q9, EvxStateMachine, q9_evx::q9_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q9, EvxGenerator, q9_evx::q9_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q9, EvxTriggerBuilder, q9_evx::q9_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q9, EvxTriggerBlockInputs, q9_evx::q9_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q9, EvxTriggerExpression, q9_evx::q9_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q9, EvxSystem, q9_evx::q9_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q9, EvxSystemList, q9_evx::q9_unit);

}  // namespace evx_testing
