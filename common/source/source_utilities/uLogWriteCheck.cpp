#include "uLogWriteCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace QX_KEL {

uLogWriteCheck::uLogWriteCheck(const char* logName) : logName_(logName) {}

void uLogWriteCheck::Check(bool written, const std::string& path)
{
    if (written || failing_) {
        failing_ = !written;
        return;
    }
    const int reason = errno;
    failing_ = true;
    std::fprintf(stderr, "%s : cannot write to \"%s\": %s; lines are lost until writing works again\n", logName_,
                 path.c_str(), std::strerror(reason));
}

}  // namespace QX_KEL
