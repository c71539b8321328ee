// Compiled into every module that links the platform layer (see
// process_shared.h): makes sure the module defines the process-wide members.
#include "platform/process_shared.h"

// Kept by the compiler although nothing reads them, so that the members are
// emitted here, outside any archive.
[[gnu::used]] static const void* const qxProcessSharedAnchors[] = {
    &Platform::ProcessShared::environmentLock, &Platform::ProcessShared::xercesLock, &Platform::ProcessShared::notes,
    &Platform::ProcessShared::startedChildren};
