// The call logs of the probe package's stand-ins, a line a call.
#pragma once

#include <string>
#include <vector>

#include "PylScanfastTesting.h"
#include "PyllAccessTesting.h"
#include "qx_testing/temporary_folder.h"

namespace JoulemarkTesting {

// pyll_access's: the probe's calls.
inline std::vector<std::string> ProbeCalls()
{
    return QxTesting::SplitLines(PyllAccessSim_CallLog());
}

// pyl_scanfast's: the board data and scan-manager handles.
inline std::vector<std::string> ScanCalls()
{
    return QxTesting::SplitLines(PylScanfastTest_CallLog());
}

}  // namespace JoulemarkTesting
