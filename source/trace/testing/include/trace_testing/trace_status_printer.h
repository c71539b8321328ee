// A route status record as a failed comparison shows it: field by field,
// not as raw bytes. Every test program that compares whole records includes
// this in each file that does, so that all of them print alike.
#pragma once

#include <ostream>

#include "trace_status.h"

namespace EvxTrace {

inline void PrintTo(const TraceStatus_t& record, std::ostream* out)
{
    *out << "{code " << record.code << ", subCode " << record.subCode << ", \"" << record.text
         << "\", initializePending " << record.initializePending << ", calibrationRequired "
         << record.calibrationRequired << ", calibrationPending " << record.calibrationPending << ", canStart "
         << record.canStart << ", idle " << record.idle << ", canStop " << record.canStop << ", dataAvailable "
         << record.dataAvailable << ", progress " << record.progress << ", bufferWrapped " << record.bufferWrapped
         << ", spareFlag " << record.spareFlag << "}";
}

}  // namespace EvxTrace
