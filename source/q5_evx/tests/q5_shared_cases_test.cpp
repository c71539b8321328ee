// The cases written once for both builds, run on the DSP core's unit.
#include "evx_testing/comparator_cases.h"
#include "evx_testing/counter_cases.h"
#include "evx_testing/generator_cases.h"
#include "evx_testing/input_map_cases.h"
#include "evx_testing/register_access_cases.h"
#include "evx_testing/state_machine_cases.h"
#include "evx_testing/system_cases.h"
#include "evx_testing/trigger_builder_cases.h"
#include "q5_unit.h"

namespace evx_testing {

// Each line runs all cases registered for one suite with q5_unit as their type, and a suite
// without a line here does not run on this unit. The macro uses the suite's name unqualified, so
// the lines stand in the namespace of the suites. Q5 becomes part of the test names and must
// differ from other prefixes in the same binary.
INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxRegisterAccess, q5_evx::q5_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxCounter, q5_evx::q5_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxComparator, q5_evx::q5_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxStateMachine, q5_evx::q5_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxGenerator, q5_evx::q5_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxTriggerBuilder, q5_evx::q5_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxTriggerBlockInputs, q5_evx::q5_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxTriggerExpression, q5_evx::q5_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxSystem, q5_evx::q5_unit);
INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxSystemList, q5_evx::q5_unit);

}  // namespace evx_testing
