// The call logs of the probe package's stand-ins, a line a call.
#pragma once

#include <string>
#include <vector>

#include "PylScanfastTesting.h"
#include "PyllAccessTesting.h"
#include "stand_in_support/call_log.h"

namespace JoulemarkTesting {

// pyll_access's: the probe's calls.
inline std::vector<std::string> ProbeCalls()
{
    return StandInSupport::LogLines(PyllAccessSim_CallLog);
}

// pyl_scanfast's: the board data and scan-manager handles.
inline std::vector<std::string> ScanCalls()
{
    return StandInSupport::LogLines(PylScanfastTest_CallLog);
}

}  // namespace JoulemarkTesting
