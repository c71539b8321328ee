// Compiled into every module that links the platform layer (see
// process_shared.h): makes sure the module defines the process-wide members.
#include "platform/process_shared.h"

[[maybe_unused]] static const void* const qxProcessSharedAnchor = &Platform::ProcessShared::environmentLock;
