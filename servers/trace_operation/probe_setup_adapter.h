// The capture operation server's use of the outside ProbeCaps4 library: one
// setup adapter, made, initialised, used and given back, the library loaded
// by name for the one use and released after it.
#pragma once

#include <functional>

#include "probe_caps4.h"

namespace TargetOperations {

// Loads ProbeCaps4, makes and initialises a setup adapter, hands it to use,
// then gives the adapter to DestroySetupAdapter (also when use throws) and
// releases the library. Each failure is an error record with the prefix
// ("<prefix>: Unable to find and load ProbeCaps4", "... Unable to find
// CreateSetupAdapter in ProbeCaps4", "... CreateSetupAdapter returned null in
// ProbeCaps4", "... Unable to initialize ProbeCaps4 : <reason>", "...
// exception using ProbeCaps4" when the adapter or use throws). Never throws;
// false when use was not called or did not end.
bool UseSetupAdapter(const char* logPrefix, const std::function<void(SetupAdapter& adapter)>& use);

}  // namespace TargetOperations
