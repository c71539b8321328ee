// State that must exist once per process although every module links its own
// copy of the platform layer. The members are emitted as unique symbols
// (STB_GNU_UNIQUE), which the dynamic loader merges across modules even when
// they are loaded with RTLD_LOCAL. They are compiled into each module from an
// interface source of the platform library, outside the static archive, so
// that --exclude-libs does not make them local.
#pragma once

#include <mutex>

#include "platform/export.h"

namespace Platform {

struct QX_EXPORT ProcessShared {
    // Serialises every read and write of the process environment: glibc's
    // setenv may move the variable array under a concurrent getenv.
    static inline std::mutex environmentLock;
};

}  // namespace Platform
