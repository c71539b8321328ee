#include "platform/process.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace Platform {

uint32_t CurrentProcessId()
{
    return static_cast<uint32_t>(::getpid());
}

bool ProcessExists(uint64_t processId)
{
    if (processId == 0 || processId > 0x7FFFFFFF) {
        return false;
    }
    // /proc/<pid>/stat: "<pid> (<comm>) <state> ..."; the name may hold
    // blanks and parentheses, so the state is read after the last ")".
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    std::string content;
    if (!stat || !std::getline(stat, content)) {
        return false;
    }
    const std::string::size_type nameEnd = content.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= content.size()) {
        return false;
    }
    const char state = content[nameEnd + 2];
    return state != 'Z' && state != 'X';
}

}  // namespace Platform
