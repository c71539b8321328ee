// Sets or unsets environment variables for one test and restores them after.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace QxTesting {

// Set and Unset record a variable's present state through Save before changing it, and the
// destructor puts the recorded states back.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            // An empty optional stands for a variable that was not set, so it is removed again
            // rather than left with an empty value.
            if (value) {
                Platform::SetEnvironmentVariable(name, *value);
            } else {
                Platform::UnsetEnvironmentVariable(name);
            }
        }
    }

    void Set(const std::string& name, const std::string& value)
    {
        Save(name);
        Platform::SetEnvironmentVariable(name, value);
    }

    void Unset(const std::string& name)
    {
        Save(name);
        Platform::UnsetEnvironmentVariable(name);
    }

private:
    void Save(const std::string& name)
    {
        // Only the first change of a name records it: after Set("A", "1") and Set("A", "2"), the
        // value from before both is restored.
        if (saved_.count(name) == 0) {
            saved_[name] = Platform::GetEnvironmentVariable(name);
        }
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace QxTesting
