// The job trees of the framework's tests are those both job managers' tests
// build (operation_shared_testing/job_trees.h).
#pragma once

#include "operation_shared_testing/job_trees.h"

namespace EvxFrameworkTesting {

using namespace OperationSharedTesting;

}  // namespace EvxFrameworkTesting
