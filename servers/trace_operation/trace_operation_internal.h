// What the trace operation's two source files share: its function-entry
// record, the address form of its records and the tree dump.
#pragma once

#include "EvxPropertyKit.h"
#include "capture_log.h"

#define QX_TRACE_OPERATION_ENTRY(method) \
    ::TargetOperations::CaptureLogEntry("TraceOperation", __LINE__, "TargetOperations::TraceOperation::" method)

namespace TargetOperations {

inline unsigned long LogAddress(const void* object)
{
    return reinterpret_cast<unsigned long>(object);
}

// Each property on a record of its own, indented two blanks per depth: its
// name, then four blanks further in its value and its allowed values, then
// its sub-properties one level deeper.
void DumpPropTree(IProperty* property, unsigned depth = 0);

}  // namespace TargetOperations
