// What both job managers read of a trace job's texts: the action of its
// "Actions" and the analysis of its "Script Type", each by exact,
// case-sensitive comparison.
#pragma once

#include <cstdint>

namespace TargetOperations {

// Kinds of a script job's "Script Type" text (EvxTrace::ScriptKindOf).
enum ScriptKind : std::int32_t {
    kNoScript = 0,
    kStatisticalProfile = 1,
    kStallAnalysis = 2,
    kThreadAwareCallGraph = 3,
    kInterruptAnalysis = 4,
    kThreadAwareProfile = 5,
    kInterruptLatency = 6,
    kEventAnalysis = 7,
};

// Kinds of a trace job's "Actions" text (EvxTrace::TraceActionKindOf).
enum TraceActionKind : std::int32_t {
    kNoTraceAction = 0,
    kTraceOn = 1,
    kStartTrace = 2,
    kEndTrace = 3,
    kTraceInRange = 4,
    kDontTraceInRange = 5,
    kTraceVariable = 6,
    kInsertTraceMarker = 7,
    kEndAllTrace = 8,
    kStoreSample = 9,
    kDontStoreSample = 10,
    kUserScript = 11,
    kImportFile = 12,
};

}  // namespace TargetOperations

namespace EvxTrace {

// "Trace On" kTraceOn to "Import File" kImportFile; kNoTraceAction for any
// other text or null.
std::int32_t TraceActionKindOf(const char* actions);

// "Statistical Profile" kStatisticalProfile to "Event Analysis"
// kEventAnalysis; kNoScript for any other text or null.
std::int32_t ScriptKindOf(const char* scriptType);

}  // namespace EvxTrace
