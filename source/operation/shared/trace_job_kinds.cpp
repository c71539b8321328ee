/*
 * Turns the action and script-type names of a trace job into their numeric kinds, each through its
 * own constant table that KindOfName searches.
 */
#include "trace_job_kinds.h"

#include "named_kinds.h"

namespace EvxTrace {

using namespace TargetOperations;

namespace {

const NamedKind kTraceActions[] = {
    {"Trace On", kTraceOn},
    {"Start Trace", kStartTrace},
    {"End Trace", kEndTrace},
    {"Trace in Range", kTraceInRange},
    {"Don't Trace in Range", kDontTraceInRange},
    {"Trace Variable", kTraceVariable},
    {"Insert Trace Marker", kInsertTraceMarker},
    {"End All Trace", kEndAllTrace},
    {"Store Sample", kStoreSample},
    {"Don't Store Sample", kDontStoreSample},
    {"User Script", kUserScript},
    {"Import File", kImportFile},
};

// Kept apart from the actions: none of these names is in the other table, so each name must go to
// the function for its own table.
const NamedKind kScriptKinds[] = {
    {"Statistical Profile", kStatisticalProfile},
    {"Pipeline Stall Analysis", kStallAnalysis},
    {"Dynamic Thread Aware Call Graph", kThreadAwareCallGraph},
    {"Interrupt Analysis", kInterruptAnalysis},
    {"Thread Aware Profiling", kThreadAwareProfile},
    {"Worst Case Interrupt Latency", kInterruptLatency},
    {"Event Analysis", kEventAnalysis},
};

}  // namespace

// Passes the text on untouched, null included; the answer for an unlisted name is up to
// KindOfName.
std::int32_t TraceActionKindOf(const char* actions)
{
    return KindOfName(kTraceActions, actions);
}

std::int32_t ScriptKindOf(const char* scriptType)
{
    return KindOfName(kScriptKinds, scriptType);
}

}  // namespace EvxTrace
