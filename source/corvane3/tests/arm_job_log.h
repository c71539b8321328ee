// What an Arm core target's job hooks log: the platform log of a scenario,
// run in a child process (the platform log's binding is per process), and
// the job numbers ("my_jobid = %d") among its lines.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "arm_debug.h"
#include "arm_core_target.h"
#include "arm_debug_testing/recording_logger.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

// The records of the levels in the mask. The child ends through exit(),
// which leaves the target alive: its driver system is closed there first, so
// that the leak checker finds nothing the target would have given back.
inline std::vector<ArmDebugTesting::LogRecord> RecordJobLog(ArmCoreTarget_t& target, int32_t mask,
                                                            const std::function<void()>& scenario)
{
    return ArmDebugTesting::RecordPlatformLog(mask, [&] {
        scenario();
        if (target.IsDriverConnected()) {
            ARM_DEBUG_close(target.ArmHandle());
        }
    });
}

inline std::vector<std::string> JobNumbersLogged(ArmCoreTarget_t& target, const std::function<void()>& scenario)
{
    std::vector<std::string> numbers;
    for (const std::string& message : ArmDebugTesting::MessagesAt(
             RecordJobLog(target, PLATFORM_LOG_FUNCTION_EXIT, scenario), PLATFORM_LOG_FUNCTION_EXIT)) {
        if (message.rfind("my_jobid", 0) == 0) {
            numbers.push_back(message);
        }
    }
    return numbers;
}

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
