// What the high-end receiver manager's two source files share.
#pragma once

#include <string>

namespace TargetOperations {

// The part of a core name after its last "/", the whole name without one.
std::string LastNamePart(const std::string& core);

// The core leaves the requested, applied and configured lists.
void ForgetCore(const std::string& core);

}  // namespace TargetOperations
