// Process environment, read and written only through these functions so that
// every access in the process holds one lock (see process_shared.h).
#pragma once

#include <optional>
#include <string>

namespace Platform {

// The variable's value, or nothing when it is unset. The value is a copy.
std::optional<std::string> GetEnvironmentVariable(const std::string& name);

// Sets the variable for this process and the processes it starts.
bool SetEnvironmentVariable(const std::string& name, const std::string& value);

bool UnsetEnvironmentVariable(const std::string& name);

// The user's profile folder: USERPROFILE when set and not empty, otherwise
// HOME when set and not empty, otherwise nothing.
std::optional<std::string> UserProfileDirectory();

}  // namespace Platform
