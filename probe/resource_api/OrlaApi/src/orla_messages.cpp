#include "orla_messages.h"

namespace Orla {

namespace {

// By code, in code order.
constexpr const char* kMessages[] = {
    "No Error",
    "Invalid CPU ID.",
    "Register read/write fail",
    "Can not find LUMENUNITs for this task",
    "Entity DLL internal fail.",
    "Invalid Job ID",
    "Invalid Counter/timer ID",
    "Unable to release EVX hardware!",
    "Error in LMM tree.",
    "PreProcessTree() failed.",
    "DetFeasibility() failed.",
    "Can not find this LUMENUNIT.",
    "Simulator does not support EVX",
    "Invalid CPU type.",
    "Target IO memory access failed and EVX could not be initialized.",
    "The silicon of this revision does not support Vexel Sensing.",
    "This task cannot be accomplished with the existing EVX resources.",
    "Hardware access failed.",
    "Unknown error",
    "Failed to get register ID",
};
static_assert(sizeof kMessages / sizeof kMessages[0] == kMessageCount, "one text a code");

}  // namespace

const char* Message(int code)
{
    return code >= 0 && code < kMessageCount ? kMessages[code] : kMessages[kMessageUnknownError];
}

}  // namespace Orla
