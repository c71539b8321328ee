// The job numbers ("my_jobid = %d") that a job hook logs as it ends, read
// from the platform log of a scenario run in a child process.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "arm_debug_testing/recording_logger.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

inline std::vector<std::string> JobNumbersLogged(const std::function<void()>& scenario)
{
    std::vector<std::string> numbers;
    for (const std::string& message : ArmDebugTesting::MessagesAt(
             ArmDebugTesting::RecordPlatformLog(PLATFORM_LOG_FUNCTION_EXIT, scenario), PLATFORM_LOG_FUNCTION_EXIT)) {
        if (message.rfind("my_jobid", 0) == 0) {
            numbers.push_back(message);
        }
    }
    return numbers;
}

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
