/*
 * Reads and changes the process environment, holding for each access the one lock that all modules
 * of the process share.
 */
#include "platform/environment.h"

#include <cstdlib>

#include "platform/process_shared.h"

namespace Platform {

std::optional<std::string> GetEnvironmentVariable(const std::string& name)
{
    std::lock_guard<std::mutex> guard(ProcessShared::environmentLock);
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    // The copy is made while the lock is held, because a later change of the variable may
    // invalidate what getenv returned.
    return std::string(value);
}

bool SetEnvironmentVariable(const std::string& name, const std::string& value)
{
    std::lock_guard<std::mutex> guard(ProcessShared::environmentLock);
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool UnsetEnvironmentVariable(const std::string& name)
{
    std::lock_guard<std::mutex> guard(ProcessShared::environmentLock);
    return ::unsetenv(name.c_str()) == 0;
}

std::optional<std::string> UserProfileDirectory()
{
    // The first variable that is set and not empty wins. The lock is taken for each lookup and not
    // across both.
    for (const char* name : {"USERPROFILE", "HOME"}) {
        std::optional<std::string> value = GetEnvironmentVariable(name);
        if (value && !value->empty()) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace Platform
